#include "base/app_options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string_view>

#include "base/command_line.h"
#include "base/config_file.h"
#include "base/option_table.h"
#include "base/version.h"

namespace {

// The column where --help starts each option's description.
constexpr std::size_t kHelpColumn = 21;

std::string Usage() {
  return "Usage: tavelin [--demo] [--site-url URL] [--notice-url URL] [--asset-url URL]\n"
         "\n" +
         ReaderSummary() + "\n\n" + HelpOptionList(ReaderOptionTable(), kHelpColumn) + "\n" +
         ReaderConfigNote();
}

const CommandLineRules& ReaderRules() {
  // Qt's own options, read by QApplication from the same arguments.
  static const CommandLineRules rules =
      RulesOf(ReaderOptionTable(),
              {"-platform", "-platformpluginpath", "-platformtheme", "-style", "-stylesheet"});
  return rules;
}

std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string WithoutTrailingSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// One of the three addresses: how the command line, the environment and the
// configuration file name it, and what it may be.
struct Address {
  std::string_view option;  // "--site-url"
  const char* variable;     // "TAVELIN_SITE_URL"
  std::string_view key;     // "site-url" in the configuration file
  bool fileScheme;          // file:// allowed besides http and https
  std::string value;        // the first one given, "" when none
  std::string origin;       // where it was given, for a complaint
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What is wrong with the host and port part of an http or https address, or
// "" when nothing is: a host name or IPv4 address (letters, digits, ".", "-",
// "_") or an IPv6 address in brackets, then ":" and a port from 1 to 65535
// when there is a colon.
std::string HostAndPortFault(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  bool hasPort = false;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return "no ']' after the IPv6 address";
    if (close == 1) return "an empty IPv6 address";
    for (const char c : authority.substr(1, close - 1)) {
      if (!IsDigit(c) && !IsAsciiLetter(c) && c != ':' && c != '.' && c != '%')
        return std::string("'") + c + "' in the IPv6 address";
    }
    host = {};
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return "something other than a port after the IPv6 address";
      hasPort = true;
      port = rest.substr(1);
    }
  } else {
    const std::size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
      hasPort = true;
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
    if (host.empty()) return "no host";
    for (const char c : host) {
      if (!IsDigit(c) && !IsAsciiLetter(c) && c != '.' && c != '-' && c != '_')
        return std::string("'") + c + "' in the host name";
    }
  }
  if (!hasPort) return "";
  if (port.empty()) return "no port after ':'";
  for (const char c : port) {
    if (!IsDigit(c)) return "port '" + std::string(port) + "' is not a number";
  }
  std::string_view digits = port;
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  int number = 0;
  if (digits.size() <= 5)
    for (const char c : digits) number = number * 10 + (c - '0');
  if (digits.size() > 5 || number < 1 || number > 65535)
    return "port " + std::string(digits) + " is outside 1–65535";
  return "";
}

// What is wrong with `url` as an address the reader can use, or "" when
// nothing is: "http://" or "https://" (any letter case) with a host, or,
// when `fileScheme`, "file://" with an absolute path; never a blank or a
// control byte anywhere. The scheme is written in lower case when nothing is
// wrong.
std::string AddressFault(std::string& url, bool fileScheme) {
  for (const char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return "a blank or a control character";
  }
  const std::size_t colon = url.find("://");
  if (colon == std::string::npos) return "it does not start with a scheme such as http://";
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::string_view rest = std::string_view(url).substr(colon + 3);
  std::string fault;
  if (scheme == "http" || scheme == "https") {
    fault = HostAndPortFault(rest.substr(0, rest.find_first_of("/?#")));
  } else if (scheme == "file" && fileScheme) {
    if (rest.size() <= 1 || rest.front() != '/') fault = "a file address needs an absolute path";
  } else {
    fault = "the scheme '" + scheme + "' is not " +
            (fileScheme ? "file, http or https" : "http or https");
  }
  if (fault.empty()) url.replace(0, colon, scheme);
  return fault;
}

// A value as it may be shown in a one-line complaint.
std::string Shown(std::string_view value) {
  std::string shown(value.substr(0, 200));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return value.size() > 200 ? shown + "..." : shown;
}

}  // namespace

