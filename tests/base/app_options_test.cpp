/*
 * Checks ParseAppOptions, which merges command-line options, the reader's environment variables
 * and a configuration file into one AppOptions, or else returns no options with an exit code and a
 * message. A shared fixture clears the reader's variables around each test, and its Parse helper
 * runs the parser with captured output and error streams. Most tests are tables. Each row unsets
 * the variables and removes the configuration folder before parsing, so no row inherits another's
 * state. Expectations cover the order of the sources, address checking, the demo fallback, and the
 * file's switch and sync lines.
 */
#include "base/app_options.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/private_home.h"

namespace {

// Every variable the reader consults. The fixture saves and clears them, and each table row unsets
// them again, so neither the developer's shell nor an earlier row can change a result.
constexpr const char* kReaderVariables[] = {"TAVELIN_SITE_URL", "TAVELIN_NOTICE_URL",
                                            "TAVELIN_ASSET_URL", "TAVELIN_SYNC_PASSWORD"};

// Each test runs in a private home (no configuration file unless the test
// writes one) with the reader's variables unset, and puts them back
// afterwards.
class AppOptionsTest : public PrivateHomeTest {
 protected:
  // The base SetUp runs first; saving and clearing the variables comes after it, and TearDown
  // undoes the two in the opposite order.
  void SetUp() override {
    PrivateHomeTest::SetUp();
    for (const char* name : kReaderVariables) {
      const char* value = std::getenv(name);
      // Unset is kept as nullopt rather than an empty string, because the tests treat an empty
      // variable as a value of its own: it leaves the file its say.
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
      ::unsetenv(name);
    }
  }
  // Puts each saved variable back before the base teardown, mirroring SetUp in reverse.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      // The overwrite flag 1 replaces whatever value a test set during its run.
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    PrivateHomeTest::TearDown();
  }

  // The path where the tests write the configuration file. Removing root_ + "/config" deletes it
  // between rows.
  std::string ConfigPath() const { return root_ + "/config/tavelin/tavelin.conf"; }

  // The result of one parse. options is empty when the parser ends the program, and exitCode then
  // holds the status; -1 is only what remains if the parser never writes it.
  struct Run {
    std::optional<AppOptions> options;
    int exitCode = -1;
    std::string out, err;
  };
  // args is taken by value so a program name can be put in front, as argv[0] would be. Local
  // string streams catch both outputs, so nothing reaches the test's console and each Run holds
  // only its own text.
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
  // Name of each reader variable mapped to its value before the test, nullopt when it was unset.
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(AppOptionsTest, EnvironmentFillsOnlyWhatTheCommandLineLeavesOut) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    std::string site, notice, asset;
    // demo defaults to false, so rows expecting a site can leave it off; a row sets it only when
    // no site results or --demo is given.
    bool demo = false;
  } rows[] = {
      {"no site address anywhere: the built-in sample site", {}, {}, "", "", "", true},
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
       "",
       "http://n",
       "file:///a",
       true},
      {"--demo beside a site address",
       {"--demo", "--site-url", "http://cl:1"},
       {},
       "http://cl:1",
       "http://cl:1",
       "",
       true},
      {"a notice server alone is no site",
       {},
       {{"TAVELIN_NOTICE_URL", "http://n:2"}},
       "",
       "http://n:2",
       "",
       true},
      {"the scheme in lower case",
       {"--site-url", "HTTPS://S.example:443/"},
       {},
       "https://S.example:443",
       "https://S.example:443",
       ""},
      {"Qt's own options are left alone",
       {"-platform", "offscreen", "--site-url", "http://cl:1", "-style=fusion"},
       {},
       "http://cl:1",
       "http://cl:1",
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Clears every reader variable before applying the row's own, so a variable from the previous
    // row cannot leak into this one.
    for (const char* name : kReaderVariables) ::unsetenv(name);
    for (const auto& [name, value] : row.environment) ::setenv(name.c_str(), value.c_str(), 1);
    const Run run = Parse(row.args);
    ASSERT_TRUE(run.options.has_value()) << run.err;
    EXPECT_EQ(run.options->siteUrl, row.site);
    EXPECT_EQ(run.options->noticeUrl, row.notice);
    EXPECT_EQ(run.options->assetUrl, row.asset);
    EXPECT_EQ(run.options->demo, row.demo);
    // A successful parse writes nothing to either stream.
    EXPECT_EQ(run.out + run.err, "");
  }
}

