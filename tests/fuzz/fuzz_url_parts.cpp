// Fuzz target: splitting an address into host name, port and object path.
// The input is the address. The checks take the address apart on their own,
// character by character, and compare:
//  - the scheme is "http://" or "https://" in any letter case, or none;
//  - the host part runs from there up to the first "/" character;
//  - the host name is the host part cut at its first ":" character,
//    lower-cased: no ":", "/" or upper-case letter is left in it;
//  - the port is the number after that ":" when it fits in an int, and never
//    a usable port (0..65535) when the number is larger; 80 or 443 without ":";
//  - the object path is the address from the first "/" of the host part on,
//    or "/" when there is none.

#include <cstdint>
#include <limits>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "net/url_parts.h"

namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Whether `lower` is `text` with the Latin letters that are characters of their
// own (not second bytes of double-byte characters) lower-cased.
bool IsLowerCasedCopy(std::string_view lower, std::string_view text) {
  if (lower.size() != text.size()) return false;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      if (lower.substr(i, 2) != text.substr(i, 2)) return false;
      i += 2;
      continue;
    }
    const char expected =
        byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : text[i];
    if (lower[i] != expected) return false;
    ++i;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const GbkText url(reinterpret_cast<const char*>(data), size);
  const std::string_view address(url);

  const bool https = StartsWithIgnoringCase(address, "https://");
  FUZZ_CHECK(UrlIsHttps(url) == https);
  const std::size_t schemeLength = StartsWithIgnoringCase(address, "http://") ? 7 : (https ? 8 : 0);
  const std::string_view rest = address.substr(schemeLength);
  const std::size_t slash = FindCharacters(rest, "/");
  const std::string_view hostPart = rest.substr(0, slash);
  const std::size_t colon = FindCharacters(hostPart, ":");

  const GbkText host = UrlHostName(url);
  FUZZ_CHECK(IsLowerCasedCopy(host, hostPart.substr(0, colon)));
  FUZZ_CHECK(!HasCharacters(host, ":") && !HasCharacters(host, "/"));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    FUZZ_CHECK(!HasCharacters(host, std::string_view(&letter, 1)));
  }

  const int port = UrlPort(url);
  if (colon == std::string_view::npos) {
    FUZZ_CHECK(port == (https ? 443 : 80));
  } else {
    long long number = 0;
    bool fits = true;
    for (std::size_t i = colon + 1; i < hostPart.size(); ++i) {
      const char c = hostPart[i];
      if (c < '0' || c > '9') break;
      number = number * 10 + (c - '0');
      if (number > std::numeric_limits<int>::max()) {
        fits = false;
        break;
      }
    }
    if (fits) {
      FUZZ_CHECK(port == number);
    } else {
      FUZZ_CHECK(port > 65535);
    }
  }

  const GbkText path = UrlObjectPath(url);
  FUZZ_CHECK(path.starts_with('/'));
  if (slash == std::string_view::npos) {
    FUZZ_CHECK(path == "/");
  } else {
    FUZZ_CHECK(path == rest.substr(slash));
  }
  return 0;
}
