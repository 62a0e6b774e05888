#include "base/byte_search.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr bool IsLetter(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

constexpr unsigned char Fold(unsigned char b) {
  return b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b;
}

// How often a byte is met in the site's pages, roughly: markup and blanks
// often (2), letters fairly often (1), anything else (digits, rarer signs,
// the halves of double-byte characters, of which there are many kinds)
// seldom (0). Probes on seldom bytes let fewer starts through.
constexpr std::array<unsigned char, 256> kCommonness = [] {
  std::array<unsigned char, 256> commonness{};
  for (int b = 0; b < 256; ++b) commonness[b] = IsLetter(static_cast<unsigned char>(b)) ? 1 : 0;
  for (unsigned char b : {' ', '<', '>', '"', '=', '/', '\r', '\n', '\t'}) commonness[b] = 2;
  return commonness;
}();

// Whether byte `at` of `sought` is a half of a double-byte character.
bool InDoubleByte(std::string_view sought, size_t at) {
  for (size_t j = 0; j <= at;) {
    if (static_cast<unsigned char>(sought[j]) < 0x80) {
      ++j;
    } else {
      if (at <= j + 1) return true;
      j += 2;
    }
  }
  return false;
}

}  // namespace

StartFilter::StartFilter(std::string_view sought, LetterCase letterCase) : size_(sought.size()) {
  // The probes are the earliest and the latest of the least common bytes,
  // far apart so that they seldom pass together by chance; when there is
  // only one such byte, the other probe is the last byte (the first, when
  // that one is the last). One pass, as a list row asks for many searches.
  const auto* bytes = reinterpret_cast<const unsigned char*>(sought.data());
  unsigned char best = 3;
  for (size_t j = 0; j < size_; ++j) {
    const unsigned char c = kCommonness[bytes[j]];
    if (c < best) {
      best = c;
      firstAt_ = j;
      secondAt_ = j;
    } else if (c == best) {
      secondAt_ = j;
    }
  }
  if (secondAt_ == firstAt_) secondAt_ = firstAt_ + 1 < size_ ? size_ - 1 : 0;
  auto folds = [&](size_t at) {
    if (letterCase == LetterCase::kExact || !IsLetter(bytes[at])) return false;
    return letterCase == LetterCase::kIgnored || !InDoubleByte(sought, at);
  };
  firstMask_ = folds(firstAt_) ? 0x20 : 0;
  secondMask_ = folds(secondAt_) ? 0x20 : 0;
  firstByte_ = bytes[firstAt_] | firstMask_;
  secondByte_ = bytes[secondAt_] | secondMask_;
}

size_t StartFilter::Next(std::string_view text, size_t from, size_t end) const {
  if (end > text.size() || end < size_ || from > end - size_) return std::string_view::npos;
  const size_t last = end - size_;  // the last start that leaves room
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* first = bytes + firstAt_;
  const unsigned char* second = bytes + secondAt_;
  size_t at = from;
#if defined(__SSE2__)
  const __m128i firstMask = _mm_set1_epi8(static_cast<char>(firstMask_));
  const __m128i firstByte = _mm_set1_epi8(static_cast<char>(firstByte_));
  const __m128i secondMask = _mm_set1_epi8(static_cast<char>(secondMask_));
  const __m128i secondByte = _mm_set1_epi8(static_cast<char>(secondByte_));
  // Sixteen starts at a time, two blocks per round; a block of starts
  // [at, at + 16) reads at most up to byte at + 15 + size - 1 <= end - 1.
  auto passing = [&](size_t block) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + block));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + block));
    const __m128i hitA = _mm_cmpeq_epi8(_mm_or_si128(a, firstMask), firstByte);
    const __m128i hitB = _mm_cmpeq_epi8(_mm_or_si128(b, secondMask), secondByte);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(hitA, hitB)));
  };
  while (at <= last && last - at >= 31) {
    const unsigned bits = passing(at) | passing(at + 16) << 16;
    if (bits) return at + static_cast<size_t>(__builtin_ctz(bits));
    at += 32;
  }
  if (at <= last && last - at >= 15) {
    if (const unsigned bits = passing(at)) return at + static_cast<size_t>(__builtin_ctz(bits));
    at += 16;
  }
#endif
  for (; at <= last; ++at) {
    if ((first[at] | firstMask_) == firstByte_ && (second[at] | secondMask_) == secondByte_)
      return at;
  }
  return std::string_view::npos;
}

size_t FindBytes(std::string_view text, std::string_view sought, size_t from) {
  if (from > text.size()) return std::string_view::npos;
  if (sought.empty()) return from;
  const StartFilter starts(sought, LetterCase::kExact);
  for (size_t at = from;; ++at) {
    at = starts.Next(text, at, text.size());
    if (at == std::string_view::npos) return at;
    if (std::memcmp(text.data() + at, sought.data(), sought.size()) == 0) return at;
  }
}

size_t FindBytesIgnoringCase(std::string_view text, std::string_view sought, size_t from) {
  if (from > text.size()) return std::string_view::npos;
  if (sought.empty()) return from;
  const StartFilter starts(sought, LetterCase::kIgnored);
  for (size_t at = from;; ++at) {
    at = starts.Next(text, at, text.size());
    if (at == std::string_view::npos) return at;
    size_t j = 0;
    while (j < sought.size() && Fold(text[at + j]) == Fold(sought[j])) ++j;
    if (j == sought.size()) return at;
  }
}