// --help and --version end the run with status 0 and print to standard output only. Every
// malformed argument ends it with status 2 and one line on standard error, ending in "(see
// --help)". In the second row, -h stops the reading, so the unknown --colour after it is never
// looked at. A lone "-" or a plain word is rejected as a bad argument.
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
    // Prefix check plus an emptiness check: substr(0, 0) alone would accept any output for a row
    // expecting none.
    EXPECT_EQ(run.out.substr(0, row.out.size()), row.out);
    EXPECT_EQ(run.out.empty(), row.out.empty());
    EXPECT_EQ(run.err, row.err);
  }
  EXPECT_EQ(Parse({"--version"}).out, "tavelin 0.9.3\n");
  const std::string help = Parse({"--help"}).out;
  // The help text must not name a fixed address, and must mention both the demo fallback and the
  // file's home-relative path.
  EXPECT_EQ(help.find("127.0.0.1"), std::string::npos) << "no built-in site address";
  EXPECT_NE(help.find("the built-in sample site as --demo"), std::string::npos);
  EXPECT_NE(help.find("~/.config/tavelin/tavelin.conf"), std::string::npos);
}

TEST_F(AppOptionsTest, AFreshHomeGetsTheSampleSite) {
  // No option, no variable, no configuration file: the first run of an
  // installed reader (its desktop entry runs "tavelin").
  const Run run = Parse({});
  ASSERT_TRUE(run.options.has_value()) << run.err;
  EXPECT_TRUE(run.options->demo);
  EXPECT_EQ(run.options->siteUrl, "");
  EXPECT_EQ(run.options->assetUrl, "");
  EXPECT_EQ(run.out + run.err, "");
  // Parsing reads the configuration location but never creates it.
  EXPECT_FALSE(std::filesystem::exists(root_ + "/config")) << "nothing written";
}

// Each of site, notice and asset is chosen on its own, from the first of option, variable and file
// that gives a non-empty value. The notice address follows the site only when no source names one:
// in the fourth row the file's notice beats the command line's site. A value overridden by a
// higher source is not checked at all, as the last row shows with a bad variable and a bad file
// line. File lines tolerate comments, CR LF, surrounding blanks and a byte-order mark, and the
// last line for a key wins.
TEST_F(AppOptionsTest, OptionThenEnvironmentThenFile) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    std::string file;  // the configuration file; "" writes none
    std::string site, notice, asset;
    // false unless the row ends with no site, as with an empty site-url line in the file.
    bool demo = false;
  } rows[] = {
      {"the file alone",
       {},
       {},
       "site-url = http://f:1\nnotice-url = http://f:2/\nasset-url = file:///f\n",
       "http://f:1",
       "http://f:2",
       "file:///f"},
      {"the environment before the file",
       {},
       {{"TAVELIN_SITE_URL", "http://e:1"}, {"TAVELIN_ASSET_URL", "http://e:3"}},
       "site-url = http://f:1\nnotice-url = http://f:2\nasset-url = file:///f\n",
       "http://e:1",
       "http://f:2",
       "http://e:3"},
      {"the command line before both",
       {"--site-url", "http://o:1", "--notice-url=http://o:2"},
       {{"TAVELIN_SITE_URL", "http://e:1"}, {"TAVELIN_NOTICE_URL", "http://e:2"}},
       "site-url = http://f:1\nnotice-url = http://f:2\nasset-url = file:///f\n",
       "http://o:1",
       "http://o:2",
       "file:///f"},
      {"the notice server of the file before the site of the command line",
       {"--site-url", "http://o:1"},
       {},
       "notice-url = http://f:2\n",
       "http://o:1",
       "http://f:2",
       ""},
      {"the notice server follows the site of the file",
       {},
       {},
       "site-url=http://f:1",
       "http://f:1",
       "http://f:1",
       ""},
      {"an empty option or variable leaves the file its say",
       {"--site-url="},
       {{"TAVELIN_SITE_URL", ""}},
       "site-url = http://f:1\n",
       "http://f:1",
       "http://f:1",
       ""},
      {"comments, blank lines, CR LF, blanks and a byte-order mark",
       {},
       {},
       "\xEF\xBB\xBF# my reader\r\n\r\n   # site-url = http://commented:1\r\n"
       "\t site-url \t=\t http://f:1/ \r\n",
       "http://f:1",
       "http://f:1",
       ""},
      {"the last line of a key counts",
       {},
       {},
       "site-url = http://first:1\nsite-url = http://last:1\n",
       "http://last:1",
       "http://last:1",
       ""},
      {"an empty value in the file is no site",
       {},
       {},
       "site-url =\nnotice-url = http://f:2\n",
       "",
       "http://f:2",
       "",
       true},
      {"a bad address the command line overrides is not looked at",
       {"--site-url", "http://o:1"},
       {{"TAVELIN_SITE_URL", "notaurl"}},
       "site-url = ftp://f/\n",
       "http://o:1",
       "http://o:1",
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (const char* name : kReaderVariables) ::unsetenv(name);
    for (const auto& [name, value] : row.environment) ::setenv(name.c_str(), value.c_str(), 1);
    // Removes the whole configuration folder so a row without a file sees none from an earlier
    // row.
    std::filesystem::remove_all(root_ + "/config");
    if (!row.file.empty()) WriteFile(ConfigPath(), row.file);
    const Run run = Parse(row.args);
    ASSERT_TRUE(run.options.has_value()) << run.err;
    EXPECT_EQ(run.options->siteUrl, row.site);
    EXPECT_EQ(run.options->noticeUrl, row.notice);
    EXPECT_EQ(run.options->assetUrl, row.asset);
    EXPECT_EQ(run.options->demo, row.demo);
    EXPECT_EQ(run.out + run.err, "");
  }
}

