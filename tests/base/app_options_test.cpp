#include "base/app_options.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kVariables[] = {"TAVELIN_SITE_URL", "TAVELIN_NOTICE_URL",
                                      "TAVELIN_ASSET_URL"};

// Each test starts with the reader's variables unset and puts them back
// afterwards.
class AppOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

  struct Run {
    std::optional<AppOptions> options;
    int exitCode = -1;
    std::string out, err;
  };
  static Run Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "tavelin");
    Run run;
    std::ostringstream out, err;
    run.options = ParseAppOptions(args, &run.exitCode, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(AppOptionsTest, EnvironmentFillsOnlyWhatTheCommandLineLeavesOut) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    std::string site, notice, asset;
    bool demo = false;
  } rows[] = {
      {"defaults", {}, {}, "http://127.0.0.1:18080", "http://127.0.0.1:18080", ""},
      {"the environment alone",
       {},
       {{"TAVELIN_SITE_URL", "http://s:1"},
        {"TAVELIN_NOTICE_URL", "http://n:2"},
        {"TAVELIN_ASSET_URL", "file:///a"}},
       "http://s:1",
       "http://n:2",
       "file:///a"},
      {"the command line wins where it speaks",
       {"--site-url=http://cl:1", "--asset-url", "file:///cl"},
       {{"TAVELIN_SITE_URL", "http://s:1"},
        {"TAVELIN_NOTICE_URL", "http://n:2"},
        {"TAVELIN_ASSET_URL", "file:///a"}},
       "http://cl:1",
       "http://n:2",
       "file:///cl"},
      {"the notice server follows the site given on the command line",
       {"--site-url", "http://cl:1/"},
       {},
       "http://cl:1",
       "http://cl:1",
       ""},
      {"the notice server follows the site from the environment",
       {"--notice-url", "http://cl:3"},
       {{"TAVELIN_SITE_URL", "http://s:1//"}},
       "http://s:1",
       "http://cl:3",
       ""},
      {"an empty value counts as left out",
       {"--site-url="},
       {{"TAVELIN_SITE_URL", "http://s:1"}},
       "http://s:1",
       "http://s:1",
       ""},
      {"trailing slashes removed everywhere",
       {"--notice-url=http://n/", "--demo"},
       {{"TAVELIN_ASSET_URL", "file:///a/"}},
       "http://127.0.0.1:18080",
       "http://n",
       "file:///a",
       true},
      {"Qt's own options are left alone",
       {"-platform", "offscreen", "--site-url", "http://cl:1", "-style=fusion"},
       {},
       "http://cl:1",
       "http://cl:1",
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (const char* name : kVariables) ::unsetenv(name);
    for (const auto& [name, value] : row.environment) ::setenv(name.c_str(), value.c_str(), 1);
    const Run run = Parse(row.args);
    ASSERT_TRUE(run.options.has_value()) << run.err;
    EXPECT_EQ(run.options->siteUrl, row.site);
    EXPECT_EQ(run.options->noticeUrl, row.notice);
    EXPECT_EQ(run.options->assetUrl, row.asset);
    EXPECT_EQ(run.options->demo, row.demo);
    EXPECT_EQ(run.out + run.err, "");
  }
}

TEST_F(AppOptionsTest, HelpVersionAndBadArguments) {
  struct Row {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // "" when nothing is expected; a prefix otherwise
    std::string err;  // the whole of standard error
  } rows[] = {
      {{"--help"}, 0, "Usage: tavelin [--demo]", ""},
      {{"--demo", "-h", "--colour"}, 0, "Usage: tavelin [--demo]", ""},
      {{"--version"}, 0, "tavelin 0.9.3\n", ""},
      {{"--colour"}, 2, "", "tavelin: unknown option --colour (see --help)\n"},
      {{"--site-url"}, 2, "", "tavelin: --site-url needs a value (see --help)\n"},
      {{"--demo=yes"}, 2, "", "tavelin: --demo takes no value (see --help)\n"},
      {{"-platform"}, 2, "", "tavelin: -platform needs a value (see --help)\n"},
      {{"book.html"}, 2, "", "tavelin: bad argument 'book.html' (see --help)\n"},
      {{"-"}, 2, "", "tavelin: bad argument '-' (see --help)\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.front());
    const Run run = Parse(row.args);
    EXPECT_FALSE(run.options.has_value());
    EXPECT_EQ(run.exitCode, row.exitCode);
    EXPECT_EQ(run.out.substr(0, row.out.size()), row.out);
    EXPECT_EQ(run.out.empty(), row.out.empty());
    EXPECT_EQ(run.err, row.err);
  }
  EXPECT_EQ(Parse({"--version"}).out, "tavelin 0.9.3\n");
  EXPECT_NE(Parse({"--help"}).out.find("default http://127.0.0.1:18080,"), std::string::npos);
}

}  // namespace
