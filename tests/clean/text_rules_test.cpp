// Replacement rules on a chapter's Unicode text, the preview of what each
// rule changed, PCRE2's limits on a pattern that backtracks without end,
// and the Simplified/Traditional conversion.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clean/script_conversion.h"
#include "clean/text_rules.h"

namespace {

// Two books on the same site, differing only in id, so the per-book scoping can be checked.
const BookKey kBookA{"sample-site", "10001"};
const BookKey kBookB{"sample-site", "10002"};

// The cases show that a rule built by Plain acts only on the text, is enabled, and applies to
// every book. Each helper below copies a rule and changes one field, so helpers nest as in
// ForBooks(Plain(...)).
CleanRule Plain(std::string pattern, std::string replacement) {
  CleanRule rule;
  rule.pattern = std::move(pattern);
  rule.replacement = std::move(replacement);
  return rule;
}

CleanRule Regex(std::string pattern, std::string replacement) {
  CleanRule rule = Plain(std::move(pattern), std::move(replacement));
  rule.regex = true;
  return rule;
}

// A lower order runs first. In the order case, 乙→丙 (order 0) turns 甲乙 into 甲丙, then 甲→乙 gives 乙丙.
CleanRule WithOrder(CleanRule rule, int order) {
  rule.order = order;
  return rule;
}

CleanRule ForBooks(CleanRule rule, std::vector<BookKey> books) {
  rule.everyBook = false;
  rule.books = std::move(books);
  return rule;
}

CleanRule Targeting(CleanRule rule, RuleTarget target) {
  rule.target = target;
  return rule;
}

CleanRule Disabled(CleanRule rule) {
  rule.enabled = false;
  return rule;
}

// `part` is the part the input is cleaned as; a rule applies only if its target covers that part.
struct RuleCase {
  const char* what;
  std::vector<CleanRule> rules;
  BookKey book;
  RuleTarget part;
  std::string input;
  std::string expected;
};

// Each rule sees the output of the rules before it. With equal orders, 甲乙 becomes 乙乙 after the
// first rule and 丙丙 after the second. A regex that does not compile is skipped, and the rules
// after it still run.
TEST(TextRules, RulesChangeTheTextAsWritten) {
  const std::vector<RuleCase> cases = {
      {"a plain rule removes an advertisement",
       {Plain("笔趣阁", "")},
       kBookA,
       RuleTarget::kText,
       "他看笔趣阁的书，笔趣阁。",
       "他看的书，。"},
      {"a plain rule takes regex characters literally",
       {Plain("a.b(", "X")},
       kBookA,
       RuleTarget::kText,
       "a.b( axb(",
       "X axb("},
      {"'.' is one character, not one byte",
       {Regex("第.章", "【章】")},
       kBookA,
       RuleTarget::kText,
       "第一章，第二章，第十一章",
       "【章】，【章】，第十一章"},
      {"'..' does not match a single Chinese character",
       {Regex("第..章", "X")},
       kBookA,
       RuleTarget::kText,
       "第一章",
       "第一章"},
      {"a class of Chinese characters",
       {Regex("[甲乙]方", "某方")},
       kBookA,
       RuleTarget::kText,
       "甲方乙方丙方",
       "某方某方丙方"},
      {"full-width punctuation repeated",
       {Regex("，{2,}", "，"), Plain("！？", "?!")},
       kBookA,
       RuleTarget::kText,
       "好，，，的！？",
       "好，的?!"},
      {"groups in the replacement",
       {Regex("(\\d+)章", "第$1章")},
       kBookA,
       RuleTarget::kText,
       "12章和3章",
       "第12章和第3章"},
      {"an empty match inserts at each place",
       {Regex("(?=章)", "·")},
       kBookA,
       RuleTarget::kText,
       "一章二章",
       "一·章二·章"},
      {"\\w matches Chinese characters",
       {Regex("\\w+广告\\w*", "")},
       kBookA,
       RuleTarget::kText,
       "正文。本站广告位！",
       "正文。！"},
      {"a plain rule typed in Traditional matches the Simplified text",
       {Plain("說話", "讲话")},
       kBookA,
       RuleTarget::kText,
       "他说话了",
       "他讲话了"},
      {"a regex typed in Traditional matches the Simplified text",
       {Regex("這(個|些)", "那$1")},
       kBookA,
       RuleTarget::kText,
       "这个和这些",
       "那个和那些"},
      {"a Traditional rule still matches Traditional characters in the text",
       {Plain("說話", "讲话")},
       kBookA,
       RuleTarget::kText,
       "他說話了",
       "他讲话了"},
      {"rules run by their order, not their place in the list",
       {WithOrder(Plain("甲", "乙"), 1), WithOrder(Plain("乙", "丙"), 0)},
       kBookA,
       RuleTarget::kText,
       "甲乙",
       "乙丙"},
      {"equal orders keep the list's order",
       {Plain("甲", "乙"), Plain("乙", "丙")},
       kBookA,
       RuleTarget::kText,
       "甲乙",
       "丙丙"},
      {"a rule for another book does nothing",
       {ForBooks(Plain("甲", "乙"), {kBookB})},
       kBookA,
       RuleTarget::kText,
       "甲",
       "甲"},
      {"a rule for chosen books applies to them",
       {ForBooks(Plain("甲", "乙"), {kBookA, kBookB})},
       kBookB,
       RuleTarget::kText,
       "甲",
       "乙"},
      {"a rule for titles leaves the text",
       {Targeting(Plain("甲", "乙"), RuleTarget::kTitles)},
       kBookA,
       RuleTarget::kText,
       "甲",
       "甲"},
      {"a rule for titles changes titles",
       {Targeting(Plain("甲", "乙"), RuleTarget::kTitles)},
       kBookA,
       RuleTarget::kTitles,
       "第一章 甲",
       "第一章 乙"},
      {"a rule for the text leaves titles",
       {Plain("甲", "乙")},
       kBookA,
       RuleTarget::kTitles,
       "甲",
       "甲"},
      {"a rule for both changes titles",
       {Targeting(Plain("甲", "乙"), RuleTarget::kBoth)},
       kBookA,
       RuleTarget::kTitles,
       "甲",
       "乙"},
      {"a rule for both changes the text",
       {Targeting(Plain("甲", "乙"), RuleTarget::kBoth)},
       kBookA,
       RuleTarget::kText,
       "甲",
       "乙"},
      {"a rule switched off does nothing",
       {Disabled(Plain("甲", "乙"))},
       kBookA,
       RuleTarget::kText,
       "甲",
       "甲"},
      {"a rule that does not compile is passed over",
       {Regex("(甲", "X"), Plain("乙", "丙")},
       kBookA,
       RuleTarget::kText,
       "(甲乙",
       "(甲丙"},
  };
  // The case index and description appear in every failure, so a failing case can be found among
  // the many.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const RuleCase& c = cases[i];
    const CleanResult result = CleanText(c.input, c.rules, c.book, c.part);
    EXPECT_EQ(result.text, c.expected) << "case " << i << ": " << c.what;
  }
}

