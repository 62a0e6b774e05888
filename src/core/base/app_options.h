#pragma once

// The command line and environment of the reader.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct AppOptions {
  std::string siteUrl;
  std::string noticeUrl;
  std::string assetUrl;
  bool demo = false;
};

// Reads --site-url, --notice-url, --asset-url and --demo (then the variables
// TAVELIN_SITE_URL, TAVELIN_NOTICE_URL, TAVELIN_ASSET_URL for what the
// command line leaves out, then the built-in defaults of
// base/default_addresses.h); trailing slashes are removed. Qt's own options
// (-platform X, -style X and their kin) are left for QApplication. `args`
// starts with the program name. --help and --version print on `out` and give
// exit code 0 in `exitCode`; a usage error prints one line on `err` and gives
// exit code 2. Both give nullopt.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, int* exitCode,
                                          std::ostream& out, std::ostream& err);

// The same on standard output and standard error.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, int* exitCode);

// A file:// address of the installed reading assets (style sheet, script).
std::string DefaultAssetUrl(const std::string& executableDir);
