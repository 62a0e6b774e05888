/*
 * Checks ParseCommandLine against one fixed rule set. The rules include flags, options that take a
 * value, a short alias, options that end the reading, and Qt options whose values are handed on
 * untouched. Each table row compares the error, the options in the order given, the positionals
 * and the arguments handed on. Whenever an error is expected, the rows expect all three lists to
 * be empty. A second test checks the Value and Has lookups.
 */
#include "base/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;
using Strings = std::vector<std::string>;

// The reader's options, and two of Qt's handed on.
const CommandLineRules& Rules() {
  // The first list holds the reader's options; the second holds the single-dash Qt names passed
  // through with their values, either as the next argument or after "=".
  static const CommandLineRules rules{
      {{.name = "--demo"},
       {.name = "--site-url", .takesValue = true},
       {.name = "--notice-url", .takesValue = true},
       {.name = "--help", .shortName = "-h", .endsCommandLine = true},
       {.name = "--version", .endsCommandLine = true}},
      {"-platform", "-style"}};
  return rules;
}

struct Row {
  const char* what;
  Strings args;
  Options options;
  Strings positionals;
  Strings passedThrough;
  // The rows show that the first fault found is the one reported, even when an ending option
  // follows it.
  std::string error;  // empty: well formed
};

TEST(CommandLine, Table) {
  const Row rows[] = {
      {"nothing", {}, {}, {}, {}, ""},
      {"value after =", {"--site-url=http://x:1"}, {{"--site-url", "http://x:1"}}, {}, {}, ""},
      {"value as the next argument",
       {"--site-url", "http://x:1", "--demo"},
       {{"--site-url", "http://x:1"}, {"--demo", ""}},
       {},
       {},
       ""},
      {"split at the first =",
       {"--site-url=http://x/?a=b"},
       {{"--site-url", "http://x/?a=b"}},
       {},
       {},
       ""},
      {"empty value after =", {"--site-url="}, {{"--site-url", ""}}, {}, {}, ""},
      {"the next argument is the value whatever it looks like",
       {"--site-url", "--demo"},
       {{"--site-url", "--demo"}},
       {},
       {},
       ""},
      {"given twice: both, in order",
       {"--site-url=a", "--notice-url", "n", "--site-url", "b"},
       {{"--site-url", "a"}, {"--notice-url", "n"}, {"--site-url", "b"}},
       {},
       {},
       ""},
      {"missing value at the end",
       {"--demo", "--site-url"},
       {},
       {},
       {},
       "--site-url needs a value"},
      {"unknown option", {"--colour", "ranking"}, {}, {}, {}, "unknown option --colour"},
      {"unknown option with a value", {"--colour=red"}, {}, {}, {}, "unknown option --colour"},
      {"unknown single-dash option", {"-x"}, {}, {}, {}, "unknown option -x"},
      {"flag given a value", {"--demo=x"}, {}, {}, {}, "--demo takes no value"},
      {"ending flag given a value", {"--help=1"}, {}, {}, {}, "--help takes no value"},
      {"short name", {"-h"}, {{"--help", ""}}, {}, {}, ""},
      {"an ending option stops the reading",
       {"--demo", "--version", "--colour", "--site-url"},
       {{"--demo", ""}, {"--version", ""}},
       {},
       {},
       ""},
      {"an error before an ending option stands",
       {"--colour", "--help"},
       {},
       {},
       {},
       "unknown option --colour"},
      {"Qt options handed on",
       {"-platform", "offscreen", "--demo", "-style=fusion", "-style", "windows"},
       {{"--demo", ""}},
       {},
       {"-platform", "offscreen", "-style=fusion", "-style", "windows"},
       ""},
      {"Qt option without its value",
       {"--demo", "-platform"},
       {},
       {},
       {},
       "-platform needs a value"},
      {"Qt options are single-dash only",
       {"--platform", "offscreen"},
       {},
       {},
       {},
       "unknown option --platform"},
      {"positionals, - for standard input",
       {"info", "-", "--demo"},
       {{"--demo", ""}},
       {"info", "-"},
       {},
       ""},
      {"an empty argument is positional", {""}, {}, {""}, {}, ""},
      {"everything after -- is positional",
       {"--demo", "--", "--site-url", "-platform", "-", "--"},
       {{"--demo", ""}},
       {"--site-url", "-platform", "-", "--"},
       {},
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const CommandLine line = ParseCommandLine(row.args, Rules());
    EXPECT_EQ(line.error, row.error);
    // ok() is expected to be true exactly when error is empty.
    EXPECT_EQ(line.ok(), row.error.empty());
    EXPECT_EQ(line.options, row.options);
    EXPECT_EQ(line.positionals, row.positionals);
    EXPECT_EQ(line.passedThrough, row.passedThrough);
  }
}

// Value returns the last value given for an option: an empty string for "--notice-url=", and
// nullopt when the option is absent. Has is true for a flag and for an option with an empty value
// alike.
TEST(CommandLine, ValueIsTheLastGiven) {
  const CommandLine line =
      ParseCommandLine({"--site-url=a", "--demo", "--site-url", "b", "--notice-url="}, Rules());
  ASSERT_TRUE(line.ok()) << line.error;
  EXPECT_EQ(line.Value("--site-url"), "b");
  EXPECT_EQ(line.Value("--notice-url"), "");
  EXPECT_EQ(line.Value("--version"), std::nullopt);
  EXPECT_TRUE(line.Has("--demo"));
  EXPECT_TRUE(line.Has("--notice-url"));
  EXPECT_FALSE(line.Has("--help"));
}

}  // namespace
