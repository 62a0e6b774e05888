/*
 * Tests the option table that drives both --help and the manual page. HelpOptionList lays out one
 * command's entries in two columns, and RoffOptionList writes them as roff .TP paragraphs escaped
 * through RoffText. RulesOf turns the table into rules for ParseCommandLine. The last test ties
 * the reader's own ReaderOptionTable to the --help text that ParseAppOptions prints.
 */
#include "base/option_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/app_options.h"

namespace {

// A small table with every shape of entry: a flag, an option with a value
// and a wrapped description, a name too long for the column, a short name
// shown and one kept out of --help, and an entry of another command that
// repeats a name.
const std::vector<OptionEntry>& Table() {
  // Two entries share --site-url under different commands, so each listing and the parsing rules
  // must keep them apart.
  static const std::vector<OptionEntry> table{
      {.name = "--demo", .description = "start the sample site"},
      {.name = "--site-url", .argument = "URL", .description = "the site\n(default: none)"},
      {.name = "--a-very-long-option-name", .argument = "VALUE", .description = "long"},
      {.name = "--help",
       .description = "show this text",
       .shortName = "-h",
       .endsCommandLine = true},
      {.name = "--version",
       .description = "show the version",
       .shortName = "-V",
       .shortNameInHelp = false,
       .endsCommandLine = true},
      {.name = "--site-url",
       .argument = "URL",
       .description = "another site",
       .command = "download"},
      {.name = "--pause", .argument = "MS", .description = "a pause", .command = "download"}};
  return table;
}

// At column 14, "  --site-url URL" already runs to byte 16, so its description starts its own line
// indented to the column; at column 20 it fits. "  -h, --help" ends at 12 and still fits at 14
// with two spaces, and --version shows without -V.
TEST(OptionTable, HelpListsTheEntriesOfOneCommand) {
  struct Row {
    const char* command;
    std::size_t column;
    std::string expected;
  };
  const Row rows[] = {
      {"", 14,
       "  --demo      start the sample site\n"
       "  --site-url URL\n"
       "              the site\n"
       "              (default: none)\n"
       "  --a-very-long-option-name VALUE\n"
       "              long\n"
       "  -h, --help  show this text\n"
       "  --version   show the version\n"},
      {"", 20,
       "  --demo            start the sample site\n"
       "  --site-url URL    the site\n"
       "                    (default: none)\n"
       "  --a-very-long-option-name VALUE\n"
       "                    long\n"
       "  -h, --help        show this text\n"
       "  --version         show the version\n"},
      {"download", 14,
       "  --site-url URL\n"
       "              another site\n"
       "  --pause MS  a pause\n"},
      {"find", 20, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(HelpOptionList(Table(), row.column, row.command), row.expected)
        << "command '" << row.command << "', column " << row.column;
  }
}

// Each entry becomes a .TP paragraph: the name in bold with hyphens escaped, the argument in
// italics, and the description with newlines turned to spaces.
TEST(OptionTable, ManualPageListsEveryNameArgumentAndDescription) {
  EXPECT_EQ(RoffOptionList(Table(), "download"),
            ".TP\n\\fB\\-\\-site\\-url\\fR \\fIURL\\fR\nanother site\n"
            ".TP\n\\fB\\-\\-pause\\fR \\fIMS\\fR\na pause\n");
  const std::string general = RoffOptionList(Table());
  // The short name kept out of --help is still in the manual page.
  EXPECT_NE(general.find("\\fB\\-V\\fR, \\fB\\-\\-version\\fR\nshow the version\n"),
            std::string::npos)
      << general;
  EXPECT_NE(general.find("\\fB\\-\\-site\\-url\\fR \\fIURL\\fR\nthe site (default: none)\n"),
            std::string::npos)
      << general;
}

// RoffText escapes hyphens and backslashes, joins lines with a space, and puts \& before a leading
// dot or apostrophe, which roff would otherwise read as a request.
TEST(OptionTable, RoffTextEscapes) {
  struct Row {
    const char* text;
    const char* roff;
  };
  const Row rows[] = {
      {"plain words", "plain words"},
      {"--site-url", "\\-\\-site\\-url"},
      {"a\\b", "a\\eb"},
      {"two\nlines", "two lines"},
      {".starts with a dot", "\\&.starts with a dot"},
      {"'starts with a quote", "\\&'starts with a quote"},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(RoffText(row.text), row.roff) << row.text;
}

TEST(OptionTable, RulesKnowEachNameOnce) {
  // The list after the table names options passed through untouched; a repeated name appears only
  // once, in order of first use.
  const CommandLineRules rules = RulesOf(Table(), {"-platform"});
  std::vector<std::string> names;
  for (const CommandLineOption& option : rules.options) names.emplace_back(option.name);
  EXPECT_EQ(names, (std::vector<std::string>{"--demo", "--site-url", "--a-very-long-option-name",
                                             "--help", "--version", "--pause"}));
  const CommandLine line =
      ParseCommandLine({"--site-url", "http://x", "--pause=5", "-V", "ignored"}, rules);
  ASSERT_TRUE(line.ok()) << line.error;
  EXPECT_EQ(line.Value("--site-url"), "http://x");
  EXPECT_EQ(line.Value("--pause"), "5");
  EXPECT_TRUE(line.Has("--version"));
  // -V stands for --version, which ends the command line, so "ignored" never becomes a positional.
  EXPECT_TRUE(line.positionals.empty()) << "--version ends the command line";
  EXPECT_EQ(ParseCommandLine({"--demo=yes"}, rules).error, "--demo takes no value");
  EXPECT_EQ(ParseCommandLine({"-platform", "offscreen"}, rules).passedThrough,
            (std::vector<std::string>{"-platform", "offscreen"}));
}

// Every option the reader reads is in its --help text.
TEST(OptionTable, ReaderHelpListsEveryOption) {
  int exitCode = -1;
  std::ostringstream out, err;
  // The first argument is the program name; --help writes its text to out and sets the exit code
  // to 0.
  ParseAppOptions({"tavelin", "--help"}, &exitCode, out, err);
  ASSERT_EQ(exitCode, 0);
  ASSERT_FALSE(ReaderOptionTable().empty());
  for (const OptionEntry& entry : ReaderOptionTable()) {
    const std::string label =
        entry.argument.empty() ? entry.name : entry.name + " " + entry.argument;
    // The label must follow the two-space indent and be followed by a space, so a prefix of a
    // longer name does not count.
    EXPECT_NE(out.str().find("  " + label + " "), std::string::npos) << label;
  }
}

}  // namespace