// With XDG_CONFIG_HOME unset, or set to a relative path, the file is still found at
// home_/.config/tavelin/tavelin.conf. The second case shows that a relative value does not take
// the place of the home-based folder.
TEST_F(AppOptionsTest, TheFileIsFoundUnderHomeWithoutXdgConfigHome) {
  for (const char* xdg : {"", "relative/config"}) {
    SCOPED_TRACE(xdg);
    if (*xdg) {
      Set("XDG_CONFIG_HOME", xdg);
    } else {
      Unset("XDG_CONFIG_HOME");
    }
    // The same path is written in both rounds, so each round reads a fresh copy.
    WriteFile(home_ + "/.config/tavelin/tavelin.conf", "site-url = http://home:1\n");
    const Run run = Parse({});
    ASSERT_TRUE(run.options.has_value()) << run.err;
    EXPECT_EQ(run.options->siteUrl, "http://home:1");
    // A site taken from the file turns the demo fallback off.
    EXPECT_FALSE(run.options->demo);
  }
}

// Faulty file lines do not end the program. Each one is reported on its own line, with the file
// path and a 1-based line number, in the order the lines appear, and the other lines still apply.
// Keys are matched case-sensitively, so "Notice-URL" is an unknown key. A bad boss-key value is
// reported, and its default is used.
TEST_F(AppOptionsTest, UnknownKeysAndBadLinesAreReportedAndLeftOutInLineOrder) {
  WriteFile(ConfigPath(),
            "site = http://typo:1\n"
            "boss-key = Ctrl+Q\n"
            "site-url = http://f:1\n"
            "just some words\n"
            "= http://nokey\n"
            "Notice-URL = http://case:2\n");
  const Run run = Parse({});
  ASSERT_TRUE(run.options.has_value()) << run.err;
  EXPECT_EQ(run.options->siteUrl, "http://f:1");
  // Equal to the site because the "Notice-URL" line was left out, so the notice address falls
  // back.
  EXPECT_EQ(run.options->noticeUrl, "http://f:1");
  const std::string file = ConfigPath();
  // One format, "FILE:LINE: what", whatever found the fault.
  EXPECT_EQ(run.err, "tavelin: " + file + ":1: unknown key 'site' left out\n" + "tavelin: " + file +
                         ":2: boss-key 'Ctrl+Q' is neither Shift+Z nor off; Shift+Z is used\n" +
                         "tavelin: " + file + ":4: no '=' in 'just some words'\n" +
                         "tavelin: " + file + ":5: no key in '= http://nokey'\n" +
                         "tavelin: " + file + ":6: unknown key 'Notice-URL' left out\n");
  EXPECT_EQ(run.out, "");
}

TEST_F(AppOptionsTest, AnUnreadableFileIsReportedAndTheRestGoesOn) {
  // A folder at the file's path makes the file unreadable without making it missing.
  std::filesystem::create_directories(ConfigPath());  // a folder in its place
  Set("TAVELIN_SITE_URL", "http://e:1");
  const Run run = Parse({});
  ASSERT_TRUE(run.options.has_value()) << run.err;
  EXPECT_EQ(run.options->siteUrl, "http://e:1");
  // The message carries no line number because no line was read; the variable still supplies the
  // site.
  EXPECT_EQ(run.err, "tavelin: " + ConfigPath() + ": cannot read it: not a regular file\n");
}

