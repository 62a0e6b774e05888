// The small facts the TXT and EPUB exports both need.

#include "export/export_book.h"

namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// A type is chosen by the file's leading signature bytes; anything else, empty bytes included,
// gives an empty type.
std::string_view ImageMediaType(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
  return {};
}

std::string ExportBookIdentifier(const ExportBookFacts& book) {
  std::string_view site = book.siteAddress;
  // The scheme and trailing slashes are dropped, so a site given with or without them yields the
  // same identifier.
  if (const std::size_t scheme = site.find("://"); scheme != std::string_view::npos) {
    site.remove_prefix(scheme + 3);
  }
  while (!site.empty() && site.back() == '/') site.remove_suffix(1);
  const auto encoded = [](std::string_view part) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : part) {
      const unsigned char byte = static_cast<unsigned char>(c);
      if (IsAsciiLetter(c) || (c >= '0' && c <= '9') ||
          std::string_view("-._~:/").find(c) != std::string_view::npos) {
        out += c;
      } else {
        // Every other byte becomes '%' and two capital hex digits: a space (0x20) gives 2 from the
        // high half and 0 from the low, so "%20".
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
      }
    }
    return out;
  };
  return "urn:tavelin:" + encoded(site) + ":" + encoded(book.bookId);
}
