#pragma once

// The command line and environment of the reader.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "base/option_table.h"

struct AppOptions {
  std::string siteUrl;    // "" when no site address was given anywhere
  std::string noticeUrl;  // the site address when none was given
  std::string assetUrl;   // "" when none was given: the installed assets
  // The built-in sample site serves the site and the notice server: --demo
  // was given, or no site address at all.
  bool demo = false;
  // The key that hides and shows the windows: the configuration file's
  // "boss-key = off" turns it off, "boss-key = Shift+Z" (the default) keeps it.
  bool bossKey = true;
  // Readers fetch the next chapter while one is read: "read-ahead = off"
  // turns it off (one request fewer a chapter, each chapter then waits for
  // the site), "read-ahead = on" (the default) keeps it.
  bool readAhead = true;
  // The WebDAV folder that keeps the shelf and the places in the books the
  // same on several computers: the configuration file's "sync-url" and
  // "sync-user", the password from the variable TAVELIN_SYNC_PASSWORD. An
  // empty syncUrl: no sync configured here (the shelf's sync form may still
  // keep one in the library).
  std::string syncUrl;
  std::string syncUser;
  std::string syncPassword;
};

// Reads --site-url, --notice-url, --asset-url and --demo. Each address comes
// from the command line, else the variable TAVELIN_SITE_URL,
// TAVELIN_NOTICE_URL or TAVELIN_ASSET_URL, else the line site-url,
// notice-url or asset-url of the configuration file (base/config_file.h);
// an empty value counts as none. Trailing slashes are removed and the scheme
// is written in lower case. Qt's own options (-platform X, -style X and
// their kin) are left for QApplication. `args` starts with the program name.
//
// --help and --version print on `out` and give exit code 0 in `exitCode`; a
// usage error or a bad address prints one line on `err` and gives exit code
// 2. Both give nullopt. The site and notice addresses must be http or https
// with a host (and a port from 1 to 65535 when there is a colon), the asset
// address may also be file:// with an absolute path; no blank or control
// byte anywhere. An address the reader would not use (one the command line
// overrides) is not looked at. Unknown keys and unreadable lines of the
// configuration file are reported on `err` and left out.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, int* exitCode,
                                          std::ostream& out, std::ostream& err);

// The same on standard output and standard error.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, int* exitCode);

// A file:// address of the installed reading assets (style sheet, script).
std::string DefaultAssetUrl(const std::string& executableDir);

// The reader's options, as --help and the manual page list them and as the
// command line is read.
const std::vector<OptionEntry>& ReaderOptionTable();

// The line under the usage line of --help.
std::string ReaderSummary();

// The paragraph that ends --help: where else the addresses may be set.
std::string ReaderConfigNote();
