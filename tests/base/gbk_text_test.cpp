/*
 * Tests byte-level helpers for GBK text, in which a byte from 0x80 up starts a two-byte character,
 * so searches, splits, replacements and case changes must never start on or alter a second byte.
 * Case tables fix 1-based positions (-1 for none), cuts, number reading and charset conversion.
 * Two randomized tests check FindText and FindTextReverse against the plain walks ReferenceFind
 * and ReferenceFindReverse, on texts built to trip a search that folds case.
 */
#include "base/gbk_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <random>
#include <string_view>
#include <vector>

#include "base/charset.h"
#include "base/gbk_literal.h"

namespace {

// 斗 is B6 B7; 中 is D6 D0; 「a」 in a trail position: 0x81 0x61 is one character.
const GbkText kDou = "\xB6\xB7";

// Positions count from the text's first byte whatever the start. In 0x81 'a' the 'a' is a second
// half and is never found, and B7 B6 inside B6 B7 B6 B7 straddles two characters, so it gives -1.
// An empty sought text answers 1 for any start inside the text, even start 2.
TEST(FindText, PositionsStartsAndCase) {
  struct Case {
    const char* what;
    GbkText text, sought;
    int start;
    bool ignoreCase;
    int expected;
  } cases[] = {
      {"first occurrence", "abcabc", "bc", 1, false, 2},
      {"from a start counts from the whole text", "abcabc", "bc", 3, false, 5},
      {"start 0 and negative mean the first byte", "abc", "a", 0, false, 1},
      {"negative start", "abc", "a", -7, false, 1},
      {"start beyond the text", "abc", "a", 4, false, -1},
      {"huge start", "abc", "a", INT_MAX, false, -1},
      {"absent", "abc", "x", 1, false, -1},
      {"sought longer than text", "ab", "abc", 1, false, -1},
      {"case matters by default", "xABc", "ab", 1, false, -1},
      {"ignore case", "xABc", "ab", 1, true, 2},
      {"empty sought in a non-empty part", "abc", "", 2, false, 1},
      {"empty sought in an empty text", "", "", 1, false, -1},
      {"empty text", "", "a", 1, false, -1},
      {"trail byte is never a match start",
       "\x81"
       "a",
       "a", 1, false, -1},
      {"trail byte ignoring case",
       "\x81"
       "A",
       "a", 1, true, -1},
      {"after a double-byte character",
       "\x81"
       "aa",
       "a", 1, false, 3},
      {"double-byte character found", "x" + kDou + "y", kDou, 1, false, 2},
      {"second half of one char and first of next", "\xB6\xB7\xB6\xB7", "\xB7\xB6", 1, false, -1},
      {"start inside a character walks from there",
       "\xB6"
       "ab",
       "a", 2, false, 2},
      {"lone lead byte at the end", "ab\xB6", "\xB6", 1, false, 3},
      {"lone lead byte does not reach past the end", "ab\xB6",
       "\xB6"
       "c",
       1, false, -1},
      {"marker of letters only, ignoring case", "<DIV>x", "div", 1, true, 2},
      {"double-byte char in sought is exact when ignoring case",
       "\x81"
       "A",
       "\x81"
       "a",
       1, true, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindText(c.text, c.sought, c.start, c.ignoreCase), c.expected) << c.what;
  }
}

// A hit must end within the first start-1 bytes: with start 4 only "a/b" of "a/b/c" is searched,
// giving 2, and "abab" keeps "aba", giving only 1. In "/", 0x81, "/" the last slash is a second
// half, so the answer is 1.
TEST(FindTextReverse, LastOccurrenceWithinTheFirstBytes) {
  struct Case {
    const char* what;
    GbkText text, sought;
    int start;
    int expected;
  } cases[] = {
      {"whole text when omitted", "a/b/c", "/", INT_MAX, 4},
      {"start beyond the text", "a/b/c", "/", 99, 4},
      {"occurrence must lie wholly within start-1 bytes", "a/b/c", "/", 4, 2},
      {"start 1 or less", "a/b/c", "/", 1, -1},
      {"start 0", "a/b/c", "/", 0, -1},
      {"absent", "abc", "/", INT_MAX, -1},
      {"multi-byte sought cut by the limit", "abab", "ab", 4, 1},
      {"trail byte is skipped", "/\x81/", "/", INT_MAX, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindTextReverse(c.text, c.sought, c.start), c.expected) << c.what;
  }
}

// Counts are bytes clamped to the text: a negative count gives empty and LLONG_MAX takes
// everything. TextMid with start 0 gives empty, unlike ReplaceTextAt below, which counts a start
// under 1 as 1.
TEST(TextCuts, LeftRightMid) {
  EXPECT_EQ(TextLeft("abc", 2), "ab");
  EXPECT_EQ(TextLeft("abc", 0), "");
  EXPECT_EQ(TextLeft("abc", -1), "");
  EXPECT_EQ(TextLeft("abc", LLONG_MAX), "abc");
  EXPECT_EQ(TextRight("abc", 2), "bc");
  EXPECT_EQ(TextRight("abc", -3), "");
  EXPECT_EQ(TextRight("abc", LLONG_MAX), "abc");
  EXPECT_EQ(TextLeft(kDou, 1), "\xB6") << "cuts bytes, may split a character";
  EXPECT_EQ(TextMid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(TextMid("abcdef", 5, 99), "ef");
  EXPECT_EQ(TextMid("abcdef", 0, 2), "");
  EXPECT_EQ(TextMid("abcdef", 7, 1), "");
  EXPECT_EQ(TextMid("abcdef", 1, 0), "");
  EXPECT_EQ(TextMid("abcdef", LLONG_MAX, LLONG_MAX), "");
  EXPECT_EQ(TextMid("abcdef", 6, LLONG_MAX), "f");
}

// After the replacement come the start, how many to replace (-1 for all) and a flag under which
// true makes case count; given only text and sought, every occurrence is deleted.
TEST(ReplaceSubtext, OccurrencesStartCountAndCase) {
  EXPECT_EQ(ReplaceSubtext("a.b.c", ".", "-", 1, -1, true), "a-b-c");
  EXPECT_EQ(ReplaceSubtext("a.b.c", "."), "abc") << "an omitted replacement deletes";
  EXPECT_EQ(ReplaceSubtext("a.b.c", ".", "-", 3, -1, true), "a.b-c") << "from the start position";
  EXPECT_EQ(ReplaceSubtext("a.b.c", ".", "-", 1, 1, true), "a-b.c") << "one replacement";
  // Scanning resumes after the replaced bytes: "aa" at 1 becomes "b" and the last "a" is too short
  // to match, giving "ba".
  EXPECT_EQ(ReplaceSubtext("aaa", "aa", "b", 1, -1, true), "ba") << "without overlap";
  EXPECT_EQ(ReplaceSubtext("xAx", "a", "b", 1, -1, true), "xAx");
  EXPECT_EQ(ReplaceSubtext("xAx", "a", "b", 1, -1, false), "xbx");
  EXPECT_EQ(ReplaceSubtext("\x81"
                           "a"
                           "a",
                           "a", "", 1, -1, true),
            "\x81"
            "a")
      << "a trail byte is not replaced";
  EXPECT_EQ(ReplaceSubtext("", "a", "b"), "");
  EXPECT_EQ(ReplaceSubtext("abc", "", "b"), "abc");
  EXPECT_EQ(ReplaceSubtext("abc", "b", "x", 99), "abc");
}

// Start is 1-based and length counts the bytes removed before the replacement goes in, so (2, 3)
// removes "bcd". A negative length removes nothing, and an omitted replacement only removes.
TEST(ReplaceTextAt, PositionsClamped) {
  EXPECT_EQ(ReplaceTextAt("abcdef", 2, 3, "X"), "aXef");
  EXPECT_EQ(ReplaceTextAt("abcdef", 0, 1, "X"), "Xbcdef") << "below 1 counts as 1";
  EXPECT_EQ(ReplaceTextAt("abc", 99, 5, "X"), "abcX") << "beyond the end counts as the end";
  EXPECT_EQ(ReplaceTextAt("abc", 2, 0, "X"), "aXbc");
  EXPECT_EQ(ReplaceTextAt("abc", 2, LLONG_MAX), "a");
  EXPECT_EQ(ReplaceTextAt("abc", 2, -4), "abc");
}

// Inner and leading empty pieces stay, but a trailing separator adds none; an empty text gives no
// pieces and a lone separator gives one empty piece. A maximum keeps the first pieces and drops
// the rest.
TEST(SplitText, Pieces) {
  struct Case {
    const char* what;
    GbkText text, separator;
    int max;
    GbkTextList expected;
  } cases[] = {
      {"empty piece kept, no empty last piece", "a,,b,", ",", -1, {"a", "", "b"}},
      {"leading empty piece", ",a", ",", -1, {"", "a"}},
      {"no separator", "abc", ",", -1, {"abc"}},
      {"empty text", "", ",", -1, {}},
      {"empty separator", "abc", "", -1, {"abc"}},
      {"separator only", ",", ",", -1, {""}},
      {"maximum drops the rest", "a,b,c", ",", 2, {"a", "b"}},
      {"multi-byte separator", "a; b; c", "; ", -1, {"a", "b", "c"}},
      {"separator inside a double-byte character is not a cut",
       "\x81"
       ",x,y",
       ",",
       -1,
       {"\x81"
        ",x",
        "y"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitText(c.text, c.separator, c.max), c.expected) << c.what;
  }
}

// Only ASCII letters change case, never a second byte that looks like one. CompareText's flag is
// the reverse of FindText's: true makes case count.
TEST(CaseAndCompare, LatinLettersOnly) {
  EXPECT_EQ(UpperCase("ab1" + kDou + "z"), "AB1" + kDou + "Z");
  EXPECT_EQ(LowerCase("AB\x81"
                      "A"
                      "C"),
            "ab\x81"
            "A"
            "c")
      << "trail byte left alone";
  EXPECT_EQ(CompareText("abc", "ABC", false), 0);
  EXPECT_NE(CompareText("abc", "ABC", true), 0);
  EXPECT_LT(CompareText("ab", "abc", true), 0);
  EXPECT_GT(CompareText("b", "a", true), 0);
}

// Only a leading decimal number after blanks is read: "1e" stops before the bare e and gives 1,
// "0x10" stops at the x and gives 0, full-width forms read like ASCII ones, and an exponent out of
// range clamps to the largest double or to 0.
TEST(TextToNumber, LeadingDecimalNumber) {
  struct Case {
    GbkText text;
    double expected;
  } cases[] = {
      {"", 0},
      {" 12abc", 12},
      {"\t-3.5x", -3.5},
      {"+7", 7},
      {"2.9", 2.9},
      {"1e3", 1000},
      {"1e", 1},
      {"abc", 0},
      {".5", 0.5},
      {"-", 0},
      {"0x10", 0},
      {"\xA3\xB1\xA3\xB2", 12},                    // full-width 1 2
      {"\xA3\xAD\xA3\xB5\xA3\xAE\xA3\xB5", -5.5},  // full-width -5.5
      {"1234567.html", 1234567},
      {"1e999", 1.7976931348623157e308},
      {"1e-999", 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.expected) << c.text;
  }
  // TextToInteger drops the fraction toward zero and clamps to INT_MAX.
  EXPECT_EQ(TextToInteger("2.9"), 2);
  EXPECT_EQ(TextToInteger("-2.9"), -2);
  EXPECT_EQ(TextToInteger("99999999999"), INT_MAX);
}

TEST(NumberAndBytes, Conversions) {
  EXPECT_EQ(NumberToText(0), "0");
  EXPECT_EQ(NumberToText(-42), "-42");
  EXPECT_EQ(NumberToText(1234567), "1234567");
  // BytesToText stops at the first zero byte, while PageText drops every zero byte and keeps the
  // rest.
  EXPECT_EQ(BytesToText(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(BytesToText("abc"), "abc");
  EXPECT_EQ(PageText(std::string("ab\0cd", 5)), "abcd");
  EXPECT_EQ(PageText(std::string("\0a\0\0b\0", 6)), "ab");
  EXPECT_EQ(PageText("abc"), "abc");
  EXPECT_EQ(TextLength(kDou), 2);
}

TEST(Charset, LiteralsAndDecoding) {
  EXPECT_EQ("斗"_gbk, kDou);
  EXPECT_EQ(&"斗"_gbk, &"斗"_gbk) << "a literal is converted once";
  EXPECT_EQ("最近更新"_gbk.size(), 8u);
  EXPECT_EQ(GbkToUtf8("\xB6\xB7"
                      "a"),
            "斗a");
  EXPECT_EQ(Utf8ToGbk("ab"), "ab");
  EXPECT_EQ(Utf8ToGbk("\xF0\x9F\x98\x80x"), "?x") << "a character GBK lacks";
  // Undecodable bytes, here a lone lead byte at the end and 0xFF below, become U+FFFD (bytes EF BF
  // BD), and what follows them still decodes.
  EXPECT_EQ(GbkToUtf8("a\xB6"), "a\xEF\xBF\xBD") << "a lone lead byte at the end";
  // GB18030 holds what GBK lacks, and GBK's characters in GBK's own bytes.
  for (const char* text : {"斗a", "\xF0\x9F\x98\x80x", "臺灣€"}) {
    // GbkToUtf8 also reads GB18030's four-byte sequences, so characters GBK lacks survive the
    // round trip, while GBK's own characters keep their two bytes.
    EXPECT_EQ(GbkToUtf8(Utf8ToGb18030(text)), text);
  }
  EXPECT_EQ(Utf8ToGb18030("斗a"), "\xB6\xB7"
                                   "a");
  EXPECT_EQ(Utf8ToGb18030("\xF0\x9F\x98\x80").size(), 4u);
  EXPECT_EQ(GbkToUtf8("\xFF"
                      "a"),
            "\xEF\xBF\xBD"
            "a");
}

}  // namespace

namespace {

// The plain definition: walk characters from the start, compare at each.
int ReferenceFind(const GbkText& text, const GbkText& sought, int start, bool ignoreCase) {
  size_t i = start <= 1 ? 0 : start - 1;
  if (i >= text.size()) return -1;
  if (sought.empty()) return 1;
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  // Walks one character at a time from i: a byte from 0x80 up carries its next byte along, so a
  // second half is never tried as a start. The bound keeps the whole sought text inside the text,
  // so text[i + j + 1] below stays in range.
  for (; i + sought.size() <= text.size();
       i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1) {
    bool match = true;
    for (size_t j = 0; j < sought.size() && match; ++j) {
      const unsigned char s = sought[j], t = text[i + j];
      // A byte from 0x80 up in the sought text is compared with its second byte exactly, never
      // folded, so 0x81 'a' misses 0x81 'A' even when ignoring case; a lead byte that ends the
      // sought text is compared alone.
      if (s >= 0x80) {
        match = s == t && (j + 1 >= sought.size() || sought[j + 1] == text[i + j + 1]);
        ++j;
      } else {
        match = ignoreCase ? fold(s) == fold(t) : s == t;
      }
    }
    if (match) return static_cast<int>(i) + 1;
  }
  return -1;
}

TEST(FindText, AgreesWithThePlainCharacterWalk) {
  std::mt19937 random(42);
  // Both cases of a letter, markup signs and bytes from 0x80 up, so that lead bytes, second halves
  // and lone lead bytes all occur.
  const char alphabet[] = {'a', 'A', 'b', '<', '/', '\x81', '\xB6', '\xB7', '\xFE'};
  for (int round = 0; round < 20000; ++round) {
    GbkText text, sought;
    const int n = random() % 24, m = 1 + random() % 3;
    for (int i = 0; i < n; ++i) text.push_back(alphabet[random() % sizeof alphabet]);
    for (int i = 0; i < m; ++i) sought.push_back(alphabet[random() % sizeof alphabet]);
    const int start = static_cast<int>(random() % 6);
    const bool ignoreCase = random() % 2;
    ASSERT_EQ(FindText(text, sought, start, ignoreCase),
              ReferenceFind(text, sought, start, ignoreCase))
        << "round " << round;
  }
}

}  // namespace

namespace {

// The plain definition of FindTextReverse: walk characters from the first
// byte and keep the last start whose occurrence ends within the first
// start-1 bytes.
int ReferenceFindReverse(const GbkText& text, const GbkText& sought, int start, bool ignoreCase) {
  if (start <= 1) return -1;
  const size_t limit = std::min(text.size(), static_cast<size_t>(start) - 1);
  if (limit == 0) return -1;
  if (sought.empty()) return 1;
  int last = -1;
  const GbkText head = text.substr(0, limit);
  for (int from = 1; from <= static_cast<int>(head.size());) {
    const int at = ReferenceFind(head, sought, from, ignoreCase);
    if (at == -1) break;
    last = at;
    // Steps one character past the hit, not past the whole occurrence, so overlapping hits count:
    // "aaa" seeking "aa" hits 1 and then 2, and 2 is returned.
    from = at + (static_cast<unsigned char>(head[at - 1]) >= 0x80 ? 2 : 1);
  }
  return last;
}

// GBK-like bytes made to trip a search that folds case: letters of both
// cases and the signs that differ from a letter only in the 0x20 bit,
// markup, double-byte characters whose second half looks like a letter, and
// lone lead bytes.
GbkText RandomGbkLike(std::mt19937& random, size_t length) {
  static const char ascii[] = {'a', 'A', 'b', 'B', 'z', 'Z', '@', '`',  '[', '{',
                               '<', '>', '/', '=', '"', ' ', '1', '\r', '\n'};
  static const unsigned char leads[] = {0x81, 0xB0, 0xB6, 0xD6, 0xFE};
  // Second bytes include ASCII letters of both cases and '@', which a search that folds second
  // halves would confuse with real letters.
  static const unsigned char trails[] = {0x40, 0x41, 0x5A, 0x61, 0x7A, 0x62,
                                         0x42, 0x80, 0xA1, 0xB7, 0xFE};
  GbkText text;
  while (text.size() < length) {
    // Two rounds in four add an ASCII byte, one adds a lead byte with a second byte, and one adds
    // a lone lead byte one time in four, or else nothing.
    switch (random() % 4) {
      case 0:
      case 1:
        text.push_back(ascii[random() % sizeof ascii]);
        break;
      case 2:
        text.push_back(static_cast<char>(leads[random() % sizeof leads]));
        text.push_back(static_cast<char>(trails[random() % sizeof trails]));
        break;
      default:
        if (random() % 4 == 0) text.push_back(static_cast<char>(leads[random() % sizeof leads]));
        break;
    }
  }
  // A pair added when the text is one byte short overshoots, and the cut leaves a lone lead byte
  // at the end.
  text.resize(length);
  return text;
}

// Each Latin letter of the text in a random case (double-byte halves too:
// a search that wrongly folds them must be caught).
GbkText ShuffleCase(std::mt19937& random, GbkText text) {
  for (char& c : text) {
    // XOR with 0x20 swaps an ASCII letter's case; in the default C locale only ASCII letters pass
    // isalpha, so bytes from 0x80 up never change.
    if (std::isalpha(static_cast<unsigned char>(c)) && random() % 2) c ^= 0x20;
  }
  return text;
}

// Long texts, so that the block scans run many rounds and end in every way,
// sought texts taken from the text itself in another letter case, and the
// text held in a buffer of its exact size, so that a sanitizer build catches
// a read past its end.
TEST(FindText, AgreesWithThePlainWalkOnLongGbkLikeTexts) {
  std::mt19937 random(20240607);
  for (int round = 0; round < 20000; ++round) {
    const GbkText made = RandomGbkLike(random, random() % 160);
    GbkText sought;
    // Two rounds in three slice the sought text out of the text, so hits are common; a slice may
    // start on a second half or split a character.
    if (!made.empty() && random() % 3 != 0) {
      const size_t at = random() % made.size();
      sought = ShuffleCase(random, made.substr(at, 1 + random() % 12));
    } else {
      sought = RandomGbkLike(random, 1 + random() % 6);
    }
    const std::vector<char> exact(made.begin(), made.end());
    const std::string_view text(exact.data(), exact.size());
    const int start = static_cast<int>(random() % (made.size() + 3));
    const bool ignoreCase = random() % 4 != 0;
    ASSERT_EQ(FindText(text, sought, start, ignoreCase),
              ReferenceFind(made, sought, start, ignoreCase))
        << "round " << round;
    ASSERT_EQ(FindTextReverse(text, sought, start, ignoreCase),
              ReferenceFindReverse(made, sought, start, ignoreCase))
        << "round " << round;
  }
}

// The cases that the fast search could get wrong, one by one.
TEST(FindText, IgnoringCaseKeepsToCharacters) {
  const GbkText filler(40, 'x');  // long enough for the block scan
  // With 40 filler bytes the first byte after them is 41. In 0xB0 "abAB" the 'a' is a second half,
  // so the hit is the 'A' at 44; after a lone 0x81 the first '<' is swallowed, so "<P>" at 45
  // matches.
  struct Case {
    const char* what;
    GbkText text, sought;
    int expected;
  } cases[] = {
      {"letters fold", filler + "<NoMarker>", "<nomarker>", 41},
      {"\"@\" is not a capital \"`\"", filler + "@b", "`b", -1},
      {"\"[\" is not a capital \"{\"", filler + "[b", "{B", -1},
      {"a hit on a second half is no hit",
       filler + "\xB0"
                "ab",
       "ab", -1},
      {"the next one counts",
       filler + "\xB0"
                "ab"
                "AB",
       "ab", 44},
      {"a second half that looks like a letter keeps its case",
       filler + "\x81"
                "a",
       "\x81"
       "A",
       -1},
      {"and matches itself",
       filler + "\x81"
                "a",
       "\x81"
       "a",
       41},
      {"a lone lead byte swallows the next byte",
       filler + "\x81"
                "<p>"
                "<P>",
       "<p>", 45},
      {"a lone lead byte at the end", filler + "\xB0", "\xB0", 41},
      {"the last bytes of the text", filler + filler + "tAIL", "tail", 81},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindText(c.text, c.sought, 1, true), c.expected) << c.what;
  }
}

}  // namespace
