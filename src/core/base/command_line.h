#pragma once

// The command-line reader shared by tavelin and tavelin-scrape. Each program
// lists the options it knows; the reader splits the arguments into options,
// positional arguments and options that belong to another layer (Qt's own),
// or gives a one-line error text.
//
// What it accepts:
//   --name=value  --name value    an option that takes a value; the value in
//                                 the second form is the next argument,
//                                 whatever it looks like ("--site-url --demo"
//                                 gives the address "--demo")
//   --name                        a flag; "--name=x" is an error
//   -h                            a short name, exactly as listed
//   -platform X  -style=X         an option of another layer, when listed in
//                                 CommandLineRules::passThrough
//   FILE  -                       positional arguments ("-" is one: standard
//                                 input, by the usual convention)
//   --                            every argument after it is positional
// An option listed with `endsCommandLine` (--help, --version) stops the
// reading: the arguments after it are neither read nor checked.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CommandLineOption {
  std::string_view name;            // "--site-url"
  bool takesValue = false;          // false: a flag
  std::string_view shortName = {};  // "-h", or empty
  bool endsCommandLine = false;     // --help, --version
};

struct CommandLineRules {
  std::vector<CommandLineOption> options;
  // Single-dash options of another layer, each with a value, that the
  // program hands on untouched ("-platform offscreen", "-style=fusion").
  std::vector<std::string_view> passThrough;
};

struct CommandLine {
  // The options given, in order, under their long names; a flag's value is
  // empty.
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> positionals;
  // The arguments of passed-through options, as given ("-platform",
  // "offscreen", or "-style=fusion").
  std::vector<std::string> passedThrough;
  // Empty when the arguments are well formed; otherwise one line, e.g.
  // "unknown option --colour" or "--site-url needs a value".
  std::string error;

  bool ok() const { return error.empty(); }
  bool Has(std::string_view name) const;
  // The value given last for `name`, or nullopt when it was not given.
  std::optional<std::string> Value(std::string_view name) const;
};

// Reads `args`, the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const CommandLineRules& rules);