// A bad address from any source is fatal. The parse gives no options, exit status 2, nothing on
// standard output, and exactly one line on standard error. That line names the source: the option,
// the variable, or FILE:LINE: key. Site and notice addresses must be http or https; the asset
// address may also be a file address with an absolute path. A port must be a decimal number in
// 1–65535, and leading zeros are read as part of the number, so "00080000" is reported as 80000. A
// control character appears as '?' in the echoed address. A --demo beside a bad file line does not
// save the run.
TEST_F(AppOptionsTest, ABadAddressEndsTheProgramWithOneLine) {
  struct Row {
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    std::string file;
    std::string err;  // the whole of standard error; "<conf>" is the file's path
  } rows[] = {
      {{"--site-url", "notaurl"},
       {},
       "",
       "tavelin: --site-url: 'notaurl' is not an http or https address: it does not start with a "
       "scheme such as http:// (see --help)\n"},
      {{"--site-url=ftp://s.example"},
       {},
       "",
       "tavelin: --site-url: 'ftp://s.example' is not an http or https address: the scheme 'ftp' "
       "is not http or https (see --help)\n"},
      {{"--site-url", "file:///srv/site"},
       {},
       "",
       "tavelin: --site-url: 'file:///srv/site' is not an http or https address: the scheme 'file' "
       "is not http or https (see --help)\n"},
      {{"--site-url", "--demo"},
       {},
       "",
       "tavelin: --site-url: '--demo' is not an http or https address: it does not start with a "
       "scheme such as http:// (see --help)\n"},
      {{"--site-url", "http://"},
       {},
       "",
       "tavelin: --site-url: 'http://' is not an http or https address: no host (see --help)\n"},
      {{"--site-url", "http:///path"},
       {},
       "",
       "tavelin: --site-url: 'http:///path' is not an http or https address: no host (see "
       "--help)\n"},
      {{"--site-url", "http://s.example:0"},
       {},
       "",
       "tavelin: --site-url: 'http://s.example:0' is not an http or https address: port 0 is "
       "outside 1–65535 (see --help)\n"},
      {{"--site-url", "http://s.example:99999"},
       {},
       "",
       "tavelin: --site-url: 'http://s.example:99999' is not an http or https address: port 99999 "
       "is outside 1–65535 (see --help)\n"},
      {{"--site-url", "http://s.example:70000"},
       {},
       "",
       "tavelin: --site-url: 'http://s.example:70000' is not an http or https address: port 70000 "
       "is outside 1–65535 (see --help)\n"},
      {{"--site-url", "http://s.example:00080000"},
       {},
       "",
       "tavelin: --site-url: 'http://s.example:00080000' is not an http or https address: port "
       "80000 is outside 1–65535 (see --help)\n"},
      {{"--site-url", "http://s.example:8o"},
       {},
       "",
       "tavelin: --site-url: 'http://s.example:8o' is not an http or https address: port '8o' is "
       "not a number (see --help)\n"},
      {{"--site-url", "http://s.example:"},
       {},
       "",
       "tavelin: --site-url: 'http://s.example:' is not an http or https address: no port after "
       "':' (see --help)\n"},
      {{"--site-url", "http://s example"},
       {},
       "",
       "tavelin: --site-url: 'http://s example' is not an http or https address: a blank or a "
       "control character (see --help)\n"},
      {{"--site-url", "http://s.example/\nx"},
       {},
       "",
       "tavelin: --site-url: 'http://s.example/?x' is not an http or https address: a blank or a "
       "control character (see --help)\n"},
      {{"--site-url", "http://s!.example"},
       {},
       "",
       "tavelin: --site-url: 'http://s!.example' is not an http or https address: '!' in the host "
       "name (see --help)\n"},
      {{"--site-url", "http://[::1"},
       {},
       "",
       "tavelin: --site-url: 'http://[::1' is not an http or https address: no ']' after the IPv6 "
       "address (see --help)\n"},
      {{"--site-url", "http://[::1]x"},
       {},
       "",
       "tavelin: --site-url: 'http://[::1]x' is not an http or https address: something other than "
       "a port after the IPv6 address (see --help)\n"},
      {{"--notice-url", "javascript:alert(1)"},
       {},
       "",
       "tavelin: --notice-url: 'javascript:alert(1)' is not an http or https address: it does not "
       "start with a scheme such as http:// (see --help)\n"},
      {{"--notice-url", "file:///srv/notices"},
       {},
       "",
       "tavelin: --notice-url: 'file:///srv/notices' is not an http or https address: the scheme "
       "'file' is not http or https (see --help)\n"},
      {{"--asset-url", "assets"},
       {},
       "",
       "tavelin: --asset-url: 'assets' is not a file, http or https address: it does not start "
       "with a scheme such as http:// (see --help)\n"},
      {{"--asset-url", "file://"},
       {},
       "",
       "tavelin: --asset-url: 'file://' is not a file, http or https address: a file address needs "
       "an absolute path (see --help)\n"},
      {{"--asset-url", "file://relative/assets"},
       {},
       "",
       "tavelin: --asset-url: 'file://relative/assets' is not a file, http or https address: a "
       "file address needs an absolute path (see --help)\n"},
      {{},
       {{"TAVELIN_SITE_URL", "notaurl"}},
       "",
       "tavelin: TAVELIN_SITE_URL: 'notaurl' is not an http or https address: it does not start "
       "with a scheme such as http:// (see --help)\n"},
      {{"--site-url", "http://o:1"},
       {{"TAVELIN_NOTICE_URL", "gopher://n"}},
       "",
       "tavelin: TAVELIN_NOTICE_URL: 'gopher://n' is not an http or https address: the scheme "
       "'gopher' is not http or https (see --help)\n"},
      {{},
       {},
       "# mine\nsite-url = notaurl\n",
       "tavelin: <conf>:2: site-url: 'notaurl' is not an http or https address: it does not start "
       "with a scheme such as http:// (see --help)\n"},
      {{},
       {},
       "asset-url = ftp://a\n",
       "tavelin: <conf>:1: asset-url: 'ftp://a' is not a file, http or https address: the scheme "
       "'ftp' is not file, http or https (see --help)\n"},
      {{"--demo"},
       {},
       "notice-url = mailto:x@y\n",
       "tavelin: <conf>:1: notice-url: 'mailto:x@y' is not an http or https address: it does not "
       "start with a scheme such as http:// (see --help)\n"},
  };
  for (const Row& row : rows) {
    // The expected message serves as the trace label because some rows have no arguments to show.
    SCOPED_TRACE(row.err);
    for (const char* name : kReaderVariables) ::unsetenv(name);
    for (const auto& [name, value] : row.environment) ::setenv(name.c_str(), value.c_str(), 1);
    std::filesystem::remove_all(root_ + "/config");
    if (!row.file.empty()) WriteFile(ConfigPath(), row.file);
    const Run run = Parse(row.args);
    EXPECT_FALSE(run.options.has_value());
    EXPECT_EQ(run.exitCode, 2);
    std::string expected = row.err;
    // Swaps the "<conf>" placeholder (6 characters) for the real path, which varies with each
    // test's private home.
    if (const std::size_t at = expected.find("<conf>"); at != std::string::npos)
      expected.replace(at, 6, ConfigPath());
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.out, "");
  }
}

