#pragma once

// One table of a program's options, from which its --help text, its manual
// page and the rules of its command-line reader are all made, so that the
// three never disagree.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/command_line.h"

struct OptionEntry {
  std::string name = {};      // "--site-url"; a command's name in a table of commands
  std::string argument = {};  // "URL", or "" for a flag
  // Lines as --help wraps them, joined by '\n'; the manual page joins them
  // into one paragraph.
  std::string description = {};
  std::string shortName = {};  // "-h", or ""
  // Whether --help shows the short name beside the name (the manual page
  // always does).
  bool shortNameInHelp = true;
  bool endsCommandLine = false;  // --help, --version
  // The command whose help lists the option ("" for the general options); an
  // option of several commands has an entry for each.
  std::string command = {};
};

// The entries of `table` that belong to `command`, as --help lists them: two
// blanks, the short name, the name and the argument, then the description
// from `column` on (on the next line when the name is too long for that),
// every further line of it indented to `column`.
std::string HelpOptionList(const std::vector<OptionEntry>& table, std::size_t column,
                           std::string_view command = {});

// The same entries as a manual page lists them: a tagged paragraph each, the
// name in bold and the argument in italics.
std::string RoffOptionList(const std::vector<OptionEntry>& table, std::string_view command = {});

// `text` as roff text: backslashes and hyphens escaped, a line that would
// start with a control character guarded, and the help's line breaks joined
// into one paragraph.
std::string RoffText(std::string_view text);

// The rules of the command-line reader for every option of `table` (one
// rule per name, whichever commands it serves); `passThrough` as in
// CommandLineRules. The rules refer to the table's strings, so the table must
// outlive them.
CommandLineRules RulesOf(const std::vector<OptionEntry>& table,
                         std::vector<std::string_view> passThrough = {});
