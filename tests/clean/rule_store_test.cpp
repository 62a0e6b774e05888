// Rules and the conversion kept in the library, and rules carried as JSON:
// an import adds to the user's rules and never overwrites them; a file that
// is not a rules file is refused whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clean/rule_store.h"
#include "clean/rules_json.h"
#include "library/library_settings.h"
#include "library/library_test_env.h"

namespace {

CleanRule Rule(std::string pattern, std::string replacement, bool regex = false) {
  CleanRule rule;
  rule.pattern = std::move(pattern);
  rule.replacement = std::move(replacement);
  rule.regex = regex;
  return rule;
}

// The user's list: a plain rule for every book, a regex for titles of two
// books, a rule switched off.
std::vector<CleanRule> UsersRules() {
  CleanRule titles = Rule("第(\\d+)章", "第$1回", true);
  titles.target = RuleTarget::kTitles;
  titles.everyBook = false;
  titles.books = {kBookA, kBookB};
  titles.order = 5;
  CleanRule off = Rule("！！", "！");
  off.enabled = false;
  off.target = RuleTarget::kBoth;
  off.order = 2;
  return {Rule("笔趣阁", ""), titles, off};
}

std::vector<CleanRule> WithoutIds(std::vector<CleanRule> rules) {
  for (CleanRule& rule : rules) rule.id = 0;
  return rules;
}

using CleanStoreTest = LibraryTest;

TEST_F(CleanStoreTest, RulesAreKeptInTheirOrderWithTheirBooks) {
  std::vector<CleanRule> rules = UsersRules();
  ASSERT_TRUE(SaveCleanRules(*store_, rules));
  for (const CleanRule& rule : rules) EXPECT_GT(rule.id, 0);
  store_.reset();
  store_ = OpenStore();
  EXPECT_EQ(LoadCleanRules(*store_), rules);

  // Saving again replaces the list: a rule dropped is gone, ids are kept.
  std::vector<CleanRule> fewer = {rules[2], rules[0]};
  ASSERT_TRUE(SaveCleanRules(*store_, fewer));
  EXPECT_EQ(fewer[0].id, rules[2].id);
  EXPECT_EQ(LoadCleanRules(*store_), fewer);
}

TEST_F(CleanStoreTest, ALibraryOfTheVersionBeforeGetsTheRulesTables) {
  ASSERT_TRUE(store_->WithDb([](SqliteDb& db) {
    return db.Execute("DROP TABLE clean_rules; DROP TABLE clean_rule_books; PRAGMA user_version=6");
  }));
  store_.reset();
  store_ = OpenStore();
  ASSERT_NE(store_, nullptr);
  EXPECT_EQ(store_->WithDb([](SqliteDb& db) { return db.QueryInteger("PRAGMA user_version"); }),
            kLibrarySchemaVersion);
  std::vector<CleanRule> rules = UsersRules();
  EXPECT_TRUE(SaveCleanRules(*store_, rules));
  EXPECT_EQ(LoadCleanRules(*store_), rules);
}

TEST_F(CleanStoreTest, TheConversionIsALibrarySetting) {
  EXPECT_EQ(LoadScriptConversion(*store_), ScriptConversion::kOff);
  ASSERT_TRUE(SaveScriptConversion(*store_, ScriptConversion::kTw2sp));
  EXPECT_EQ(LoadScriptConversion(*store_), ScriptConversion::kTw2sp);
  EXPECT_EQ(FindSetting(*store_, "clean.conversion"), "tw2sp");
  // A name this program does not know reads as no conversion.
  ASSERT_TRUE(SaveSetting(*store_, "clean.conversion", "s2x"));
  EXPECT_EQ(LoadScriptConversion(*store_), ScriptConversion::kOff);
}

TEST_F(CleanStoreTest, ExportedRulesReadBackAsTheyWere) {
  std::vector<CleanRule> rules = UsersRules();
  ASSERT_TRUE(SaveCleanRules(*store_, rules));
  const std::string json = ExportRulesJson(*store_);
  GbkText error;
  const std::optional<std::vector<CleanRule>> read = RulesFromJson(json, &error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(*read, WithoutIds(rules));
}

TEST_F(CleanStoreTest, AnImportAddsBesideTheUsersRulesAndNeverOverwritesThem) {
  std::vector<CleanRule> mine = UsersRules();
  ASSERT_TRUE(SaveCleanRules(*store_, mine));

  std::vector<CleanRule> file = UsersRules();
  file[0].replacement = "（广告）";  // same pattern, books and target, another replacement
  file[1].enabled = false;           // the same rule switched off is still the same rule
  CleanRule otherBooks = Rule("笔趣阁", "");
  otherBooks.everyBook = false;
  otherBooks.books = {kBookB};
  CleanRule otherTarget = Rule("笔趣阁", "");
  otherTarget.target = RuleTarget::kTitles;
  file.push_back(otherBooks);
  file.push_back(otherTarget);
  file.push_back(Rule("新规则", "X"));

  RuleMergeCounts counts;
  GbkText error;
  ASSERT_TRUE(ImportRulesJson(*store_, RulesToJson(file), &counts, &error)) << error;
  EXPECT_EQ(counts, (RuleMergeCounts{.added = 3, .addedDisabled = 1, .skipped = 2}));

  const std::vector<CleanRule> after = LoadCleanRules(*store_).value();
  ASSERT_EQ(after.size(), mine.size() + 4);
  // The user's own rules are as they were, first.
  EXPECT_EQ(std::vector<CleanRule>(after.begin(), after.begin() + 3), mine);
  // The differing copy is added switched off; the others as in the file;
  // all after the highest order of the user's rules.
  EXPECT_EQ(after[3].pattern, "笔趣阁");
  EXPECT_EQ(after[3].replacement, "（广告）");
  EXPECT_FALSE(after[3].enabled);
  EXPECT_EQ(after[4].books, std::vector<BookKey>{kBookB});
  EXPECT_TRUE(after[4].enabled);
  EXPECT_EQ(after[5].target, RuleTarget::kTitles);
  EXPECT_EQ(after[6].pattern, "新规则");
  for (std::size_t i = 3; i < after.size(); ++i) EXPECT_GT(after[i].order, 5) << i;

  // The same file again adds nothing.
  ASSERT_TRUE(ImportRulesJson(*store_, RulesToJson(file), &counts, &error)) << error;
  EXPECT_EQ(counts, (RuleMergeCounts{.added = 0, .addedDisabled = 0, .skipped = 6}));
  EXPECT_EQ(LoadCleanRules(*store_), after);
}

TEST_F(CleanStoreTest, AFileThatIsNotARulesFileIsRefusedWhole) {
  std::vector<CleanRule> mine = UsersRules();
  ASSERT_TRUE(SaveCleanRules(*store_, mine));
  const std::string rule = R"({"pattern": "甲", "replacement": "乙"})";
  auto file = [](const std::string& rules) {
    return R"({"format": "tavelin-rules", "version": 1, "rules": [)" + rules + "]}";
  };
  const std::string tooMany = [&] {
    std::string rules = rule;
    for (std::size_t i = 0; i < kMaxRulesInFile; ++i) rules += "," + rule;
    return file(rules);
  }();
  const struct {
    const char* what;
    std::string json;
  } cases[] = {
      {"not JSON", "{\"format\": "},
      {"an array at the top", "[" + rule + "]"},
      {"another format", R"({"format": "tavelin-shelf", "version": 1, "rules": []})"},
      {"a newer version", R"({"format": "tavelin-rules", "version": 2, "rules": []})"},
      {"rules not a list", R"({"format": "tavelin-rules", "version": 1, "rules": {}})"},
      {"a good rule then one without a pattern", file(rule + R"(, {"replacement": "x"})")},
      {"an empty pattern", file(R"({"pattern": ""})")},
      {"a pattern that is a number", file(R"({"pattern": 5})")},
      {"a regex that does not compile", file(R"({"pattern": "(甲", "regex": true})")},
      {"an unknown target", file(R"({"pattern": "甲", "target": "all"})")},
      {"an empty book list", file(R"({"pattern": "甲", "books": []})")},
      {"a book without an id", file(R"({"pattern": "甲", "books": [{"site": "s"}]})")},
      {"an order out of range", file(R"({"pattern": "甲", "order": 1e300})")},
      {"nesting without end", std::string(100000, '[') + std::string(100000, ']')},
      {"a pattern too long",
       file(R"({"pattern": ")" + std::string(kMaxRuleTextBytes + 1, 'x') + "\"}")},
      {"too many rules", tooMany},
      {"a file too large", std::string(kMaxRulesFileBytes + 1, ' ')},
      {"text that is not UTF-8", file("{\"pattern\": \"\xb0\xa1\"}")},
  };
  for (const auto& c : cases) {
    RuleMergeCounts counts{.added = -1};
    GbkText error;
    EXPECT_FALSE(ImportRulesJson(*store_, c.json, &counts, &error)) << c.what;
    EXPECT_NE(error.find("不是有效的净化规则文件"_gbk), std::string::npos)
        << c.what << ": " << GbkToUtf8(error);
    EXPECT_EQ(counts.added, -1) << c.what;
  }
  EXPECT_EQ(LoadCleanRules(*store_), mine);
  // The good rule of the file above is fine on its own.
  RuleMergeCounts counts;
  EXPECT_TRUE(ImportRulesJson(*store_, file(rule), &counts));
  EXPECT_EQ(counts.added, 1);
}

}  // namespace
