/*
 * The front of tavelin-scrape. It parses the arguments once against the rules made from one option
 * table and then dispatches on the first positional. "download" and "find" go to their own option
 * readers and commands. Every other first positional must be a page kind: its saved page is read
 * from a file or standard input, scraped and printed as UTF-8 JSON, or, for "page", as the
 * reader's reading page in GBK bytes. The option and command tables also make the help texts, so
 * an entry added to a table shows in --help.
 */
#include "scrape_tool.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "base/charset.h"
#include "base/command_line.h"
#include "base/default_addresses.h"
#include "base/option_table.h"
#include "clean/rules_json.h"
#include "download_command.h"
#include "find_command.h"
#include "library/book_id.h"
#include "scrape/book_info_page.h"
#include "scrape/chapter_list_page.h"
#include "scrape/chapter_page.h"
#include "scrape/list_walk.h"
#include "scrape/reading_page.h"
#include "scrape/search_page.h"
#include "store/local_files.h"

namespace {

using Json = nlohmann::ordered_json;

// Printed with every command-line error that is not the download's or find's.
constexpr const char* kUsage =
    "usage: tavelin-scrape [--site-url URL] [--asset-url URL] [--notice-url URL] "
    "ranking|category|search|info|chapters|chapter|page [FILE|-] "
    "| [--site-url URL] [--format txt|epub] [--output PATH] [--library DIR] [--pause MS] "
    "[--convert NAME] [--rules FILE] download BOOKID "
    "| [--site-url URL] [--book ID] [--library DIR] find QUERY";

// Where an installed reader keeps its reading assets.
constexpr const char* kDefaultAssetUrl = "file:///usr/share/tavelin/assets";

// The column where --help starts each description.
constexpr std::size_t kHelpColumn = 20;

// The reader's own library, as the options that choose another one say.
constexpr const char* kLibraryDefault =
    "the library (default: the reader's own,\n"
    "$XDG_DATA_HOME/tavelin-library, else\n"
    "~/.local/share/tavelin-library)";

// `--help`: every command and option with its default.
std::string Help() {
  // The general help lists the option table without a command name; the download and find help
  // texts pass theirs to HelpOptionList.
  return std::string(kUsage) +
         "\n"
         "\n"
         "Reads a saved page of the novel site and prints what the reader takes from it, as\n"
         "UTF-8 JSON; or downloads a whole book into the library and exports it; or\n"
         "searches the text of every chapter the library keeps.\n"
         "\n"
         "Commands:\n" +
         HelpOptionList(ScrapeCommandTable(), kHelpColumn) +
         "\n"
         "FILE is the saved page; \"-\" or none reads standard input.\n"
         "\n"
         "Options:\n" +
         HelpOptionList(ScrapeOptionTable(), kHelpColumn) +
         "\n"
         "Exit status: 0 on success, 1 when FILE cannot be read, 2 for a bad command line.\n";
}

// `download --help`.
std::string DownloadHelp() {
  // The options section lists the entries of the table marked with the command "download".
  return "usage: tavelin-scrape [--site-url URL] [--format txt|epub] [--output PATH] "
         "[--library DIR] [--pause MS] [--convert NAME] [--rules FILE] download BOOKID\n"
         "\n"
         "Downloads every chapter of book BOOKID that the library does not keep yet (two\n"
         "requests at a time, each failing chapter tried three times), records the book\n"
         "and puts it on the shelf, then exports what the library keeps. A second run\n"
         "fetches only what the first did not get; without the site it exports from the\n"
         "kept list.\n"
         "\n"
         "With --rules and --convert the exported text passes through the replacement\n"
         "rules of a rules file (the reader's rules export, JSON), then the script\n"
         "conversion; the chapters kept in the library stay as the site gave them.\n"
         "\n"
         "Options:\n" +
         HelpOptionList(ScrapeOptionTable(), kHelpColumn, "download") +
         "\n"
         "On a terminal a progress line counts the chapters. Exit status: 0 when every\n"
         "chapter is in the file; 1 when some are missing (listed on standard error) or\n"
         "the file cannot be written; 2 for a bad command line.\n";
}

// `find --help`.
std::string FindHelp() {
  // The options section lists the entries of the table marked with the command "find".
  return "usage: tavelin-scrape [--site-url URL] [--book ID] [--library DIR] find QUERY\n"
         "\n"
         "Finds QUERY in the text of every chapter the library keeps (as the TXT export\n"
         "writes a chapter, without its title) and prints one JSON object a line per\n"
         "occurrence, by book and then in chapter order:\n"
         "  {\"book\": ID, \"chapter\": ID, \"offset\": N, \"snippet\": TEXT}\n"
         "where offset counts the characters before the occurrence in its chapter's text\n"
         "and the snippet is the text around it. The search is exact at every length:\n"
         "characters as they are, ASCII letters without regard to case, nothing else\n"
         "folded; quotes and words such as AND are searched for as text. A library\n"
         "without its search index yet gets one first.\n"
         "\n"
         "Options:\n" +
         HelpOptionList(ScrapeOptionTable(), kHelpColumn, "find") +
         "\n"
         "Exit status: 0 when QUERY was found, 1 when it was not, 2 when the library\n"
         "cannot be opened or searched, or for a bad command line.\n";
}

const CommandLineRules& ToolRules() {
  // Built once, on the first call, from the whole option table; every later call returns the same
  // rules.
  static const CommandLineRules rules = RulesOf(ScrapeOptionTable());
  return rules;
}

// The options of the page kinds; each default is replaced by the option given.
struct Options {
  std::string siteUrl{kDefaultSiteUrl};
  std::string assetUrl = kDefaultAssetUrl;
  std::string noticeUrl{kDefaultNoticeUrl};
  std::string kind;
  // "-" reads standard input, which is also what no FILE gives.
  std::string file = "-";
};

// The options of a well-formed command line, or nullopt with a message in
// `error`.
std::optional<Options> ToolOptions(const CommandLine& line, std::string& error) {
  const std::vector<std::string>& positional = line.positionals;
  // E.g. "info" alone reads standard input, "info page.html" reads that file, and "info a b" is
  // too many.
  if (positional.empty() || positional.size() > 2) {
    error = positional.empty() ? "no KIND given" : "too many arguments";
    return std::nullopt;
  }
  Options options;
  options.siteUrl = line.Value("--site-url").value_or(options.siteUrl);
  options.assetUrl = line.Value("--asset-url").value_or(options.assetUrl);
  options.noticeUrl = line.Value("--notice-url").value_or(options.noticeUrl);
  options.kind = positional[0];
  // "download" and "find" never reach this list; RunScrapeTool hands them to their own readers
  // first.
  static const char* const kKinds[] = {"ranking",  "category", "search", "info",
                                       "chapters", "chapter",  "page"};
  if (std::find(std::begin(kKinds), std::end(kKinds), options.kind) == std::end(kKinds)) {
    error = "unknown KIND " + options.kind;
    return std::nullopt;
  }
  if (positional.size() == 2) options.file = positional[1];
  return options;
}

std::string U(const GbkText& text) {
  return GbkToUtf8(text);
}

// The key names and their order are the tool's output; ordered_json keeps them in the order
// written here.
Json RowJson(const ListRow& row) {
  return {{"id", U(row.bookId)},
          {"title", U(row.title)},
          {"latest_chapter", U(row.latestChapter)},
          {"author", U(row.author)},
          {"update_time", U(row.updateTime)},
          {"state", U(row.state)}};
}

Json RowsJson(const ListPage& page) {
  Json rows = Json::array();
  for (const ListRow& row : page.rows) rows.push_back(RowJson(row));
  return rows;
}

// Page number and count are printed as the scraped texts, not as numbers.
Json ListJson(const ListPage& page) {
  return {{"page_number", U(page.pageNumber)},
          {"page_count", U(page.pageCount)},
          {"site_error", page.siteError},
          {"rows", RowsJson(page)}};
}

Json SearchJson(const SearchPage& page) {
  // "book" when the search page showed one book, "list" for every other shape.
  return {{"shape", page.shape == SearchShape::kSingleBook ? "book" : "list"},
          {"site_error", page.siteError},
          {"page_number", U(page.pageNumber)},
          {"page_count", U(page.pageCount)},
          {"rows", RowsJson(page)}};
}

Json InfoJson(const BookInfo& info) {
  return {{"cover_url", U(info.coverUrl)},
          {"title", U(info.title)},
          {"category", U(info.category)},
          {"author", U(info.author)},
          {"length", U(info.length)},
          {"state", U(info.state)},
          {"first_publish", U(info.firstPublish)},
          {"authorisation", U(info.authorisation)},
          {"intro", U(info.intro)},
          {"last_update", U(info.lastUpdate)},
          {"latest_chapter", U(info.latestChapter)},
          {"chapter_list_url", U(info.chapterListUrl)},
          {"txt_url", U(info.txtDownloadUrl)},
          {"udm_url", U(info.udmDownloadUrl)},
          {"jar_url", U(info.jarDownloadUrl)}};
}

Json ChaptersJson(const std::vector<ChapterLink>& chapters) {
  Json list = Json::array();
  for (const ChapterLink& chapter : chapters)
    list.push_back({{"title", U(chapter.title)}, {"number", chapter.number}});
  return {{"chapters", std::move(list)}};
}

// The page as the reader takes a body (zero bytes dropped).
std::optional<GbkText> ReadPage(const std::string& file, std::istream& in) {
  std::ostringstream bytes;
  if (file == "-") {
    // Standard input is copied whole; bad() marks a read that failed, not an empty one.
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
  } else {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    // An empty file leaves the buffer copy without characters; that is an
    // empty page, not a failure.
    if (stream.peek() != std::ifstream::traits_type::eof()) bytes << stream.rdbuf();
    if (stream.bad()) return std::nullopt;
  }
  return PageText(bytes.str());
}

// The download command's options, or nullopt with a message in `error`.
std::optional<DownloadCommandOptions> DownloadOptions(const CommandLine& line, std::ostream& err,
                                                      std::string& error) {
  // positionals[0] is "download"; an empty second positional counts as no BOOKID.
  if (line.positionals.size() < 2 || line.positionals[1].empty()) {
    error = "download needs a BOOKID";
    return std::nullopt;
  }
  if (line.positionals.size() > 2) {
    // E.g. "download 1 2" gives "download takes one BOOKID, not 2: '1' '2'".
    error = "download takes one BOOKID, not " + std::to_string(line.positionals.size() - 1) + ":";
    for (std::size_t i = 1; i < line.positionals.size(); ++i)
      error += " '" + line.positionals[i] + "'";
    return std::nullopt;
  }
  DownloadCommandOptions options;
  options.siteUrl = line.Value("--site-url").value_or(std::string(kDefaultSiteUrl));
  while (!options.siteUrl.empty() && options.siteUrl.back() == '/') options.siteUrl.pop_back();
  options.bookId = line.positionals[1];
  // The id goes into the site's address and the output file's name: only the
  // site's book numbers are taken.
  if (!IsBookId(options.bookId)) {
    error = "BOOKID must be the site's book number (digits only), not \"" + options.bookId + "\"";
    return std::nullopt;
  }
  // Unlike --site-url, the default format is plain text and must then be one of the two names.
  options.format = line.Value("--format").value_or("txt");
  if (options.format != "txt" && options.format != "epub") {
    error = "--format must be txt or epub";
    return std::nullopt;
  }
  options.output = line.Value("--output").value_or("");
  options.libraryFolder = line.Value("--library").value_or("");
  if (const std::optional<std::string> pause = line.Value("--pause")) {
    // The whole value must be decimal digits: "600ms" stops before its end and fails, "-5" parses
    // and fails the test for below zero, and a number too large for int fails with an error code.
    const auto [end, ec] =
        std::from_chars(pause->data(), pause->data() + pause->size(), options.pauseMs);
    if (ec != std::errc() || end != pause->data() + pause->size() || options.pauseMs < 0) {
      error = "--pause needs milliseconds";
      return std::nullopt;
    }
  }
  if (const std::optional<std::string> convert = line.Value("--convert")) {
    const std::optional<ScriptConversion> conversion = ScriptConversionFromName(*convert);
    // A name that is unknown, and one that names no conversion at all, are both refused.
    if (!conversion || *conversion == ScriptConversion::kOff) {
      error = "--convert must be s2twp, s2hk or tw2sp, not \"" + *convert + "\"";
      return std::nullopt;
    }
    options.conversion = *conversion;
  }
  if (const std::optional<std::string> rulesFile = line.Value("--rules")) {
    // The rules file is read with kMaxRulesFileBytes as the limit.
    const std::optional<ByteString> json = ReadWholeFile(*rulesFile, kMaxRulesFileBytes);
    if (!json) {
      error = "--rules: cannot read " + *rulesFile;
      return std::nullopt;
    }
    GbkText refused;
    // refused holds the reason in GBK, converted for the UTF-8 message.
    std::optional<std::vector<CleanRule>> rules = RulesFromJson(*json, &refused);
    if (!rules) {
      error = "--rules: " + *rulesFile + ": " + GbkToUtf8(refused);
      return std::nullopt;
    }
    options.rules = std::move(*rules);
  }
  // The progress line only goes to a terminal.
  options.progressLine = &err == &std::cerr && isatty(STDERR_FILENO) == 1;
  return options;
}

// The find command's options, or nullopt with a message in `error`.
std::optional<FindCommandOptions> FindOptions(const CommandLine& line, std::string& error) {
  // Exactly one QUERY, and not an empty one.
  if (line.positionals.size() != 2 || line.positionals[1].empty()) {
    error = "find takes one QUERY";
    return std::nullopt;
  }
  FindCommandOptions options;
  options.query = line.positionals[1];
  // With no --site-url the site stays empty, meaning any site, unlike download, which falls back
  // to kDefaultSiteUrl.
  options.siteUrl = line.Value("--site-url").value_or("");
  while (!options.siteUrl.empty() && options.siteUrl.back() == '/') options.siteUrl.pop_back();
  options.bookId = line.Value("--book").value_or("");
  // The id is checked only when --book was given; without it bookId stays empty and every book is
  // searched.
  if (line.Has("--book") && !IsBookId(options.bookId)) {
    error = "--book must be the site's book number (digits only), not \"" + options.bookId + "\"";
    return std::nullopt;
  }
  options.libraryFolder = line.Value("--library").value_or("");
  return options;
}

}  // namespace

