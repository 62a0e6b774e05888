/*
 * Turns the library's replacement rules into the shared JSON file and back, and merges an imported
 * file into the stored list. RulesToJson writes every field, and writes "books" only for rules
 * limited to some books. RulesFromJson first checks the file's size and nesting depth, then parses
 * without exceptions and validates each rule through ReadRule, refusing the whole file at the
 * first problem. MergeRules appends imported rules after the existing ones. ImportRulesJson parses
 * outside the store, then loads, merges and saves within one WithDb call.
 */
#include "clean/rules_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "base/charset.h"
#include "base/gbk_literal.h"
#include "clean/rule_store.h"

namespace {

using Json = nlohmann::json;

constexpr const char* kFormatName = "tavelin-rules";
constexpr int kFormatVersion = 1;
// document, rules, a rule, its books, a book.
constexpr int kMaxDepth = 5;

std::string_view TargetName(RuleTarget target) {
  switch (target) {
    case RuleTarget::kTitles:
      return "titles";
    case RuleTarget::kBoth:
      return "both";
    case RuleTarget::kText:
      break;
  }
  return "text";
}

// How deeply arrays and objects nest in `text` (strings skipped), checked
// before parsing so that a hostile file never reaches the parser's depth.
int NestingDepth(std::string_view text) {
  // `depth` is the current bracket level and `deepest` its highest point; for
  // {"rules":[{"books":[{}]}]} it reaches 5, the most allowed, so any sixth level is refused.
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // A backslash skips the following character, so an escaped quote does not end the string.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      // Stray closing brackets only lower `depth`; the parser then refuses such unbalanced text.
      --depth;
    }
  }
  return deepest;
}

// A missing optional field leaves `out` as it was, so the rule keeps its default; the length limit
// counts UTF-8 bytes.
bool ReadText(const Json& object, const char* name, bool required, std::string& out,
              std::string& problem) {
  const auto found = object.find(name);
  if (found == object.end()) {
    if (required) problem = std::string("缺少 ") + name;
    return !required;
  }
  if (!found->is_string()) {
    problem = std::string(name) + " 应为字符串";
    return false;
  }
  out = found->get<std::string>();
  if (out.size() > kMaxRuleTextBytes) {
    problem = std::string(name) + " 太长";
    return false;
  }
  return true;
}

// A missing flag is accepted and leaves `out` at its default (regex false, enabled true).
bool ReadFlag(const Json& object, const char* name, bool& out, std::string& problem) {
  const auto found = object.find(name);
  if (found == object.end()) return true;
  if (!found->is_boolean()) {
    problem = std::string(name) + " 应为 true 或 false";
    return false;
  }
  out = found->get<bool>();
  return true;
}

