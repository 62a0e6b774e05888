/*
 * Decodes the character references in GBK text. DecodeCharacterReferences walks the bytes, copies
 * double-byte characters whole and passes each short "&...;" body to Referenced. Referenced maps
 * six named references directly and turns numeric ones into UTF-8 with Utf8Of, then into GBK with
 * Utf8ToGbk. A body it cannot decode leaves the reference as written.
 */
#include "scrape/character_references.h"

#include <cstdint>
#include <optional>

#include "base/charset.h"

namespace {

// References longer than this ("&#1114111;" is 10 bytes) are left alone.
constexpr std::size_t kMaxReferenceBytes = 10;

// Encodes a code point as one to four UTF-8 bytes, chosen by range: 0x3000 takes the three-byte
// branch and gives E3 80 80.
std::string Utf8Of(std::uint32_t code) {
  std::string out;
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
  return out;
}

// The GBK text a reference body (between "&" and ";") stands for.
std::optional<GbkText> Referenced(std::string_view body) {
  if (body == "amp") return GbkText("&");
  if (body == "lt") return GbkText("<");
  if (body == "gt") return GbkText(">");
  if (body == "quot") return GbkText("\"");
  if (body == "apos") return GbkText("'");
  if (body == "nbsp") return GbkText(" ");
  if (body.size() < 2 || body[0] != '#') return std::nullopt;
  const bool hex = body[1] == 'x' || body[1] == 'X';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t code = 0;
  for (char c : digits) {
    int value;
    if (c >= '0' && c <= '9') {
      value = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      value = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      value = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    code = code * (hex ? 16 : 10) + value;
    // Checked after each digit, so the value never grows past the Unicode range.
    if (code > 0x10FFFF) return std::nullopt;
  }
  // Zero and the surrogate halves name no character.
  if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  const GbkText gbk = Utf8ToGbk(Utf8Of(code));
  // Utf8ToGbk writes what GBK cannot hold as "?": such a reference stays.
  if (gbk.empty() || (gbk == "?" && code != '?')) return std::nullopt;
  return gbk;
}

}  // namespace

GbkText DecodeCharacterReferences(std::string_view text) {
  GbkText out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      // A double-byte character (or a lone lead byte at the end).
      out += text.substr(i, 2);
      i += 2;
      continue;
    }
    if (byte == '&') {
      const std::size_t end = text.find(';', i + 1);
      // end - i is the reference's length without its ";": "&#1114111;" gives 9 and passes, and a
      // body of ten bytes or more is copied as text.
      if (end != std::string_view::npos && end - i <= kMaxReferenceBytes) {
        if (const std::optional<GbkText> decoded = Referenced(text.substr(i + 1, end - i - 1))) {
          out += *decoded;
          i = end + 1;
          continue;
        }
      }
    }
    // A rejected "&" is copied alone and the scan goes on from the next byte, so "&&amp;" still
    // becomes "&&".
    out += char(byte);
    ++i;
  }
  return out;
}
