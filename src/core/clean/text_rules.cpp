#include "clean/text_rules.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

// PCRE2's limits for one match: steps of backtracking, nested backtracking
// frames, and their memory in KiB. A chapter's ordinary patterns use a tiny
// part of them; a pattern that backtracks without end stops at them within
// a fraction of a second.
constexpr std::uint32_t kMatchLimit = 2'000'000;
constexpr std::uint32_t kDepthLimit = 20'000;
constexpr std::uint32_t kHeapLimitKiB = 32 * 1024;

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextFree {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;

PCRE2_SPTR Units(std::string_view text) {
  return reinterpret_cast<PCRE2_SPTR>(text.data());
}

std::string ErrorMessage(int code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (code == PCRE2_ERROR_MATCHLIMIT || code == PCRE2_ERROR_DEPTHLIMIT ||
      code == PCRE2_ERROR_HEAPLIMIT) {
    return "匹配太费时，已停止（" +
           std::string(reinterpret_cast<const char*>(buffer), length < 0 ? 0 : length) + "）";
  }
  return length < 0 ? "PCRE2 error " + std::to_string(code)
                    : std::string(reinterpret_cast<const char*>(buffer), length);
}

// `text` with every regular-expression metacharacter escaped.
std::string Escaped(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

Code CompileOne(std::string_view pattern, std::uint32_t options, std::string* error) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  // Unicode properties (\w, \d for every script) for expressions; a literal
  // pattern takes no other option.
  if ((options & PCRE2_LITERAL) == 0) options |= PCRE2_UCP;
  pcre2_code* compiled =
      pcre2_compile(Units(pattern), pattern.size(), options | PCRE2_UTF, &code, &offset, nullptr);
  if (compiled == nullptr && error != nullptr) {
    *error = ErrorMessage(code) + "（第 " + std::to_string(offset) + " 字节）";
  }
  return Code(compiled);
}

// The rule's pattern compiled as the header describes: a plain pattern
// literally (or both its spellings when its Simplified one differs), a
// regular expression in its Simplified spelling (as typed when only that
// compiles).
Code Compile(const CleanRule& rule, std::string* error) {
  if (rule.pattern.empty()) {
    if (error != nullptr) *error = "规则的查找内容是空的";
    return nullptr;
  }
  const std::string simplified = ToSimplified(rule.pattern);
  if (!rule.regex) {
    if (simplified == rule.pattern) return CompileOne(rule.pattern, PCRE2_LITERAL, error);
    return CompileOne(Escaped(rule.pattern) + "|" + Escaped(simplified), 0, error);
  }
  if (simplified != rule.pattern) {
    if (Code code = CompileOne(simplified, 0, nullptr)) return code;
  }
  return CompileOne(rule.pattern, 0, error);
}

std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(length, text.size() - at);
}