bool ReadRule(const Json& item, std::size_t place, CleanRule& rule, std::string& problem) {
  if (!item.is_object()) {
    problem = "应为对象";
    return false;
  }
  if (!ReadText(item, "pattern", true, rule.pattern, problem) ||
      !ReadText(item, "replacement", false, rule.replacement, problem) ||
      !ReadFlag(item, "regex", rule.regex, problem) ||
      !ReadFlag(item, "enabled", rule.enabled, problem)) {
    return false;
  }
  if (rule.pattern.empty()) {
    problem = "pattern 是空的";
    return false;
  }
  // Without "order" a rule takes its place in the file, so the third rule gets 2.
  rule.order = static_cast<int>(place);
  if (const auto order = item.find("order"); order != item.end()) {
    // The range is checked on the 64-bit value before narrowing to int, so the cast cannot
    // overflow.
    if (!order->is_number_integer() || order->get<std::int64_t>() < -1'000'000 ||
        order->get<std::int64_t>() > 1'000'000) {
      problem = "order 应为 -1000000 到 1000000 的整数";
      return false;
    }
    rule.order = static_cast<int>(order->get<std::int64_t>());
  }
  if (const auto target = item.find("target"); target != item.end()) {
    // A non-string target becomes "" and falls through to the refusal below.
    const std::string name = target->is_string() ? target->get<std::string>() : "";
    if (name == "text") {
      rule.target = RuleTarget::kText;
    } else if (name == "titles") {
      rule.target = RuleTarget::kTitles;
    } else if (name == "both") {
      rule.target = RuleTarget::kBoth;
    } else {
      problem = "target 应为 text、titles 或 both";
      return false;
    }
  }
  if (const auto books = item.find("books"); books != item.end()) {
    // An empty array is refused because a rule with no books would apply nowhere; leaving "books"
    // out means every book.
    if (!books->is_array() || books->empty() || books->size() > kMaxBooksPerRule) {
      problem = "books 应为不空的数组";
      return false;
    }
    rule.everyBook = false;
    for (const Json& book : *books) {
      std::string site;
      std::string id;
      if (!book.is_object() || !ReadText(book, "site", true, site, problem) ||
          !ReadText(book, "id", true, id, problem) || site.empty() || id.empty()) {
        // ReadText may already have set the reason; otherwise the reason covers a non-object book
        // or an empty site or id.
        if (problem.empty()) problem = "books 中的书应有不空的 site 和 id";
        return false;
      }
      // Site and id are stored in GBK, as the library keeps its book keys.
      rule.books.push_back({Utf8ToGbk(site), Utf8ToGbk(id)});
    }
  }
  std::string invalid;
  // Compiling here refuses a pattern that would only fail later, when a chapter is cleaned.
  if (!CheckRule(rule, &invalid)) {
    problem = "pattern 无效: " + invalid;
    return false;
  }
  return true;
}

// Whether two rules are "the same rule" for an import: pattern, books and target.
bool SameRule(const CleanRule& a, const CleanRule& b) {
  // Replacement, regex, order and enabled are not compared here; MergeRules checks the first two
  // itself.
  if (a.pattern != b.pattern || a.target != b.target || a.everyBook != b.everyBook) return false;
  if (a.everyBook) return true;
  // Books are compared as sets: sorted, deduplicated copies make [A, B, A] equal to [B, A].
  std::vector<BookKey> left = a.books;
  std::vector<BookKey> right = b.books;
  std::sort(left.begin(), left.end());
  std::sort(right.begin(), right.end());
  left.erase(std::unique(left.begin(), left.end()), left.end());
  right.erase(std::unique(right.begin(), right.end()), right.end());
  return left == right;
}

}  // namespace

std::string RulesToJson(const std::vector<CleanRule>& rules) {
  Json list = Json::array();
  for (const CleanRule& rule : rules) {
    Json item = {{"pattern", rule.pattern}, {"replacement", rule.replacement},
                 {"regex", rule.regex},     {"target", TargetName(rule.target)},
                 {"order", rule.order},     {"enabled", rule.enabled}};
    if (!rule.everyBook) {
      Json books = Json::array();
      for (const BookKey& book : rule.books) {
        books.push_back({{"site", GbkToUtf8(book.site)}, {"id", GbkToUtf8(book.bookId)}});
      }
      item["books"] = std::move(books);
    }
    list.push_back(std::move(item));
  }
  const Json document = {{"format", kFormatName}, {"version", kFormatVersion}, {"rules", list}};
  // Texts that are not UTF-8 are written with replacement characters
  // rather than failing the export.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<std::vector<CleanRule>> RulesFromJson(std::string_view json, GbkText* error) {
  auto refuse = [&](const std::string& reasonUtf8) -> std::optional<std::vector<CleanRule>> {
    if (error != nullptr) *error = "不是有效的净化规则文件: "_gbk + Utf8ToGbk(reasonUtf8);
    return std::nullopt;
  };
  // The size is checked before the depth scan and the parse, so neither runs over an oversized
  // text.
  if (json.size() > kMaxRulesFileBytes) return refuse("文件太大");
  if (NestingDepth(json) > kMaxDepth) return refuse("嵌套太深");
  const Json document = Json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return refuse("不是 JSON");
  if (!document.is_object()) return refuse("顶层应为对象");
  const auto format = document.find("format");
  if (format == document.end() || *format != kFormatName)
    return refuse("format 不是 tavelin-rules");
  const auto version = document.find("version");
  // The version is read as a double, so 1.0 passes while 1.5, 0 and negative values are refused.
  if (version == document.end() || !version->is_number() ||
      version->get<double>() != std::floor(version->get<double>()) || version->get<double>() < 1) {
    return refuse("version 应为正整数");
  }
  // A whole version above kFormatVersion gets its own message, quoting the value.
  if (version->get<double>() > kFormatVersion) {
    return refuse("version " + version->dump() + " 比本程序的新");
  }
  const auto list = document.find("rules");
  if (list == document.end() || !list->is_array()) return refuse("rules 应为数组");
  if (list->size() > kMaxRulesInFile) return refuse("规则太多");
  std::vector<CleanRule> rules;
  for (std::size_t i = 0; i < list->size(); ++i) {
    CleanRule rule;
    std::string problem;
    // The index is the rule's default order; the message counts rules from 1.
    if (!ReadRule((*list)[i], i, rule, problem)) {
      return refuse("第 " + std::to_string(i + 1) + " 条规则: " + problem);
    }
    rules.push_back(std::move(rule));
  }
  return rules;
}