const std::vector<OptionEntry>& ReaderOptionTable() {
  static const std::vector<OptionEntry> table{
      {.name = "--demo",
       .description = "start the built-in sample site on a free loopback port and\n"
                      "use it for every address"},
      {.name = "--site-url",
       .argument = "URL",
       .description = "the novel site, http or https (or TAVELIN_SITE_URL; with no\n"
                      "site address at all, the built-in sample site as --demo)"},
      {.name = "--notice-url",
       .argument = "URL",
       .description = "the notice server, http or https (default: the site address,\n"
                      "or TAVELIN_NOTICE_URL)"},
      {.name = "--asset-url",
       .argument = "URL",
       .description = "where reading pages find their style sheet and script, file,\n"
                      "http or https (default: the installed assets, or\n"
                      "TAVELIN_ASSET_URL)"},
      {.name = "--help",
       .description = "show this text",
       .shortName = "-h",
       .shortNameInHelp = false,
       .endsCommandLine = true},
      {.name = "--version", .description = "show the version", .endsCommandLine = true}};
  return table;
}

std::string ReaderSummary() {
  return "A desktop reader for one web-novel site.";
}

std::string ReaderConfigNote() {
  return "The addresses may also be set in $XDG_CONFIG_HOME/tavelin/tavelin.conf\n"
         "(else ~/.config/tavelin/tavelin.conf) as lines \"site-url = URL\",\n"
         "\"notice-url = URL\" and \"asset-url = URL\"; the command line comes first,\n"
         "then the environment, then that file.\n"
         "Sync through a WebDAV folder may be set there too, as lines\n"
         "\"sync-url = URL\" and \"sync-user = NAME\", with the password in the\n"
         "environment variable TAVELIN_SYNC_PASSWORD.\n";
}