// Runs one rule over `text` into `out`, noting its matches in `effect`.
// False on a failure (`effect.error` says why; `out` is then unusable).
bool RunRule(const CleanRule& rule, std::string_view text, std::string& out, RuleEffect& effect) {
  Code code = Compile(rule, &effect.error);
  if (!code) return false;
  std::unique_ptr<pcre2_match_data, MatchDataFree> data(
      pcre2_match_data_create_from_pattern(code.get(), nullptr));
  std::unique_ptr<pcre2_match_context, MatchContextFree> context(
      pcre2_match_context_create(nullptr));
  if (!data || !context) {
    effect.error = "内存不足";
    return false;
  }
  pcre2_set_match_limit(context.get(), kMatchLimit);
  pcre2_set_depth_limit(context.get(), kDepthLimit);
  pcre2_set_heap_limit(context.get(), kHeapLimitKiB);

  std::size_t copied = 0;  // text up to here is in `out`
  std::size_t offset = 0;  // where the next search starts
  std::uint32_t options = 0;
  std::string replacement;
  while (offset <= text.size()) {
    const int rc = pcre2_match(code.get(), Units(text), text.size(), offset, options, data.get(),
                               context.get());
    if (rc == PCRE2_ERROR_NOMATCH) {
      if (options == 0) break;
      // Nothing but the empty match here: search again one character on.
      if (offset >= text.size()) break;
      offset += Utf8Length(text, offset);
      options = 0;
      continue;
    }
    if (rc < 0) {
      effect.error = ErrorMessage(rc);
      return false;
    }
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data.get());
    const std::size_t start = vector[0];
    const std::size_t end = vector[1];
    if (start < copied || end < start) {
      effect.error = "\\K 不能用在这里";
      return false;
    }
    if (rule.regex) {
      PCRE2_SIZE length = 0;
      const std::uint32_t substitute =
          PCRE2_SUBSTITUTE_MATCHED | PCRE2_SUBSTITUTE_REPLACEMENT_ONLY |
          PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_SUBSTITUTE_UNSET_EMPTY;
      PCRE2_UCHAR probe[1];
      int src = pcre2_substitute(code.get(), Units(text), text.size(), offset, substitute,
                                 data.get(), context.get(), Units(rule.replacement),
                                 rule.replacement.size(), probe, &length);
      if (src == PCRE2_ERROR_NOMEMORY) {
        replacement.assign(length, '\0');
        src = pcre2_substitute(code.get(), Units(text), text.size(), offset, substitute, data.get(),
                               context.get(), Units(rule.replacement), rule.replacement.size(),
                               reinterpret_cast<PCRE2_UCHAR*>(replacement.data()), &length);
      }
      if (src < 0) {
        effect.error = ErrorMessage(src);
        return false;
      }
      replacement.resize(length);
    } else {
      replacement = rule.replacement;
    }
    out.append(text, copied, start - copied);
    out += replacement;
    copied = end;
    ++effect.matches;
    if (effect.changes.size() < kPreviewChangesPerRule) {
      effect.changes.push_back({start, std::string(text.substr(start, end - start)), replacement});
    }
    options = start == end ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    offset = end;
  }
  out.append(text, copied);
  return true;
}

}  // namespace

bool RuleApplies(const CleanRule& rule, const BookKey& book, RuleTarget what) {
  if ((static_cast<int>(rule.target) & static_cast<int>(what)) == 0) return false;
  return rule.everyBook ||
         std::find(rule.books.begin(), rule.books.end(), book) != rule.books.end();
}

bool CheckRule(const CleanRule& rule, std::string* error) {
  std::string reason;
  if (!Compile(rule, &reason)) {
    if (error != nullptr) *error = reason;
    return false;
  }
  return true;
}

CleanResult CleanText(std::string_view utf8, const std::vector<CleanRule>& rules,
                      const BookKey& book, RuleTarget what, ScriptConversion conversion) {
  std::vector<std::size_t> order(rules.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return rules[a].order < rules[b].order; });

  CleanResult result;
  result.text = std::string(utf8);
  std::string next;
  for (std::size_t index : order) {
    const CleanRule& rule = rules[index];
    if (!rule.enabled || !RuleApplies(rule, book, what)) continue;
    RuleEffect effect;
    effect.ruleIndex = index;
    next.clear();
    if (RunRule(rule, result.text, next, effect)) {
      result.text.swap(next);
    } else {
      // A failed rule changes nothing; what it matched before failing is
      // not shown as done.
      effect.matches = 0;
      effect.changes.clear();
    }
    result.effects.push_back(std::move(effect));
  }
  if (conversion != ScriptConversion::kOff) {
    if (std::optional<std::string> converted =
            ConvertScript(result.text, conversion, &result.conversionError)) {
      result.text = std::move(*converted);
    }
  }
  return result;
}

bool CleaningChangesAnything(const std::vector<CleanRule>& rules, const BookKey& book,
                             RuleTarget what, ScriptConversion conversion) {
  if (conversion != ScriptConversion::kOff) return true;
  return std::any_of(rules.begin(), rules.end(), [&](const CleanRule& rule) {
    return rule.enabled && RuleApplies(rule, book, what);
  });
}