// Only enabled rules are listed, in run order. ruleIndex is the rule's place in the given list, so
// the entries read 0, 2 and 3, and the rule switched off is missing.
TEST(TextRules, ThePreviewSaysWhatEachRuleChanged) {
  const std::vector<CleanRule> rules = {
      Plain("笔趣阁", ""),
      Disabled(Plain("正文", "X")),
      Regex("第(.)章", "第$1回"),
      Plain("不在文中", "X"),
  };
  // Each Chinese character takes three bytes in UTF-8. Rule 0 matches at byte 9 (after 第一章),
  // leaving 第一章正文第二章. The regex then matches at 0 and at byte 15 (after 第一章正文).
  const std::string text = "第一章笔趣阁正文第二章";
  const CleanResult result = CleanText(text, rules, kBookA, RuleTarget::kText);
  EXPECT_EQ(result.text, "第一回正文第二回");
  // The rule switched off is not listed; the others in run order.
  ASSERT_EQ(result.effects.size(), 3u);
  EXPECT_EQ(result.effects[0].ruleIndex, 0u);
  EXPECT_EQ(result.effects[0].matches, 1);
  EXPECT_EQ(result.effects[0].changes,
            (std::vector<RuleChange>{{std::string("第一章").size(), "笔趣阁", ""}}));
  // Offsets are in the text as it stood before the rule ran.
  EXPECT_EQ(result.effects[1].ruleIndex, 2u);
  EXPECT_EQ(result.effects[1].matches, 2);
  EXPECT_EQ(result.effects[1].changes,
            (std::vector<RuleChange>{{0, "第一章", "第一回"},
                                     {std::string("第一章正文").size(), "第二章", "第二回"}}));
  // A rule that matched nothing is still listed, with zero matches and no changes.
  EXPECT_EQ(result.effects[2].matches, 0);
  EXPECT_TRUE(result.effects[2].changes.empty());
  for (const RuleEffect& effect : result.effects) EXPECT_EQ(effect.error, "");
}

