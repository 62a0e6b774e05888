#pragma once

// The user's replacement rules and what they do to a chapter. Rules work on
// Unicode text (UTF-8 made from the site's GBK text), never on GBK bytes, so
// "." and "[甲乙]" mean characters. Regular expressions are PCRE2's in UTF
// mode with Unicode properties; their replacement may name groups ($1,
// ${name}). A plain rule's pattern and replacement are taken as written.
//
// A pattern typed in Traditional characters still matches the Simplified
// site text: each pattern is also tried in Simplified (ToSimplified); a
// plain rule matches either spelling, a regular expression is used in its
// Simplified spelling.
//
// Every match runs under PCRE2's match, depth and heap limits: a pattern
// that backtracks without end fails with an error for that rule, which then
// changes nothing, and the other rules still run.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clean/script_conversion.h"
#include "library/library_store.h"

// What a rule applies to: chapter titles, chapter text, or both.
enum class RuleTarget { kTitles = 1, kText = 2, kBoth = 3 };

struct CleanRule {
  std::int64_t id = 0;      // the library's row id; 0 for a rule not stored yet
  std::string pattern;      // UTF-8
  std::string replacement;  // UTF-8
  bool regex = false;
  // Every book, or only `books` (the library's book keys).
  bool everyBook = true;
  std::vector<BookKey> books;
  RuleTarget target = RuleTarget::kText;
  int order = 0;  // rules run from the lowest order up; equal orders keep list order
  bool enabled = true;

  bool operator==(const CleanRule&) const = default;
};

// Whether `rule` applies to `book`'s `what` (kTitles or kText).
bool RuleApplies(const CleanRule& rule, const BookKey& book, RuleTarget what);

// Checks a rule before it is kept: a non-empty pattern that compiles.
// False with the reason (UTF-8) in `error`.
bool CheckRule(const CleanRule& rule, std::string* error = nullptr);

// One change a rule made: at byte `offset` of the text as it stood before
// that rule ran, `before` became `after`.
struct RuleChange {
  std::size_t offset = 0;
  std::string before;
  std::string after;

  bool operator==(const RuleChange&) const = default;
};

// What one rule did, for the preview.
struct RuleEffect {
  std::size_t ruleIndex = 0;  // position in the list given
  int matches = 0;
  std::vector<RuleChange> changes;  // at most kPreviewChangesPerRule of them
  std::string error;                // why the rule failed ("" when it ran)
};

inline constexpr std::size_t kPreviewChangesPerRule = 200;

struct CleanResult {
  std::string text;                 // after the rules and the conversion
  std::vector<RuleEffect> effects;  // one per rule that applied (enabled, in scope), in run order
  std::string conversionError;      // the conversion failed: text is as the rules left it
};

// Runs the enabled rules that apply to `book`'s `what` over `utf8`, in
// order, then the conversion.
CleanResult CleanText(std::string_view utf8, const std::vector<CleanRule>& rules,
                      const BookKey& book, RuleTarget what,
                      ScriptConversion conversion = ScriptConversion::kOff);

// Whether any enabled rule applies to `book`'s `what` or a conversion is
// chosen: when false, CleanText would give the text back unchanged.
bool CleaningChangesAnything(const std::vector<CleanRule>& rules, const BookKey& book,
                             RuleTarget what, ScriptConversion conversion);