std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, int* exitCode,
                                          std::ostream& out, std::ostream& err) {
  const std::vector<std::string> afterProgram(args.empty() ? args.end() : args.begin() + 1,
                                              args.end());
  const CommandLine line = ParseCommandLine(afterProgram, ReaderRules());
  if (line.ok() && line.Has("--help")) {
    out << Usage() << std::flush;
    *exitCode = 0;
    return std::nullopt;
  }
  if (line.ok() && line.Has("--version")) {
    out << "tavelin " << kProgramVersion << std::endl;
    *exitCode = 0;
    return std::nullopt;
  }
  if (!line.ok() || !line.positionals.empty()) {
    const std::string reason =
        line.ok() ? "bad argument '" + line.positionals.front() + "'" : line.error;
    err << "tavelin: " << reason << " (see --help)" << std::endl;
    *exitCode = 2;
    return std::nullopt;
  }

  Address site{"--site-url", "TAVELIN_SITE_URL", "site-url", false, {}, {}};
  Address notice{"--notice-url", "TAVELIN_NOTICE_URL", "notice-url", false, {}, {}};
  Address asset{"--asset-url", "TAVELIN_ASSET_URL", "asset-url", true, {}, {}};
  Address* const addresses[] = {&site, &notice, &asset};

  // What the configuration file says; of a key given twice, the last line
  // counts, as with an option given twice. What it says wrong is told once,
  // in line order, each as "tavelin: FILE:LINE: what".
  const ConfigFile file = ReadConfigFile();
  std::vector<ConfigComplaint> complaints = file.text.complaints;
  std::map<std::string_view, const ConfigEntry*> fromFile;
  for (const ConfigEntry& entry : file.text.entries) {
    bool known = false;
    for (const Address* address : addresses) known = known || entry.key == address->key;
    known = known || entry.key == "boss-key" || entry.key == "read-ahead" ||
            entry.key == "sync-url" || entry.key == "sync-user";
    if (known) {
      fromFile[entry.key] = &entry;
    } else {
      complaints.push_back({entry.line, "unknown key '" + Shown(entry.key) + "' left out"});
    }
  }
  AppOptions options;
  if (fromFile.contains("boss-key")) {
    const ConfigEntry& entry = *fromFile["boss-key"];
    std::string value = entry.value;
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (value == "off") {
      options.bossKey = false;
    } else if (value != "shift+z") {
      // A key the reader cannot take is said, and the usual key kept.
      complaints.push_back({entry.line, "boss-key '" + Shown(entry.value) +
                                            "' is neither Shift+Z nor off; Shift+Z is used"});
    }
  }
  if (fromFile.contains("read-ahead")) {
    const ConfigEntry& entry = *fromFile["read-ahead"];
    std::string value = entry.value;
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (value == "off") {
      options.readAhead = false;
    } else if (value != "on") {
      complaints.push_back({entry.line, "read-ahead '" + Shown(entry.value) +
                                            "' is neither on nor off; on is used"});
    }
  }
  if (fromFile.contains("sync-user")) options.syncUser = fromFile["sync-user"]->value;
  if (fromFile.contains("sync-url")) {
    // A sync address the reader cannot use is said, and sync left off: the
    // reader itself works without it.
    const ConfigEntry& entry = *fromFile["sync-url"];
    std::string checked = entry.value;
    const std::string fault = checked.empty() ? "" : AddressFault(checked, false);
    if (fault.empty()) {
      options.syncUrl = checked;
    } else {
      complaints.push_back({entry.line, "sync-url '" + Shown(entry.value) +
                                            "' is not an http or https address: " + Shown(fault) +
                                            "; sync is off"});
    }
  }
  options.syncPassword = FromEnvironment("TAVELIN_SYNC_PASSWORD");
  std::stable_sort(
      complaints.begin(), complaints.end(),
      [](const ConfigComplaint& a, const ConfigComplaint& b) { return a.line < b.line; });
  for (const ConfigComplaint& complaint : complaints) {
    err << "tavelin: " << file.path;
    if (complaint.line > 0) err << ":" << complaint.line;
    err << ": " << complaint.text << std::endl;
  }

  // The command line first, then the environment, then the file; an empty
  // value counts as left out.
  for (Address* address : addresses) {
    address->value = line.Value(address->option).value_or("");
    address->origin = address->option;
    if (address->value.empty()) {
      address->value = FromEnvironment(address->variable);
      address->origin = address->variable;
    }
    if (address->value.empty() && fromFile.contains(address->key)) {
      const ConfigEntry& entry = *fromFile[address->key];
      address->value = entry.value;
      address->origin = file.path + ":" + std::to_string(entry.line) + ": " + entry.key;
    }
  }

  // A bad address ends the program before any window opens: the reader
  // would only show failed loads and never say why.
  for (Address* address : addresses) {
    const std::string given = address->value;
    if (given.empty()) continue;
    // Checked with its trailing slashes ("http://" has no host), kept
    // without them.
    std::string checked = given;
    const std::string fault = AddressFault(checked, address->fileScheme);
    if (fault.empty()) {
      address->value = WithoutTrailingSlash(checked);
      continue;
    }
    err << "tavelin: " << address->origin << ": '" << Shown(given) << "' is not "
        << (address->fileScheme ? "a file, http or https address" : "an http or https address")
        << ": " << Shown(fault) << " (see --help)" << std::endl;
    *exitCode = 2;
    return std::nullopt;
  }

  // With no site address anywhere, the built-in sample site: a first run
  // opens a reader that works.
  options.demo = line.Has("--demo") || site.value.empty();
  options.siteUrl = site.value;
  options.noticeUrl = notice.value.empty() ? site.value : notice.value;
  options.assetUrl = asset.value;
  return options;
}

std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, int* exitCode) {
  return ParseAppOptions(args, exitCode, std::cout, std::cerr);
}

std::string DefaultAssetUrl(const std::string& executableDir) {
  namespace fs = std::filesystem;
  // Built tree: <build>/assets; installed: <prefix>/share/tavelin/assets.
  for (const fs::path& candidate :
       {fs::path(executableDir) / "assets",
        fs::path(executableDir) / ".." / "share" / "tavelin" / "assets"}) {
    std::error_code error;
    if (fs::is_directory(candidate, error)) {
      return "file://" + fs::weakly_canonical(candidate, error).string();
    }
  }
  return "file://" + (fs::path(executableDir) / "assets").string();
}