// Accepted addresses keep their host and path unchanged, apart from dropping a trailing slash. An
// underscore in a host name, a bracketed IPv6 address and port 65535, the top of the range, all
// pass. An asset address may be a file or an https address.
TEST_F(AppOptionsTest, AddressesThatAreAccepted) {
  struct Row {
    std::vector<std::string> args;
    std::string site, asset;
  } rows[] = {
      {{"--site-url", "http://localhost"}, "http://localhost", ""},
      {{"--site-url", "https://novels.example/"}, "https://novels.example", ""},
      {{"--site-url", "http://127.0.0.1:18080"}, "http://127.0.0.1:18080", ""},
      {{"--site-url", "http://[::1]:8080"}, "http://[::1]:8080", ""},
      {{"--site-url", "http://my_host.example:65535/mirror"},
       "http://my_host.example:65535/mirror",
       ""},
      {{"--asset-url", "file:///usr/share/tavelin/assets/"},
       "",
       "file:///usr/share/tavelin/assets"},
      {{"--asset-url", "https://cdn.example/assets"}, "", "https://cdn.example/assets"},
  };
  for (const Row& row : rows) {
    // args[1] is the address itself; every row has exactly one option and its value.
    SCOPED_TRACE(row.args[1]);
    const Run run = Parse(row.args);
    ASSERT_TRUE(run.options.has_value()) << run.err;
    EXPECT_EQ(run.options->siteUrl, row.site);
    EXPECT_EQ(run.options->assetUrl, row.asset);
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace

namespace {

// boss-key and read-ahead are both on when the file says nothing. Their values are matched
// case-insensitively ("OFF", "Off", "shift+z"), and the last line for a key wins. An unrecognised
// value is reported and the default used, rather than ending the program. Every row passes a valid
// site on the command line, so only the switch lines decide the outcome.
TEST_F(AppOptionsTest, TheSwitchLinesKeepOrTurnOffTheBossKeyAndReadingAhead) {
  struct Row {
    const char* file;  // "" for no file
    bool bossKey;
    bool readAhead;
    std::string err;  // "<conf>" is the file's path
  } rows[] = {
      {"", true, true, ""},
      {"boss-key = off\n", false, true, ""},
      {"boss-key = OFF\n", false, true, ""},
      {"boss-key = Shift+Z\n", true, true, ""},
      {"boss-key = off\nboss-key = shift+z\n", true, true, ""},
      {"boss-key = Ctrl+Q\n", true, true,
       "tavelin: <conf>:1: boss-key 'Ctrl+Q' is neither Shift+Z nor off; Shift+Z is used\n"},
      {"read-ahead = off\n", true, false, ""},
      {"read-ahead = Off\nboss-key = off\n", false, false, ""},
      {"read-ahead = off\nread-ahead = on\n", true, true, ""},
      {"read-ahead = no\n", true, true,
       "tavelin: <conf>:1: read-ahead 'no' is neither on nor off; on is used\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    std::filesystem::remove_all(root_ + "/config");
    // row.file is a C string, so emptiness is tested through its first character.
    if (*row.file) WriteFile(ConfigPath(), row.file);
    const Run run = Parse({"--site-url", "http://s:1"});
    ASSERT_TRUE(run.options.has_value());
    EXPECT_EQ(run.options->bossKey, row.bossKey);
    EXPECT_EQ(run.options->readAhead, row.readAhead);
    std::string expected = row.err;
    if (const std::size_t at = expected.find("<conf>"); at != std::string::npos)
      expected.replace(at, 6, ConfigPath());
    EXPECT_EQ(run.err, expected);
  }
}

}  // namespace

namespace {

// The sync address and user come only from the file, and the password only from
// TAVELIN_SYNC_PASSWORD, unchanged, blanks and '&' included. The sync address has its scheme
// lowered but keeps its trailing slash, unlike the site address. A bad sync address is reported
// and leaves syncUrl empty, while the user is still kept and the run goes on.
TEST_F(AppOptionsTest, TheSyncLinesNameTheFolderAndTheUserAndThePasswordComesFromTheEnvironment) {
  struct Row {
    const char* file;
    const char* password;  // TAVELIN_SYNC_PASSWORD, nullptr for unset
    std::string url;
    std::string user;
    std::string err;  // "<conf>" is the file's path
  } rows[] = {
      {"", nullptr, "", "", ""},
      {"sync-url = https://dav.example/reader/\nsync-user = 读者 one\n", "p w&d",
       "https://dav.example/reader/", "读者 one", ""},
      {"sync-url = HTTP://127.0.0.1:8080/dav\n", nullptr, "http://127.0.0.1:8080/dav", "", ""},
      {"sync-url = dav.example/reader\nsync-user = u\n", "x", "", "u",
       "tavelin: <conf>:1: sync-url 'dav.example/reader' is not an http or https address: it "
       "does not start with a scheme such as http://; sync is off\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    std::filesystem::remove_all(root_ + "/config");
    if (*row.file) WriteFile(ConfigPath(), row.file);
    if (row.password != nullptr) {
      Set("TAVELIN_SYNC_PASSWORD", row.password);
    } else {
      Unset("TAVELIN_SYNC_PASSWORD");
    }
    const Run run = Parse({"--site-url", "http://s:1"});
    ASSERT_TRUE(run.options.has_value());
    EXPECT_EQ(run.options->syncUrl, row.url);
    EXPECT_EQ(run.options->syncUser, row.user);
    // An unset password variable gives an empty syncPassword.
    EXPECT_EQ(run.options->syncPassword, row.password != nullptr ? row.password : "");
    std::string expected = row.err;
    if (const std::size_t at = expected.find("<conf>"); at != std::string::npos)
      expected.replace(at, 6, ConfigPath());
    EXPECT_EQ(run.err, expected);
  }
}

}  // namespace