// The entries of the Commands section of the general help.
const std::vector<OptionEntry>& ScrapeCommandTable() {
  static const std::vector<OptionEntry> table{
      {.name = "ranking, category, search, info, chapters, chapter",
       .description = "print the fields of a saved page of that kind as JSON"},
      {.name = "page",
       .description = "print the reading page the reader makes of a saved chapter\n"
                      "page, as GBK bytes (not JSON)"},
      {.name = "download",
       .argument = "BOOKID",
       .description = "download the whole book into the library and export it\n"
                      "(tavelin-scrape download --help)"},
      {.name = "find",
       .argument = "QUERY",
       .description = "find QUERY in the chapters the library keeps, one JSON line\n"
                      "per occurrence (tavelin-scrape find --help)"}};
  return table;
}

const std::vector<OptionEntry>& ScrapeOptionTable() {
  // One table serves every command: entries without a command belong to the page kinds, the others
  // to "download" or "find", which is why --site-url, --library and --help appear more than once.
  // ToolRules makes the parser's rules from the whole table.
  static const std::vector<OptionEntry> table{
      {.name = "--site-url",
       .argument = "URL",
       .description = "the novel site; info makes the page's addresses absolute\n"
                      "with it (default: " +
                      std::string(kDefaultSiteUrl) + ")"},
      {.name = "--asset-url",
       .argument = "URL",
       .description = "where a reading page (page) finds its style sheet and script\n"
                      "(default: " +
                      std::string(kDefaultAssetUrl) + ")"},
      {.name = "--notice-url",
       .argument = "URL",
       .description = "the notice server a reading page (page) names\n"
                      "(default: " +
                      std::string(kDefaultNoticeUrl) + ")"},
      {.name = "--help",
       .description = "show this text",
       .shortName = "-h",
       .endsCommandLine = true},

      {.name = "--site-url",
       .argument = "URL",
       .description = "the novel site (default: " + std::string(kDefaultSiteUrl) + ")",
       .command = "download"},
      {.name = "--format",
       .argument = "FORMAT",
       .description = "txt or epub (default: txt)",
       .command = "download"},
      {.name = "--output",
       .argument = "PATH",
       .description = "the file written (default: BOOKID.txt or BOOKID.epub in the\n"
                      "current folder)",
       .command = "download"},
      {.name = "--library",
       .argument = "DIR",
       .description = kLibraryDefault,
       .command = "download"},
      {.name = "--pause",
       .argument = "MS",
       .description = "milliseconds each worker waits after a request (default: " +
                      std::to_string(DownloadCommandOptions().pauseMs) + ")",
       .command = "download"},
      {.name = "--convert",
       .argument = "NAME",
       .description = "convert the exported text's script: s2twp (Traditional,\n"
                      "Taiwan's words), s2hk (Traditional, Hong Kong) or tw2sp\n"
                      "(Simplified, mending Traditional characters) (default: none)",
       .command = "download"},
      {.name = "--rules",
       .argument = "FILE",
       .description = "replacement rules (JSON, as the reader exports them) that\n"
                      "the exported text passes through before the conversion\n"
                      "(default: none)",
       .command = "download"},
      {.name = "--help",
       .description = "show this text",
       .shortName = "-h",
       .endsCommandLine = true,
       .command = "download"},

      {.name = "--book",
       .argument = "ID",
       .description = "search only this book (default: every book)",
       .command = "find"},
      {.name = "--site-url",
       .argument = "URL",
       .description = "the site the book of --book comes from (default: any site\n"
                      "the library keeps a book of that number for)",
       .command = "find"},
      {.name = "--library", .argument = "DIR", .description = kLibraryDefault, .command = "find"},
      {.name = "--help",
       .description = "show this text",
       .shortName = "-h",
       .endsCommandLine = true,
       .command = "find"}};
  return table;
}