RuleMergeCounts MergeRules(std::vector<CleanRule>& rules, const std::vector<CleanRule>& imported) {
  RuleMergeCounts counts;
  int next = 0;
  // `next` is one above the highest existing order, or 0 for an empty list; orders 0 and 3 give 4.
  for (const CleanRule& rule : rules) next = std::max(next, rule.order + 1);
  std::vector<std::size_t> fileOrder(imported.size());
  for (std::size_t i = 0; i < fileOrder.size(); ++i) fileOrder[i] = i;
  // The stable sort by the file's order fields keeps file position among equal orders.
  std::stable_sort(fileOrder.begin(), fileOrder.end(), [&](std::size_t a, std::size_t b) {
    return imported[a].order < imported[b].order;
  });
  for (std::size_t index : fileOrder) {
    CleanRule rule = imported[index];
    bool identical = false;
    bool like = false;
    // `rules` grows as imports are appended, so a rule repeated within the file is also caught
    // here.
    for (const CleanRule& mine : rules) {
      if (!SameRule(mine, rule)) continue;
      like = true;
      if (mine.replacement == rule.replacement && mine.regex == rule.regex) identical = true;
    }
    // An identical rule is skipped even if its enabled flag or order differs.
    if (identical) {
      ++counts.skipped;
      continue;
    }
    // Id 0 makes SaveCleanRulesTo give the rule a new row id.
    rule.id = 0;
    rule.order = next++;
    // A rule like an existing one but different is added switched off, so it does not run beside
    // the user's own.
    if (like) {
      rule.enabled = false;
      ++counts.addedDisabled;
    } else {
      ++counts.added;
    }
    rules.push_back(std::move(rule));
  }
  return counts;
}

std::string ExportRulesJson(LibraryStore& store, GbkText* error) {
  const std::optional<std::vector<CleanRule>> rules = LoadCleanRules(store, error);
  // On a store failure LoadCleanRules has already filled `error`.
  return rules ? RulesToJson(*rules) : std::string();
}

bool ImportRulesJson(LibraryStore& store, std::string_view json, RuleMergeCounts* counts,
                     GbkText* error) {
  // The file is parsed before the store is touched, so a refused file changes nothing.
  const std::optional<std::vector<CleanRule>> imported = RulesFromJson(json, error);
  if (!imported) return false;
  // Loading, merging and saving happen on one held connection, so the rules read are the ones
  // replaced.
  return store.WithDb([&](SqliteDb& db) {
    std::optional<std::vector<CleanRule>> rules = LoadCleanRulesFrom(db);
    RuleMergeCounts merged;
    if (rules) merged = MergeRules(*rules, *imported);
    // A failed load skips the merge; either failure leaves `counts` untouched and reports the
    // store's error.
    if (!rules || !SaveCleanRulesTo(db, *rules)) {
      NoteLibraryError(db, error);
      return false;
    }
    if (counts != nullptr) *counts = merged;
    return true;
  });
}
