/*
 * Checks the behaviour of the regex wrapper. The cases cover "." crossing CRLF with a lazy
 * quantifier, the case flag, 1-based positions and starts, literal replacement, patterns built
 * from GBK bytes, and how a pattern that fails to compile behaves.
 */
#include "support/regex_pattern.h"

#include <gtest/gtest.h>

namespace {

TEST(RegexPattern, DotMatchesLineBreaksAndLazyIsShortest) {
  RegexPattern pattern("<ul>(.*?)</ul>");
  // The lazy (.*?) stops at the first "</ul>", which gives two matches rather than one spanning
  // both lists.
  const auto matches = pattern.FindAll("<ul>a\r\nb</ul> x <ul>c</ul>");
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0].Group(1), "a\r\nb");
  EXPECT_EQ(matches[0].position, 1);
  EXPECT_EQ(matches[1].whole, "<ul>c</ul>");
  // The pattern has one group, so Group(2) is out of range and gives the empty text.
  EXPECT_EQ(matches[1].Group(2), "") << "a group that does not exist";
}

TEST(RegexPattern, CaseAndStartPosition) {
  EXPECT_TRUE(RegexPattern("<li>").FindAll("<LI>").empty());
  EXPECT_EQ(RegexPattern("<li>", true).FindAll("<LI>").size(), 1u);
  RegexPattern digits("[0-9]+");
  // Start 3 is byte offset 2, the space. The match "345" begins at offset 3, which is position 4.
  const auto m = digits.FindFirst("12 345", 3);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->whole, "345");
  EXPECT_EQ(m->position, 4);
  // Start 99 lies past the end of "12", so no search is made.
  EXPECT_FALSE(digits.FindFirst("12", 99));
}

TEST(RegexPattern, ReplaceAllIsLiteral) {
  // "<d\n>" is removed too, because "." also matches the newline.
  EXPECT_EQ(RegexPattern("<.*?>").ReplaceAll("a<b>c<d\n>e", ""), "ace");
  EXPECT_EQ(RegexPattern("x").ReplaceAll("axb", "$1&"), "a$1&b");
  // The greedy \s* runs on to the last "\r" before "b". One match therefore removes everything
  // from the first "\n" through that "\r", which leaves "a\r\nb".
  EXPECT_EQ(RegexPattern("\\n\\s*\\r", true).ReplaceAll("a\r\n \r\n\r\nb", ""), "a\r\nb");
}

TEST(RegexPattern, GbkBytesAndInvalidPatterns) {
  const GbkText text =
      "\xB6\xB7"
      "abc";
  // The two GBK bytes are compiled as literal bytes, and the group captures the byte right after
  // them.
  EXPECT_EQ(RegexPattern("\xB6\xB7(a)").FindAll(text).at(0).Group(1), "a");
  RegexPattern broken("(unclosed");
  EXPECT_FALSE(broken.Valid());
  EXPECT_TRUE(broken.FindAll("(unclosed").empty());
  // A pattern that did not compile returns the input unchanged from ReplaceAll.
  EXPECT_EQ(broken.ReplaceAll("abc", "x"), "abc");
}

}  // namespace
