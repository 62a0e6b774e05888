// Fuzz target: the replacement rules' file (clean/rules_json.h). The input is
// the file's bytes.
//  - A file is either refused with a reason, or gives rules that each have a
//    pattern and compile (CheckRule).
//  - The rules written back as a file read back as the same rules.
//  - Running them over a short text ends, each rule either working or
//    saying why it failed.

#include <cstdint>
#include <string_view>

#include "clean/rules_json.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  GbkText error;
  const std::optional<std::vector<CleanRule>> rules = RulesFromJson(json, &error);
  if (!rules) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  for (const CleanRule& rule : *rules) {
    FUZZ_CHECK(!rule.pattern.empty());
    FUZZ_CHECK(CheckRule(rule));
  }
  const std::optional<std::vector<CleanRule>> again = RulesFromJson(RulesToJson(*rules));
  FUZZ_CHECK(again.has_value() && *again == *rules);
  const CleanResult result = CleanText("第12章 aaaaaaaaaaaaaaaaaaaaaaaaac 笔趣阁 ab", *rules,
                                       {"sample-site", "10001"}, RuleTarget::kBoth);
  for (const RuleEffect& effect : result.effects) {
    FUZZ_CHECK(effect.error.empty() || effect.matches == 0);
  }
  return 0;
}