std::string ScrapeHelp(std::string_view command) {
  // Any name other than "download" and "find", the empty one included, gives the general help.
  return command == "download" ? DownloadHelp() : command == "find" ? FindHelp() : Help();
}

int RunScrapeTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err) {
  // A line that fails to parse keeps its message in line.error and has ok() false.
  const CommandLine line = ParseCommandLine(args, ToolRules());
  const bool downloadCommand =
      line.ok() && !line.positionals.empty() && line.positionals[0] == "download";
  const bool findCommand = line.ok() && !line.positionals.empty() && line.positionals[0] == "find";
  // --help answers before any other check, with the help text of the command named first.
  if (line.ok() && line.Has("--help")) {
    out << (downloadCommand ? DownloadHelp() : findCommand ? FindHelp() : Help());
    return 0;
  }
  // Starts as the parser's message; the option readers below replace it with their own.
  std::string error = line.error;
  // download and find are recognised only on a line that parsed, so a parse error under them falls
  // through to the general usage message.
  if (findCommand) {
    const std::optional<FindCommandOptions> find = FindOptions(line, error);
    if (!find) {
      err << "tavelin-scrape: " << error << " (see tavelin-scrape find --help)\n";
      return 2;
    }
    return RunFindCommand(*find, out, err);
  }
  if (downloadCommand) {
    const std::optional<DownloadCommandOptions> download = DownloadOptions(line, err, error);
    if (!download) {
      err << "tavelin-scrape: " << error << " (see tavelin-scrape download --help)\n";
      return 2;
    }
    return RunDownloadCommand(*download, out, err);
  }
  const std::optional<Options> options =
      line.ok() ? ToolOptions(line, error) : std::optional<Options>();
  if (!options) {
    err << "tavelin-scrape: " << error << " (" << kUsage << ")\n";
    return 2;
  }
  // An unreadable page gives 1, not 2, as the help text says.
  const std::optional<GbkText> page = ReadPage(options->file, in);
  if (!page) {
    err << "tavelin-scrape: cannot read " << options->file << "\n";
    return 1;
  }
  const std::string& kind = options->kind;
  if (kind == "page") {
    // The reading page is written as it comes, as GBK bytes and not as JSON.
    out << ReadingPage(ScrapeChapterText(*page), options->assetUrl, options->noticeUrl);
    out.flush();
    return 0;
  }
  Json json;
  // The last branch serves "chapter", the only kind ToolOptions leaves for it.
  if (kind == "ranking")
    json = ListJson(ScrapeListPage(*page, ListKind::kRanking));
  else if (kind == "category")
    json = ListJson(ScrapeListPage(*page, ListKind::kCategory));
  else if (kind == "search")
    json = SearchJson(ScrapeSearchPage(*page));
  else if (kind == "info")
    json = InfoJson(ScrapeBookInfoPage(*page, options->siteUrl));
  else if (kind == "chapters")
    json = ChaptersJson(ScrapeChapterListPage(*page));
  else
    json = Json{{"text", U(ScrapeChapterText(*page))}};
  // Every string comes from GbkToUtf8, which gives valid UTF-8; replacing
  // instead of throwing keeps the tool from dying on anything it missed.
  out << json.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
  // Flushed before returning so the whole document is out when the exit status is known.
  out.flush();
  return 0;
}
