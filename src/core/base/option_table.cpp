/*
 * Turns one table of option entries into three things: the help list, a roff man-page list, and
 * the rules used to parse the command line. The help and roff lists keep only the entries whose
 * command matches the one asked for. RulesOf takes every entry whatever its command, and keeps
 * only the first entry for each name.
 */
#include "base/option_table.h"

#include <algorithm>

namespace {

// "-h, --help", "--site-url URL".
std::string Label(const OptionEntry& entry) {
  std::string label;
  // The short name appears in help only when shortNameInHelp is set; the roff list shows any short
  // name.
  if (!entry.shortName.empty() && entry.shortNameInHelp) label = entry.shortName + ", ";
  label += entry.name;
  if (!entry.argument.empty()) label += " " + entry.argument;
  return label;
}

}  // namespace

std::string HelpOptionList(const std::vector<OptionEntry>& table, std::size_t column,
                           std::string_view command) {
  std::string text;
  for (const OptionEntry& entry : table) {
    if (entry.command != command) continue;
    std::string line = "  " + Label(entry);
    // A label that leaves no blank before the column goes on a line of its own. With a column of
    // 24, a 24-byte line gives 25 > 24, so the description starts on the next line.
    if (line.size() + 1 > column) {
      text += line + "\n";
      line.clear();
    }
    line.resize(column, ' ');
    std::string_view rest = entry.description;
    bool first = true;
    // The `first` flag makes an empty description still give one line. Each "\n" in the
    // description starts a new line padded out to the column.
    while (first || !rest.empty()) {
      const std::size_t end = std::min(rest.find('\n'), rest.size());
      if (!first) line.assign(column, ' ');
      text += line;
      text += rest.substr(0, end);
      text += '\n';
      // The min stops the final piece, which has no newline, from removing past the end of the
      // text.
      rest.remove_prefix(std::min(end + 1, rest.size()));
      first = false;
    }
  }
  return text;
}

std::string RoffText(std::string_view text) {
  std::string roff;
  for (const char c : text) {
    if (c == '\\') {
      roff += "\\e";
    } else if (c == '-') {
      roff += "\\-";
    } else if (c == '\n') {
      roff += ' ';
    } else {
      roff += c;
    }
  }
  // A line starting with "." or "'" would be read as a roff request; the zero-width "\&" in front
  // prevents that.
  if (!roff.empty() && (roff.front() == '.' || roff.front() == '\'')) roff.insert(0, "\\&");
  return roff;
}

std::string RoffOptionList(const std::vector<OptionEntry>& table, std::string_view command) {
  std::string roff;
  for (const OptionEntry& entry : table) {
    if (entry.command != command) continue;
    roff += ".TP\n";
    if (!entry.shortName.empty()) roff += "\\fB" + RoffText(entry.shortName) + "\\fR, ";
    roff += "\\fB" + RoffText(entry.name) + "\\fR";
    if (!entry.argument.empty()) roff += " \\fI" + RoffText(entry.argument) + "\\fR";
    roff += "\n" + RoffText(entry.description) + "\n";
  }
  return roff;
}

CommandLineRules RulesOf(const std::vector<OptionEntry>& table,
                         std::vector<std::string_view> passThrough) {
  CommandLineRules rules;
  for (const OptionEntry& entry : table) {
    // An option listed under several commands becomes a single rule, and the first entry's fields
    // are the ones kept.
    const bool known =
        std::any_of(rules.options.begin(), rules.options.end(),
                    [&](const CommandLineOption& option) { return option.name == entry.name; });
    if (known) continue;
    rules.options.push_back({.name = entry.name,
                             .takesValue = !entry.argument.empty(),
                             .shortName = entry.shortName,
                             .endsCommandLine = entry.endsCommandLine});
  }
  rules.passThrough = std::move(passThrough);
  return rules;
}