// Each pattern is paired with 40 a's followed by text that lets no match finish. A pattern that
// runs out of its limit reports an error containing 匹配太费时 and zero matches, and leaves the text
// unchanged. The plain rules before and after it still apply, giving ！ and 乙.
TEST(TextRules, APatternThatBacktracksWithoutEndIsStoppedAndTheOthersStillRun) {
  // Each of these takes exponential time on the text below without limits.
  const std::vector<std::string> catastrophic = {"(a+)+b", "(a|aa)+b", "^(\\w+\\s?)*$"};
  const std::string text = std::string(40, 'a') + "! 甲 b";
  for (const std::string& pattern : catastrophic) {
    const std::vector<CleanRule> rules = {Plain("甲", "乙"), Regex(pattern, "X"), Plain("!", "！")};
    const CleanResult result = CleanText(text, rules, kBookA, RuleTarget::kText);
    EXPECT_EQ(result.text, std::string(40, 'a') + "！ 乙 b") << pattern;
    ASSERT_EQ(result.effects.size(), 3u);
    EXPECT_NE(result.effects[1].error.find("匹配太费时"), std::string::npos)
        << pattern << ": " << result.effects[1].error;
    EXPECT_EQ(result.effects[1].matches, 0);
    EXPECT_EQ(result.effects[0].error, "");
    EXPECT_EQ(result.effects[2].error, "");
  }
}

// An empty pattern is refused, and so is a regex with an unclosed class. The same `[甲` is accepted
// as a plain rule because plain patterns are literal. The error argument may be left out.
TEST(TextRules, CheckRuleRefusesWhatCannotRun) {
  std::string error;
  EXPECT_FALSE(CheckRule(Plain("", "X"), &error));
  EXPECT_NE(error, "");
  error.clear();
  EXPECT_FALSE(CheckRule(Regex("[甲", "X"), &error));
  EXPECT_NE(error, "");
  EXPECT_TRUE(CheckRule(Regex("[甲乙]+", "X")));
  EXPECT_TRUE(CheckRule(Plain("[甲", "X")));
}

// For kBookA, one rule is switched off and the other belongs to kBookB, so nothing applies. For
// kBookB the second rule applies. With no rules at all, a conversion alone still counts as a
// change.
TEST(TextRules, CleaningChangesAnythingOnlyWhenARuleOrAConversionApplies) {
  const std::vector<CleanRule> rules = {Disabled(Plain("甲", "乙")),
                                        ForBooks(Plain("甲", "乙"), {kBookB})};
  EXPECT_FALSE(CleaningChangesAnything(rules, kBookA, RuleTarget::kText, ScriptConversion::kOff));
  EXPECT_TRUE(CleaningChangesAnything(rules, kBookB, RuleTarget::kText, ScriptConversion::kOff));
  EXPECT_TRUE(CleaningChangesAnything({}, kBookA, RuleTarget::kText, ScriptConversion::kS2hk));
}

