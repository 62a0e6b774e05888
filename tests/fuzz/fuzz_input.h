#pragma once

// Helpers of the fuzz targets that take more than one input, or that check
// results character by character.
//
// A target with several inputs cuts the fuzz input at the line "--8<--": the
// parts are separated by the bytes "\n--8<--\n", a missing part is empty and
// the last part keeps any further separators. The seed files stay readable
// that way, and every byte value (zero bytes included) can still reach every
// part.

#include <array>
#include <cstddef>
#include <string_view>

inline constexpr std::string_view kFuzzPartSeparator = "\n--8<--\n";

template <std::size_t N>
std::array<std::string_view, N> CutFuzzInput(std::string_view input) {
  std::array<std::string_view, N> parts{};
  for (std::size_t i = 0; i + 1 < N; ++i) {
    const std::size_t at = input.find(kFuzzPartSeparator);
    if (at == std::string_view::npos) {
      parts[i] = input;
      return parts;
    }
    parts[i] = input.substr(0, at);
    input.remove_prefix(at + kFuzzPartSeparator.size());
  }
  parts[N - 1] = input;
  return parts;
}

// The index of the first occurrence of `sought` that starts on a character
// of a GBK text walked from its start (a byte of 0x80 or above and the byte
// after it are one character), or npos. Written out here rather than taken
// from gbk_text.h, so that the checks do not lean on the searches they check.
inline std::size_t FindCharacters(std::string_view text, std::string_view sought) {
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i).starts_with(sought)) return i;
    i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
  }
  return std::string_view::npos;
}

// Whether `text` holds `sought` starting on a character (see FindCharacters).
inline bool HasCharacters(std::string_view text, std::string_view sought) {
  return FindCharacters(text, sought) != std::string_view::npos;
}
