#include "base/byte_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t npos = std::string_view::npos;

// The plain definition: compare at every byte offset, letters folded or not.
size_t ReferenceFindBytes(std::string_view text, std::string_view sought, size_t from,
                          bool ignoreCase) {
  if (from > text.size()) return npos;
  auto fold = [&](unsigned char c) { return ignoreCase && c >= 'A' && c <= 'Z' ? c + 32 : c; };
  for (size_t at = from; at + sought.size() <= text.size(); ++at) {
    size_t j = 0;
    while (j < sought.size() && fold(text[at + j]) == fold(sought[j])) ++j;
    if (j == sought.size()) return at;
  }
  return npos;
}

TEST(FindBytesIgnoringCase, Cases) {
  const std::string filler(40, '.');  // long enough for the block scan
  struct Case {
    const char* what;
    std::string text, sought;
    size_t from, expected;
  } cases[] = {
      {"letters fold both ways", filler + "</SCRIPT>", "</script>", 0, 40},
      {"the sought text folds too", "ab<script", "<SCRIPT", 0, 2},
      {"other bytes are exact", filler + "@`[{", "`@{[", 0, npos},
      {"raw bytes: a match may start on a second half",
       "\xB0"
       "ab",
       "AB", 0, 1},
      {"high bytes are exact", "\xC1\xE1", "\xC1\xC1", 0, npos},
      {"from skips earlier ones", "abXab", "AB", 1, 3},
      {"at the very end", filler + filler + "-->", "-->", 0, 80},
      {"one byte too short", filler + "--", "-->", 0, npos},
      {"the empty text is found where it starts", "abc", "", 2, 2},
      {"even at the end", "abc", "", 3, 3},
      {"a start beyond the text", "abc", "", 4, npos},
      {"a start beyond the text, sought not empty", "abc", "c", 9, npos},
      {"an empty text", "", "a", 0, npos},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindBytesIgnoringCase(c.text, c.sought, c.from), c.expected) << c.what;
  }
}

// Random texts with many near misses; the text lies in a buffer of its exact
// size so that a sanitizer build catches a read past its end.
TEST(FindBytes, AgreesWithThePlainComparison) {
  const char alphabet[] = {'s', 'S', 'c', 'C', 't',    'T',    '@',    '`', '<', '/',
                           '-', '!', '>', ' ', '\x81', '\xD3', '\xF3', 'r', 'I', 'p'};
  std::mt19937 random(1234);
  for (int round = 0; round < 20000; ++round) {
    std::vector<char> text(random() % 150);
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    std::string sought;
    if (!text.empty() && random() % 2) {
      const size_t at = random() % text.size();
      sought.assign(text.begin() + at, text.begin() + std::min(text.size(), at + 1 + random() % 9));
      for (char& c : sought) {
        if (random() % 2 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) c ^= 0x20;
      }
    } else {
      for (size_t i = 1 + random() % 5; i > 0; --i)
        sought.push_back(alphabet[random() % sizeof alphabet]);
    }
    const std::string_view view(text.data(), text.size());
    const size_t from = random() % (text.size() + 2);
    ASSERT_EQ(FindBytesIgnoringCase(view, sought, from),
              ReferenceFindBytes(view, sought, from, true))
        << "round " << round;
    ASSERT_EQ(FindBytes(view, sought, from), ReferenceFindBytes(view, sought, from, false))
        << "round " << round;
  }
}

// The filter alone: it passes every start where the text matches, and its
// bounds are kept (the last start leaves room for the sought text; the end
// given is respected, not the size of the text).
TEST(StartFilter, NeverDropsAMatchAndKeepsToItsEnd) {
  const std::string text = std::string(50, 'x') + "AbC" + std::string(50, 'x') + "aBc";
  const StartFilter filter("abc", LetterCase::kIgnored);
  EXPECT_EQ(filter.Next(text, 0, text.size()), 50u);
  EXPECT_EQ(filter.Next(text, 51, text.size()), 103u);
  EXPECT_EQ(filter.Next(text, 51, text.size() - 1), npos) << "the second one ends past `end`";
  EXPECT_EQ(filter.Next(text, 104, text.size()), npos);
  EXPECT_EQ(filter.Next(text, 0, 2), npos) << "no room";
  // Halves of double-byte characters exact: "\x81a" is one character.
  const std::string lead = "\x81";
  const std::string wide = std::string(40, 'x') + lead + "A" + lead + "a";
  const std::string sought = lead + "a";
  EXPECT_EQ(StartFilter(sought, LetterCase::kIgnoredInSingleBytes).Next(wide, 0, wide.size()), 42u);
  EXPECT_EQ(StartFilter(sought, LetterCase::kIgnored).Next(wide, 0, wide.size()), 40u);
  EXPECT_EQ(StartFilter("xA", LetterCase::kExact).Next(wide, 0, wide.size()), npos);
  EXPECT_EQ(StartFilter("xX", LetterCase::kExact).Next(wide, 0, wide.size()), npos);
  EXPECT_EQ(StartFilter("xX", LetterCase::kIgnored).Next(wide, 0, wide.size()), 0u);
}

}  // namespace