struct ConversionCase {
  ScriptConversion conversion;
  std::string input;
  std::string expected;
};

// kS2twp converts whole words (软件 becomes 軟體), while kS2hk converts only characters (軟件). 才 is
// left as it is. Under kTw2sp, 程序员 stays unchanged, and kOff returns the input untouched.
TEST(ScriptConversion, ConvertsAsOpenCCWithOurMends) {
  const std::vector<ConversionCase> cases = {
      {ScriptConversion::kS2twp, "先进", "先進"},
      {ScriptConversion::kS2twp, "他才来", "他才來"},
      {ScriptConversion::kS2twp, "才", "才"},
      {ScriptConversion::kS2twp, "软件", "軟體"},  // Taiwan's word, not only its characters
      {ScriptConversion::kS2hk, "头发", "頭髮"},
      {ScriptConversion::kS2hk, "软件", "軟件"},
      {ScriptConversion::kTw2sp, "那個人", "那个人"},
      {ScriptConversion::kTw2sp, "看著", "看着"},
      {ScriptConversion::kTw2sp, "他看著那個人。", "他看着那个人。"},
      // OpenCC's phrase table would give "进程员" and "进程"; our table mends it.
      {ScriptConversion::kTw2sp, "程序员", "程序员"},
      {ScriptConversion::kTw2sp, "他是程序員，看著程序。", "他是程序员，看着程序。"},
      {ScriptConversion::kOff, "那個人看著", "那個人看著"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string error;
    const std::optional<std::string> converted =
        ConvertScript(cases[i].input, cases[i].conversion, &error);
    ASSERT_TRUE(converted.has_value()) << "case " << i << ": " << error;
    EXPECT_EQ(*converted, cases[i].expected) << "case " << i << ": " << cases[i].input;
  }
}

TEST(ScriptConversion, EachOverrideIsApplied) {
  ASSERT_FALSE(ConversionOverrides().empty());
  for (const ConversionOverride& entry : ConversionOverrides()) {
    // Each override's source is wrapped in other characters, to check that it applies inside a
    // sentence and not only on a whole string. The test only requires `to` to appear somewhere in
    // the result.
    const std::string sentence = "前" + std::string(entry.from) + "后";
    const std::optional<std::string> converted = ConvertScript(sentence, entry.conversion);
    ASSERT_TRUE(converted.has_value());
    EXPECT_NE(converted->find(entry.to), std::string::npos) << entry.from << " → " << *converted;
  }
}

// Every known conversion maps to a name and back. An unknown name and an empty name both give
// nullopt.
TEST(ScriptConversion, NamesRoundTrip) {
  for (ScriptConversion conversion : {ScriptConversion::kOff, ScriptConversion::kS2twp,
                                      ScriptConversion::kS2hk, ScriptConversion::kTw2sp}) {
    EXPECT_EQ(ScriptConversionFromName(ScriptConversionName(conversion)), conversion);
  }
  EXPECT_EQ(ScriptConversionFromName("s2t"), std::nullopt);
  EXPECT_EQ(ScriptConversionFromName(""), std::nullopt);
}

// The rule matches the Simplified 后来 before the conversion runs. Its replacement 然后 is then
// converted along with the rest, giving 然後. A conversion that succeeds leaves conversionError
// empty.
TEST(TextRules, TheConversionRunsAfterTheRules) {
  // The rule sees the Simplified text; its replacement is converted with it.
  const CleanResult result = CleanText("后来他走了", {Plain("后来", "然后")}, kBookA,
                                       RuleTarget::kText, ScriptConversion::kS2twp);
  EXPECT_EQ(result.text, "然後他走了");
  EXPECT_EQ(result.conversionError, "");
  ASSERT_EQ(result.effects.size(), 1u);
  EXPECT_EQ(result.effects[0].matches, 1);
}

}  // namespace
