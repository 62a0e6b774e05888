#include "base/app_options.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "base/command_line.h"
#include "base/default_addresses.h"
#include "base/version.h"

namespace {

std::string Usage() {
  return "Usage: tavelin [--demo] [--site-url URL] [--notice-url URL] [--asset-url URL]\n"
         "\n"
         "A desktop reader for one web-novel site.\n"
         "\n"
         "  --demo             start the built-in sample site on a free loopback port and\n"
         "                     use it for every address\n"
         "  --site-url URL     the novel site (default " +
         std::string(kDefaultSiteUrl) +
         ",\n"
         "                     or TAVELIN_SITE_URL)\n"
         "  --notice-url URL   the notice server (default: the site address,\n"
         "                     or TAVELIN_NOTICE_URL)\n"
         "  --asset-url URL    where reading pages find their style sheet and script\n"
         "                     (default: the installed assets, or TAVELIN_ASSET_URL)\n"
         "  --help             show this text\n"
         "  --version          show the version\n";
}

const CommandLineRules& ReaderRules() {
  static const CommandLineRules rules{
      {{.name = "--demo"},
       {.name = "--site-url", .takesValue = true},
       {.name = "--notice-url", .takesValue = true},
       {.name = "--asset-url", .takesValue = true},
       {.name = "--help", .shortName = "-h", .endsCommandLine = true},
       {.name = "--version", .endsCommandLine = true}},
      // Qt's own options, read by QApplication from the same arguments.
      {"-platform", "-platformpluginpath", "-platformtheme", "-style", "-stylesheet"}};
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

}  // namespace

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

  AppOptions options;
  options.demo = line.Has("--demo");
  options.siteUrl = line.Value("--site-url").value_or("");
  options.noticeUrl = line.Value("--notice-url").value_or("");
  options.assetUrl = line.Value("--asset-url").value_or("");
  if (options.siteUrl.empty()) options.siteUrl = FromEnvironment("TAVELIN_SITE_URL");
  if (options.noticeUrl.empty()) options.noticeUrl = FromEnvironment("TAVELIN_NOTICE_URL");
  if (options.assetUrl.empty()) options.assetUrl = FromEnvironment("TAVELIN_ASSET_URL");
  if (options.siteUrl.empty()) options.siteUrl = kDefaultSiteUrl;
  if (options.noticeUrl.empty()) options.noticeUrl = options.siteUrl;
  options.siteUrl = WithoutTrailingSlash(options.siteUrl);
  options.noticeUrl = WithoutTrailingSlash(options.noticeUrl);
  options.assetUrl = WithoutTrailingSlash(options.assetUrl);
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
