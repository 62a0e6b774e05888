// Fuzz target: the cookie text "a=1; b=2" read back from the cookie store and
// cut into (name, value) pairs, and each pair set again as a session cookie,
// as the site's cookies are re-written after login. The input is the text.
//  - The text is cut at every "; " character pair: the pieces, joined with
//    "; ", give the text again (less a trailing "; "), and hold no "; ".
//  - Each piece with an "=" character gives one pair, in order: the name is
//    the text before the first "=", the value the text from there up to the
//    next "=" or the end of the piece. Pieces without "=" give none.
//  - A pair is refused as a session cookie exactly when the name is empty,
//    either holds a control byte, or the name holds "=", ";" or a blank or
//    starts with "__Secure-" or "__Host-" in any letter case. A cookie that
//    was set is the only one the store then has for the site.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "net/cookie_store.h"
#include "net/site_cookies.h"

namespace {

constexpr std::string_view kSite = "http://site.test/";

bool HasControlByte(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c =
        text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

GbkText Joined(const GbkTextList& pieces, std::string_view separator) {
  GbkText text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += separator;
    text += pieces[i];
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const GbkText text(reinterpret_cast<const char*>(data), size);

  const GbkTextList pieces = SplitText(text, "; ");
  const GbkText joined = Joined(pieces, "; ");
  FUZZ_CHECK(joined == text || joined + "; " == text);

  const std::vector<std::pair<GbkText, GbkText>> pairs = CookiePairs(text);
  std::size_t next = 0;
  for (const GbkText& piece : pieces) {
    FUZZ_CHECK(!HasCharacters(piece, "; "));
    if (!HasCharacters(piece, "=")) continue;
    FUZZ_CHECK(next < pairs.size());
    const auto& [name, value] = pairs[next++];
    FUZZ_CHECK(!HasCharacters(name, "=") && !HasCharacters(value, "="));
    const GbkText pair = name + "=" + value;
    FUZZ_CHECK(piece.starts_with(pair));
    FUZZ_CHECK(piece.size() == pair.size() || piece[pair.size()] == '=');
  }
  FUZZ_CHECK(next == pairs.size());

  // A few pairs at most: each one costs two trips through the store.
  for (std::size_t i = 0; i < pairs.size() && i < 8; ++i) {
    const auto& [name, value] = pairs[i];
    ClearCookies();
    const bool refused = name.empty() || HasControlByte(name) || HasControlByte(value) ||
                         name.find_first_of("=; ") != GbkText::npos ||
                         StartsWithIgnoringCase(name, "__secure-") ||
                         StartsWithIgnoringCase(name, "__host-");
    const bool set = SetSessionCookie(GbkText(kSite), name, value);
    FUZZ_CHECK(set == !refused);
    FUZZ_CHECK(CookiesForUrl(GbkText(kSite)) == (set ? name + "=" + value : GbkText()));
  }
  ClearCookies();
  return 0;
}
