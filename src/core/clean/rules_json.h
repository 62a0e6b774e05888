#pragma once

// The replacement rules as a JSON file (UTF-8), to share them or keep a copy:
//
//   {"format": "tavelin-rules", "version": 1,
//    "rules": [{"pattern": "笔趣阁", "replacement": "", "regex": false,
//               "target": "text", "order": 0, "enabled": true,
//               "books": [{"site": "sample-site", "id": "10001"}]}]}
//
// "target" is "text", "titles" or "both". "books" missing means every book.
// "replacement", "regex", "target", "order" and "enabled" may be missing
// ("", false, "text", the rule's place, true).
//
// A file is refused whole, with the reason, when it is not JSON, not this
// format, larger than kMaxRulesFileBytes, nested deeper than this format
// is, holds more than kMaxRulesInFile rules, or has a rule with a missing or
// mistyped field, an empty or over-long text, or a pattern that does not
// compile.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clean/text_rules.h"
#include "library/library_store.h"

inline constexpr std::size_t kMaxRulesFileBytes = 4u << 20;
inline constexpr std::size_t kMaxRulesInFile = 5000;
inline constexpr std::size_t kMaxRuleTextBytes = 8192;
inline constexpr std::size_t kMaxBooksPerRule = 10000;

// The rules as the JSON text described above.
std::string RulesToJson(const std::vector<CleanRule>& rules);

// The rules of a JSON text (ids 0); nothing, and `error` (GBK) saying what
// is wrong and where, for a text that is refused.
std::optional<std::vector<CleanRule>> RulesFromJson(std::string_view json,
                                                    GbkText* error = nullptr);

// What an import did.
struct RuleMergeCounts {
  int added = 0;          // new rules, as they were in the file
  int addedDisabled = 0;  // a rule like one of the user's (same pattern, books and
                          // target) but different: added beside it, switched off
  int skipped = 0;        // the same as one already there

  bool operator==(const RuleMergeCounts&) const = default;
};

// Adds `imported` after `rules` without changing any rule already there; a
// rule's order is moved after the highest order there, keeping the file's
// own order among them.
RuleMergeCounts MergeRules(std::vector<CleanRule>& rules, const std::vector<CleanRule>& imported);

// The library's rules as JSON; "" and `error` on a store failure.
std::string ExportRulesJson(LibraryStore& store, GbkText* error = nullptr);
// Parses `json` and merges it into the library's rules (one transaction).
// False when the text is refused or the store fails (nothing changed).
bool ImportRulesJson(LibraryStore& store, std::string_view json, RuleMergeCounts* counts = nullptr,
                     GbkText* error = nullptr);
