/*
 * Splits the arguments into options under their long names, positional arguments and arguments
 * handed on to another layer, or gives one error line. ParseCommandLine walks the arguments once,
 * front to back, and looks each dash argument up with FindOption and IsPassedThrough. Has and
 * Value then answer from the options kept.
 */
#include "base/command_line.h"

#include <algorithm>

namespace {

const CommandLineOption* FindOption(const CommandLineRules& rules, std::string_view name,
                                    bool shortName) {
  for (const CommandLineOption& option : rules.options) {
    // A short lookup skips options with no short name, so an empty shortName never matches.
    if (shortName ? (!option.shortName.empty() && option.shortName == name) : option.name == name)
      return &option;
  }
  return nullptr;
}

bool IsPassedThrough(const CommandLineRules& rules, std::string_view name) {
  return std::find(rules.passThrough.begin(), rules.passThrough.end(), name) !=
         rules.passThrough.end();
}

}  // namespace

bool CommandLine::Has(std::string_view name) const {
  return std::any_of(options.begin(), options.end(),
                     [&](const auto& option) { return option.first == name; });
}

std::optional<std::string> CommandLine::Value(std::string_view name) const {
  // Searched from the back so that a repeated option gives its last value: "--site-url a
  // --site-url b" gives "b".
  for (auto option = options.rbegin(); option != options.rend(); ++option) {
    if (option->first == name) return option->second;
  }
  return std::nullopt;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args, const CommandLineRules& rules) {
  CommandLine result;
  // An error leaves nothing else in the answer.
  auto fail = [](std::string error) {
    CommandLine failed;
    failed.error = std::move(error);
    return failed;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      result.positionals.insert(result.positionals.end(), args.begin() + i + 1, args.end());
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      result.positionals.push_back(arg);  // also "-", standard input
      continue;
    }

    // The name, and the value when written as name=value.
    const bool isLong = arg[1] == '-';
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    std::optional<std::string> value;
    if (eq != std::string::npos) value = arg.substr(eq + 1);

    const CommandLineOption* option = nullptr;
    // A single-dash argument with "=" is never looked up among the program's own options, so
    // "-h=x" is unknown unless it is passed through.
    if (isLong) {
      option = FindOption(rules, name, false);
    } else if (eq == std::string::npos) {
      option = FindOption(rules, name, true);
    }
    // A passed-through option is copied as given: "-style=fusion" stays one argument, while
    // "-platform" also takes the next argument, whatever it looks like.
    if (option == nullptr && !isLong && IsPassedThrough(rules, name)) {
      result.passedThrough.push_back(arg);
      if (value) continue;
      if (i + 1 >= args.size()) return fail(name + " needs a value");
      result.passedThrough.push_back(args[++i]);
      continue;
    }
    if (option == nullptr) return fail("unknown option " + name);

    if (!option->takesValue) {
      if (value) return fail(name + " takes no value");
      // A flag is kept with an empty value so that Has finds it.
      value.emplace();
    } else if (!value) {
      if (i + 1 >= args.size()) return fail(name + " needs a value");
      value = args[++i];
    }
    // Kept under the long name even when the short one was given, so "-h" is asked for as
    // "--help".
    result.options.emplace_back(std::string(option->name), std::move(*value));
    if (option->endsCommandLine) break;
  }
  return result;
}
