// tavelin-man-pages: writes the manual pages of tavelin and tavelin-scrape,
// section 1, into a folder, at build time. Their option lists come from the
// same tables as the programs' --help texts and command-line readers.
//
//   tavelin-man-pages FOLDER VERSION DATE

#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_options.h"
#include "base/option_table.h"
#include "scrape_tool.h"

namespace {

// "[--site-url URL] [--demo] ...": the options of `command`, --help left out.
std::string SynopsisOptions(const std::vector<OptionEntry>& table, std::string_view command) {
  // Only entries whose command equals `command` exactly are kept, so "" selects the options that
  // work without a subcommand. For an entry "--site-url" with argument "URL", the output is "[\fB"
  // + RoffText("--site-url") + "\fR \fIURL\fR] ".
  std::string roff;
  for (const OptionEntry& entry : table) {
    // --help and --version are dropped here; the reader synopsis appends both by hand, while the
    // scrape synopses leave them out.
    if (entry.command != command || entry.name == "--help" || entry.name == "--version") continue;
    roff += "[\\fB" + RoffText(entry.name) + "\\fR";
    if (!entry.argument.empty()) roff += " \\fI" + RoffText(entry.argument) + "\\fR";
    // Each bracket ends with a space, so the caller's following text (the help brackets, KIND, or
    // a subcommand) can come directly after it.
    roff += "] ";
  }
  return roff;
}

std::string Header(std::string_view name, const std::string& version, const std::string& date) {
  // Only ASCII letters are uppercased, so "tavelin-scrape" becomes "TAVELIN-SCRAPE" and any other
  // bytes pass through unchanged.
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // The date and version are placed inside roff quotes as given, without RoffText. The section is
  // fixed at 1, to match the .1 file names written by main.
  return ".TH " + RoffText(upper) + " 1 \"" + date + "\" \"tavelin " + version +
         "\" \"User Commands\"\n";
}

std::string ReaderPage(const std::string& version, const std::string& date) {
  const std::vector<OptionEntry>& table = ReaderOptionTable();
  // The page is one string concatenation. Option lists, the summary and the config note come from
  // the shared tables and texts, and everything else is literal roff in which "\\-" in the source
  // becomes "\-" in the page.
  return Header("tavelin", version, date) +
         ".SH NAME\n"
         "tavelin \\- a desktop reader for one web\\-novel site\n"
         ".SH SYNOPSIS\n"
         ".B tavelin\n" +
         SynopsisOptions(table, "") + "[\\fB\\-\\-help\\fR] [\\fB\\-\\-version\\fR]\n" +
         ".SH DESCRIPTION\n" + RoffText(ReaderSummary()) +
         "\n"
         "It fetches the site's pages, cuts out the wanted fields and shows them in its\n"
         "own windows: category lists and rankings, search by title or author, a book's\n"
         "information and chapter list, and chapters as clean reading pages.\n"
         "Chapters read are kept in a library for reading offline.\n"
         ".PP\n"
         "With no site address anywhere, the reader starts a built\\-in sample site inside\n"
         "itself and uses it, as \\fB\\-\\-demo\\fR does.\n"
         ".SH OPTIONS\n" +
         RoffOptionList(table) +
         ".PP\n"
         "A value may follow its option as the next argument or after \\fB=\\fR.\n"
         "Qt's own options \\fB\\-platform\\fR, \\fB\\-platformpluginpath\\fR,\n"
         "\\fB\\-platformtheme\\fR, \\fB\\-style\\fR and \\fB\\-stylesheet\\fR are handed on to "
         "Qt.\n"
         ".PP\n" +
         RoffText(ReaderConfigNote()) +
         "\n"
         ".SH ENVIRONMENT\n"
         ".TP\n"
         "\\fBTAVELIN_SITE_URL\\fR, \\fBTAVELIN_NOTICE_URL\\fR, \\fBTAVELIN_ASSET_URL\\fR\n"
         "The addresses, when the command line gives none.\n"
         ".TP\n"
         "\\fBXDG_CONFIG_HOME\\fR, \\fBXDG_DATA_HOME\\fR\n"
         "Where the configuration and the library are kept.\n"
         ".SH FILES\n"
         ".TP\n"
         "\\fI~/.config/tavelin/tavelin.conf\\fR\n"
         "The addresses, the key that hides the windows (\\fBboss\\-key\\fR) and reading\n"
         "ahead (\\fBread\\-ahead\\fR), one \\(lqkey = value\\(rq a line; read only.\n"
         ".TP\n"
         "\\fI~/.config/tavelin/reading.ini\\fR\n"
         "The reading settings.\n"
         ".TP\n"
         "\\fI~/.local/share/tavelin\\-library/library.sqlite3\\fR\n"
         "The library: shelf, reading progress, chapter lists and kept chapters.\n"
         ".SH EXIT STATUS\n"
         "0 when the reader ends normally, also on SIGTERM, SIGINT and SIGHUP;\n"
         "2 for a bad command line or a bad address.\n"
         ".SH SEE ALSO\n"
         ".BR tavelin\\-scrape (1)\n";
}

std::string ScrapePage(const std::string& version, const std::string& date) {
  const std::vector<OptionEntry>& table = ScrapeOptionTable();
  // There are three synopsis lines, each with its own option selection: "" for reading a saved
  // page, "download" for BOOKID and "find" for QUERY. They are separated by .br so each starts on
  // a new line.
  return Header("tavelin-scrape", version, date) +
         ".SH NAME\n"
         "tavelin\\-scrape \\- read saved site pages, download books and search the library "
         "of tavelin\n"
         ".SH SYNOPSIS\n"
         ".B tavelin\\-scrape\n" +
         SynopsisOptions(table, "") +
         "\\fIKIND\\fR [\\fIFILE\\fR|\\fB\\-\\fR]\n"
         ".br\n"
         ".B tavelin\\-scrape\n" +
         SynopsisOptions(table, "download") +
         "\\fBdownload\\fR \\fIBOOKID\\fR\n"
         ".br\n"
         ".B tavelin\\-scrape\n" +
         SynopsisOptions(table, "find") +
         "\\fBfind\\fR \\fIQUERY\\fR\n"
         ".SH DESCRIPTION\n"
         "Reads a saved page of the novel site and prints what the reader takes from it,\n"
         "as UTF\\-8 JSON; or downloads a whole book into the library and exports it;\n"
         "or searches the text of every chapter the library keeps.\n"
         "\\fIFILE\\fR is the saved page; \\fB\\-\\fR or none reads standard input.\n"
         ".SH COMMANDS\n" +
         RoffOptionList(ScrapeCommandTable()) + ".SH OPTIONS\n" + RoffOptionList(table) +
         ".SH DOWNLOAD OPTIONS\n"
         "\\fBdownload\\fR fetches every chapter the library does not keep yet, two requests\n"
         "at a time, each failing chapter tried three times, and exports what the library\n"
         "keeps.\n" +
         RoffOptionList(table, "download") +
         ".SH FIND OPTIONS\n"
         "\\fBfind\\fR prints one JSON object a line per occurrence of \\fIQUERY\\fR, by book\n"
         "and then in chapter order. The search is exact: ASCII letters without regard to\n"
         "case, nothing else folded.\n" +
         RoffOptionList(table, "find") +
         ".SH EXIT STATUS\n"
         ".TP\n"
         "0\n"
         "Success; for \\fBdownload\\fR, every chapter is in the file; for \\fBfind\\fR,\n"
         "\\fIQUERY\\fR was found.\n"
         ".TP\n"
         "1\n"
         "\\fIFILE\\fR cannot be read; for \\fBdownload\\fR, chapters are missing or the file\n"
         "cannot be written; for \\fBfind\\fR, \\fIQUERY\\fR was not found.\n"
         ".TP\n"
         "2\n"
         "A bad command line; for \\fBfind\\fR, also a library that cannot be opened or\n"
         "searched.\n"
         ".SH SEE ALSO\n"
         ".BR tavelin (1)\n";
}

bool Write(const std::string& path, const std::string& text) {
  // Binary mode writes the bytes without newline translation, and trunc replaces any older page at
  // the same path.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Closing before the check means a failure to flush the buffered text also counts as a failed
  // write.
  file.close();
  if (!file) std::cerr << "tavelin-man-pages: cannot write " << path << "\n";
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly three arguments are required; anything else prints the usage and exits with 2, the
  // same code the pages give for a bad command line.
  if (argc != 4) {
    std::cerr << "usage: tavelin-man-pages FOLDER VERSION DATE\n";
    return 2;
  }
  const std::string folder = argv[1];
  const std::string version = argv[2];
  const std::string date = argv[3];
  // Because of &&, the scrape page is not written when the reader page fails, and the program
  // exits with 1.
  const bool written = Write(folder + "/tavelin.1", ReaderPage(version, date)) &&
                       Write(folder + "/tavelin-scrape.1", ScrapePage(version, date));
  return written ? 0 : 1;
}
