// Runs the built tavelin-scrape over saved pages of every kind of the sample
// site and checks that what the site filled comes back filled.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/charset.h"
#include "clean/rules_json.h"
#include "clean/script_conversion.h"
#include "library/kept_chapters.h"
#include "library/library_store.h"
#include "library/site_identity.h"
#include "pages.h"
#include "sample_site.h"
#include "scrape/chapter_page.h"
#include "scrape/reading_page.h"
#include "scrape_tool_path.h"
#include "shelf/shelf_books.h"

namespace {

using namespace sample_site;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// Base address of the generated pages; the tool's help names the same address as its default site
// URL.
constexpr std::string_view kBase = "http://127.0.0.1:18080";

// Result of one run of the tool: exit status, or -1 when it did not exit normally, and the bytes
// of its standard output and standard error.
struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Gives each test a fresh temporary folder for saved pages, outputs and libraries, removed after
// the test; Tool runs the built binary through the shell with its streams redirected into that
// folder.
class ScrapeTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern string becomes the new
    // folder's path.
    std::string pattern = (fs::temp_directory_path() / "tavelin-scrape-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove_all(dir_, error);
  }

  // Writes the bytes unchanged into the test folder and returns the full path for use as a
  // command-line argument.
  std::string Save(const std::string& name, const GbkText& bytes) {
    const std::string path = (dir_ / name).string();
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // handed back.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Whole file as bytes; a missing file leaves the stream failed and gives an empty string.
  static std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // Runs the tool with `arguments` (already quoted for the shell).
  ToolRun Tool(const std::string& arguments) {
    // Both streams go to fixed files in the test folder, so each run overwrites what the previous
    // one left.
    const fs::path out = dir_ / "out", err = dir_ / "err";
    const std::string command =
        (workDir_.empty() ? std::string() : "cd '" + workDir_.string() + "' && ") +
        std::string("'") + TAVELIN_SCRAPE_TOOL + "' " + arguments + " >'" + out.string() + "' 2>'" +
        err.string() + "'";
    const int status = std::system(command.c_str());
    ToolRun run;
    // A run killed by a signal reads as -1, which no case expects.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
  }

  // Runs the tool and requires exit 0 with an empty standard error before returning the parsed
  // output.
  Json ToolJson(const std::string& arguments) {
    const ToolRun run = Tool(arguments);
    EXPECT_EQ(run.exitCode, 0) << arguments << ": " << run.err;
    EXPECT_EQ(run.err, "");
    // Parsing without exceptions turns bad output into a discarded value, so the caller's checks
    // fail instead of the test aborting.
    return Json::parse(run.out, nullptr, false);
  }

  // The fresh temporary folder of the running test.
  fs::path dir_;
  fs::path workDir_;  // where the tool runs; the test's own folder when empty
};

const Catalogue& TestCatalogue() {
  static const Catalogue catalogue{CatalogueOptions{}};
  return catalogue;
}

// Compares a JSON rows array with the expected books in order. Id and title must match exactly,
// the title converted to UTF-8. Author, update time and state are only checked as non-empty, and
// the latest chapter only for books that have chapters.
void ExpectRowsFilled(const Json& rows, const std::vector<const Book*>& books) {
  ASSERT_TRUE(rows.is_array());
  ASSERT_EQ(rows.size(), books.size());
  for (size_t i = 0; i < books.size(); ++i) {
    EXPECT_EQ(rows[i]["id"], std::to_string(books[i]->id));
    EXPECT_EQ(rows[i]["title"], GbkToUtf8(books[i]->title));
    for (const char* key : {"author", "update_time", "state"})
      EXPECT_NE(rows[i][key], "") << key << " of row " << i;
    if (books[i]->chapterCount > 0) {
      EXPECT_NE(rows[i]["latest_chapter"], "") << "row " << i;
    }
  }
}

// Each scraper command is fed a generated page saved to a file, and its JSON is compared with the
// catalogue the page came from.
TEST_F(ScrapeTool, EveryPageKindOfTheSampleSite) {
  const Catalogue& catalogue = TestCatalogue();
  const Book& book = *catalogue.FindBook(kLongBookId);

  const Json ranking =
      ToolJson("ranking " +
               Save("ranking.html", RankingListPage(catalogue, Ranking::kLastUpdate, 1, kBase)));
  EXPECT_EQ(ranking["page_number"], "1");
  EXPECT_NE(ranking["page_count"], "");
  EXPECT_EQ(ranking["site_error"], false);
  ExpectRowsFilled(ranking["rows"], Catalogue::PageOf(catalogue.RankingBooks(Ranking::kLastUpdate),
                                                      1, catalogue.options().rankingPageSize));

  const Json category =
      ToolJson("category " + Save("category.html", CategoryListPage(catalogue, 1, 1, kBase)));
  EXPECT_EQ(category["page_number"], "1");
  EXPECT_NE(category["page_count"], "");
  ExpectRowsFilled(category["rows"], Catalogue::PageOf(catalogue.CategoryBooks(1), 1,
                                                       catalogue.options().categoryPageSize));

  const GbkText common = Utf8ToGbk(kCommonTitleKeyword);
  const Json list =
      ToolJson("search " + Save("list.html", SearchAnswerPage(catalogue, SearchField::kTitle,
                                                              common, 1, kBase)));
  EXPECT_EQ(list["shape"], "list");
  EXPECT_EQ(list["page_number"], "1");
  ExpectRowsFilled(list["rows"], Catalogue::PageOf(catalogue.Search(SearchField::kTitle, common), 1,
                                                   catalogue.options().categoryPageSize));

  const Json single = ToolJson(
      "search " + Save("single.html", SearchAnswerPage(catalogue, SearchField::kTitle,
                                                       Utf8ToGbk(kTitleKeyword), 1, kBase)));
  EXPECT_EQ(single["shape"], "book");
  // A single-book answer has no page counter, so page_number is empty.
  EXPECT_EQ(single["page_number"], "");
  ExpectRowsFilled(single["rows"], {catalogue.FindBook(kTitleKeywordBookId)});

  // Read from standard input this time.
  const Json info = ToolJson("info - <" + Save("info.html", BookInfoPage(catalogue, book, kBase)));
  ASSERT_TRUE(info.is_object());
  // The info object has 15 keys, and for the long book every value must be non-empty.
  EXPECT_EQ(info.size(), 15u);
  for (const auto& [key, value] : info.items()) EXPECT_NE(value, "") << key;
  EXPECT_EQ(info["title"], GbkToUtf8(book.title));
  EXPECT_EQ(info["txt_url"], std::string(kBase) + DownloadPath(book.id, DownloadKind::kTxt));

  const Json chapters =
      ToolJson("chapters " + Save("chapters.html", ChapterListPage(catalogue, book, kBase)));
  ASSERT_EQ(chapters["chapters"].size(), static_cast<size_t>(book.chapterCount));
  for (int i = 0; i < book.chapterCount; ++i) {
    EXPECT_EQ(chapters["chapters"][i]["number"], catalogue.ChapterAt(book, i).number);
    EXPECT_EQ(chapters["chapters"][i]["title"], GbkToUtf8(catalogue.ChapterAt(book, i).title));
  }

  const std::string chapterFile =
      Save("chapter.html", ChapterPage(catalogue, book, 0, false, kBase));
  const Json chapter = ToolJson("chapter " + chapterFile);
  EXPECT_EQ(chapter["text"], GbkToUtf8(ChapterTextHtml(catalogue, book, 0, false)));

  // The page command prints the reading page as raw bytes instead of JSON. It is compared with
  // ReadingPage built from the same chapter text and the two URLs. The run uses both the spaced
  // and the = form of an option.
  const ToolRun page = Tool("--asset-url file:///a --notice-url=http://n page " + chapterFile);
  EXPECT_EQ(page.exitCode, 0);
  EXPECT_EQ(page.out,
            ReadingPage(ChapterTextHtml(catalogue, book, 0, false), "file:///a", "http://n"))
      << "raw GBK bytes of the whole reading page";

  const Json hostile = ToolJson(
      "chapter " + Save("hostile.html", ChapterPage(catalogue, *catalogue.FindBook(kHostileBookId),
                                                    kHostileChapterIndex, false, kBase)));
  // Only the absence of "<script" is checked on the tool's output here.
  EXPECT_EQ(hostile["text"].get<std::string>().find("<script"), std::string::npos);
}

// The info page is generated for another site. Without --site-url its links do not match the
// default prefix, and txt_url falls back to the default site's bare download script. With
// --site-url naming that site, txt_url is its full download path for the book.
TEST_F(ScrapeTool, SiteUrlNamesTheDownloadPrefix) {
  const Catalogue& catalogue = TestCatalogue();
  const Book& book = *catalogue.FindBook(kLongBookId);
  const std::string file = Save("info.html", BookInfoPage(catalogue, book, "http://other:1"));
  EXPECT_EQ(ToolJson("info " + file)["txt_url"],
            "http://127.0.0.1:18080/modules/article/packdown.php")
      << "another site's links do not match the default prefix";
  EXPECT_EQ(ToolJson("--site-url http://other:1 info " + file)["txt_url"],
            "http://other:1" + DownloadPath(book.id, DownloadKind::kTxt));
}

// Usage errors exit 2 and an unreadable input file exits 1; in every case standard output stays
// empty and standard error holds one non-empty line.
TEST_F(ScrapeTool, ErrorsAndExitCodes) {
  struct Case {
    const char* arguments;
    int exitCode;
  } cases[] = {
      {"", 2},
      {"bogus ", 2},
      {"ranking a b", 2},
      {"--site-url", 2},
      {"--colour ranking", 2},
      {"info /nonexistent/page.html", 1},
      {"info /", 1},
      {"ranking --site-url", 2},
      {"--help=1 ranking", 2},
      {"-x ranking", 2},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_FALSE(run.err.empty()) << c.arguments;
    // The first newline must be the last byte, e.g. at position 39 for a 40-byte message, so the
    // message is exactly one line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
  // Help wins over what follows it, not over a bad option before it.
  for (const char* arguments : {"--help", "-h", "ranking --help --colour"}) {
    const ToolRun help = Tool(arguments);
    EXPECT_EQ(help.exitCode, 0) << arguments;
    // rfind at position 0 checks that the help text starts with the usage line.
    EXPECT_EQ(help.out.rfind("usage: tavelin-scrape ", 0), 0u) << arguments << ": " << help.out;
    EXPECT_EQ(help.err, "") << arguments;
  }
  // After "--" an option-like name is a file (here in the current folder).
  Save("--site-url", "");
  const fs::path folder = fs::current_path();
  // workDir_ is empty here, so the tool starts in this process's current folder; the test switches
  // it to the test folder for this one run and then switches back.
  fs::current_path(dir_);
  const ToolRun dashed = Tool("ranking -- --site-url");
  fs::current_path(folder);
  EXPECT_EQ(dashed.exitCode, 0) << dashed.err;
  // Zero rows shows the file was read as an empty page rather than taken as an option.
  EXPECT_EQ(Json::parse(dashed.out, nullptr, false)["rows"].size(), 0u);

  // An empty page is a page: everything comes back empty.
  const Json empty = ToolJson("ranking " + Save("empty.html", ""));
  EXPECT_EQ(empty["rows"].size(), 0u);
  EXPECT_EQ(empty["page_number"], "");
}

// Each case lists fragments that must appear somewhere in the help. Which options and defaults
// appear depends on the command named, and help still answers when it follows other options.
TEST_F(ScrapeTool, HelpDescribesEveryCommandAndOptionWithItsDefault) {
  struct Case {
    const char* arguments;
    std::vector<std::string> said;  // each somewhere in the help
  };
  const Case cases[] = {
      {"--help",
       {"ranking, category, search, info, chapters, chapter", "\n  page ", "\n  download BOOKID ",
        "\n  find QUERY ", "--site-url URL ", "(default: http://127.0.0.1:18080)",
        "--asset-url URL ", "(default: file:///usr/share/tavelin/assets)", "--notice-url URL ",
        "-h, --help ", "standard input", "Exit status"}},
      {"download --help",
       {"--site-url URL ", "(default: http://127.0.0.1:18080)", "--format FORMAT ",
        "(default: txt)", "--output PATH ", "(default: BOOKID.txt or BOOKID.epub", "--library DIR ",
        "(default: the reader's own", "--pause MS ", "(default: 600)", "--convert NAME ",
        "s2twp", "s2hk", "tw2sp", "--rules FILE ", "-h, --help ", "Exit status"}},
      {"--pause 5 download 10003 --help", {"--pause MS ", "(default: 600)"}},
      {"find --help",
       {"--book ID ", "(default: every book)", "--site-url URL ", "(default: any site",
        "--library DIR ", "(default: the reader's own",
        "\"offset\"", "Exit status"}},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.exitCode, 0) << c.arguments;
    EXPECT_EQ(run.err, "") << c.arguments;
    for (const std::string& said : c.said)
      EXPECT_NE(run.out.find(said), std::string::npos) << c.arguments << ": " << said;
  }
  // The download help is about download only.
  EXPECT_EQ(Tool("download --help").out.find("--asset-url"), std::string::npos);
}

// Each bad download command line must exit 2 with one line naming the problem, prefixed with the
// tool name and pointing to download help. Every run gets a library inside the test folder.
TEST_F(ScrapeTool, ABadDownloadCommandLineSaysWhatIsWrong) {
  struct Case {
    const char* arguments;
    const char* said;
  };
  const Case cases[] = {
      {"download", "download needs a BOOKID"},
      {"download abc def", "download takes one BOOKID, not 2: 'abc' 'def'"},
      {"download 1 2 3", "download takes one BOOKID, not 3: '1' '2' '3'"},
      {"--format pdf download 1", "--format must be txt or epub"},
      {"--pause x download 1", "--pause needs milliseconds"},
      {"--convert s2t download 1", "--convert must be s2twp, s2hk or tw2sp, not \"s2t\""},
      {"--rules /nonexistent/rules.json download 1", "--rules: cannot read /nonexistent/rules.json"},
  };
  for (const Case& c : cases) {
    // The library option comes first, so each case's own arguments follow it unchanged.
    const ToolRun run = Tool("--library '" + (dir_ / "library").string() + "' " + c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_EQ(run.err,
              std::string("tavelin-scrape: ") + c.said + " (see tavelin-scrape download --help)\n")
        << c.arguments;
  }
}

}  // namespace

// `download`: the whole book from the in-process site into a library of the
// test's own, exported; a second run fetches only what is missing.
class ScrapeToolDownload : public ScrapeTool {
 protected:
  // Starts the in-process site before each download test; Start must return a positive value or
  // the test stops here.
  void SetUp() override {
    ScrapeTool::SetUp();
    ASSERT_GT(site_.Start(), 0);
    // A copy of the served book, used for its id, title and chapter count throughout.
    book_ = *site_.ServedBook(kTitleKeywordBookId);
  }

  // Downloads book_ from the in-process site into the test's library, with no pause between
  // requests, in the given format and to the given output path.
  ToolRun Download(const std::string& format, const std::string& output) {
    return Tool("--site-url '" + site_.BaseUrl() + "' --library '" + (dir_ / "library").string() +
                "' --pause 0 --format " + format + " --output '" + output + "' download " +
                std::to_string(book_.id));
  }
  // Paths of the chapter pages the site was asked for (those under /html/ ending in .html), in
  // request order; tests count fetched chapters with it.
  std::vector<std::string> ChapterRequests() const {
    std::vector<std::string> paths;
    for (const LoggedRequest& request : site_.RequestLog())
      if (request.path.ends_with(".html") && request.path.starts_with("/html/"))
        paths.push_back(request.path);
    return paths;
  }

  SampleSite site_;
  Book book_;
};

TEST_F(ScrapeToolDownload, AGoodBookExportsWholeAndASecondRunFetchesNothing) {
  const std::string txt = (dir_ / "book.txt").string();
  const ToolRun run = Download("txt", txt);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string text = Slurp(txt);
  EXPECT_NE(text.find(GbkToUtf8(book_.title)), std::string::npos);
  for (int index = 0; index < book_.chapterCount; ++index) {
    const Chapter chapter = site_.catalogue().ChapterAt(book_, index);
    EXPECT_NE(text.find(GbkToUtf8(chapter.title)), std::string::npos) << index;
  }
  // The first run asks for each chapter exactly once.
  EXPECT_EQ(ChapterRequests().size(), static_cast<std::size_t>(book_.chapterCount));
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << "no progress line off a terminal";

  // With the log cleared, the second run in another format must take every chapter from the
  // library.
  site_.ClearRequestLog();
  const std::string epub = (dir_ / "book.epub").string();
  const ToolRun again = Download("epub", epub);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(ChapterRequests().empty());
  // An epub is a zip archive, whose bytes start with PK.
  EXPECT_EQ(Slurp(epub).substr(0, 2), "PK");
}

// The library knows the site by its scheme, host and port, however the
// address is written: a second run on the same site fetches nothing.
TEST_F(ScrapeToolDownload, TheSameSiteWrittenAnotherWayKeepsItsBook) {
  const std::string txt = (dir_ / "book.txt").string();
  ASSERT_EQ(Download("txt", txt).exitCode, 0);
  site_.ClearRequestLog();
  std::string address = site_.BaseUrl();
  address.replace(0, 4, "HTTP");
  const ToolRun again =
      Tool("--site-url '" + address + "/' --library '" + (dir_ / "library").string() +
           "' --pause 0 --output '" + txt + "' download " + std::to_string(book_.id));
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(ChapterRequests().empty());
}

TEST_F(ScrapeToolDownload, ADownloadedBookIsOnTheShelfWithItsTitleAndAuthor) {
  const std::string epub = (dir_ / "book.epub").string();
  const ToolRun run = Download("epub", epub);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The cover the site serves is in the file (stored, so its bytes show).
  EXPECT_NE(Slurp(epub).find(BookCover(book_)), std::string::npos);
  {
    // Opened in its own block, so the store goes out of scope before the offline run uses the same
    // library.
    const LibraryStore::OpenResult opened = LibraryStore::Open((dir_ / "library").string());
    ASSERT_NE(opened.store, nullptr) << GbkToUtf8(opened.error);
    const std::vector<BookRecord> shelf = ShelfBooks(*opened.store);
    ASSERT_EQ(shelf.size(), 1u);
    EXPECT_EQ(shelf[0].key.bookId, std::to_string(book_.id));
    EXPECT_EQ(GbkToUtf8(shelf[0].title), GbkToUtf8(book_.title));
    EXPECT_EQ(GbkToUtf8(shelf[0].author), GbkToUtf8(book_.author));
    EXPECT_TRUE(shelf[0].onShelf);
  }
  // Without the site, the export still starts with the book's title and
  // author from the library.
  const std::string base = site_.BaseUrl();
  // With the site stopped, only the library can supply the book.
  site_.Stop();
  const std::string txt = (dir_ / "book.txt").string();
  const ToolRun offline =
      Tool("--site-url '" + base + "' --library '" + (dir_ / "library").string() +
           "' --pause 0 --output '" + txt + "' download " + std::to_string(book_.id));
  ASSERT_EQ(offline.exitCode, 0) << offline.err;
  const std::string text = Slurp(txt);
  // rfind at 0 checks that the export's very first line is the title.
  EXPECT_EQ(text.rfind(GbkToUtf8(book_.title) + "\n", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find("作者：" + GbkToUtf8(book_.author)), std::string::npos);
}

// --rules and --convert change the exported text, never the kept chapters.
TEST_F(ScrapeToolDownload, RulesAndConversionCleanTheExportAndLeaveTheLibrary) {
  const std::string plainTxt = (dir_ / "plain.txt").string();
  ASSERT_EQ(Download("txt", plainTxt).exitCode, 0);
  const Chapter first = site_.catalogue().ChapterAt(book_, 0);
  const GbkTextList paragraphs = site_.catalogue().ChapterParagraphs(book_, 0);
  ASSERT_GE(paragraphs.size(), 2u);
  const std::string firstParagraph = GbkToUtf8(paragraphs[0]);
  // The key the book is stored under: the site identity of the base URL and the book id as text.
  const BookKey key{SiteIdentity(site_.BaseUrl(), false), std::to_string(book_.id)};
  // Reads the first chapter's kept text straight from the library, opening the store afresh each
  // time; empty when the store or the chapter cannot be found.
  auto keptText = [&] {
    const LibraryStore::OpenResult opened = LibraryStore::Open((dir_ / "library").string());
    EXPECT_NE(opened.store, nullptr);
    const std::optional<KeptChapter> kept =
        opened.store ? FindKeptChapter(*opened.store, key, std::to_string(first.number))
                     : std::nullopt;
    return kept ? kept->text : GbkText();
  };
  const GbkText keptBefore = keptText();
  ASSERT_NE(keptBefore, "");

  // Two rules: a plain one replacing the whole first paragraph, and a regex on titles whose
  // pattern matches at the start, so each title gains a leading mark.
  CleanRule text;
  text.pattern = firstParagraph;
  text.replacement = "（已净化）";
  CleanRule titles;
  titles.pattern = "^";
  titles.replacement = "◆";
  titles.regex = true;
  titles.target = RuleTarget::kTitles;
  const std::string rules = Save("rules.json", RulesToJson({text, titles}));
  const std::string txt = (dir_ / "clean.txt").string();
  // Runs with the rules and s2twp conversion together; the expected replacement appears in its
  // converted form, so conversion also applies to text a rule put in.
  const ToolRun run =
      Tool("--site-url '" + site_.BaseUrl() + "' --library '" + (dir_ / "library").string() +
           "' --pause 0 --convert s2twp --rules '" + rules + "' --output '" + txt +
           "' download " + std::to_string(book_.id));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string cleaned = Slurp(txt);
  EXPECT_EQ(cleaned.find(firstParagraph), std::string::npos);
  // The replaced paragraph keeps the export's two-space paragraph indent and ends its own line.
  EXPECT_NE(cleaned.find("　　（已淨化）\n"), std::string::npos);
  // The converted first title must follow the mark, and the second paragraph, untouched by any
  // rule, must appear only converted.
  EXPECT_NE(cleaned.find("◆" + *ConvertScript(GbkToUtf8(first.title), ScriptConversion::kS2twp)),
            std::string::npos);
  EXPECT_NE(cleaned.find(*ConvertScript(GbkToUtf8(paragraphs[1]), ScriptConversion::kS2twp)),
            std::string::npos);
  EXPECT_NE(cleaned, Slurp(plainTxt));
  // The kept chapter stays as it was fetched, whatever the export did.
  EXPECT_EQ(keptText(), keptBefore);
  // A refused rules file is a bad command line: nothing is fetched or written.
  const std::string bad = Save("bad.json", R"({"format": "tavelin-rules", "version": 1})");
  const ToolRun refused = Tool("--site-url '" + site_.BaseUrl() + "' --library '" +
                               (dir_ / "library").string() + "' --rules '" + bad +
                               "' --output '" + (dir_ / "none.txt").string() + "' download " +
                               std::to_string(book_.id));
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("rules 应为数组"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(dir_ / "none.txt"));
}

// The second chapter's page answers status 500 to every request.
TEST_F(ScrapeToolDownload, AChapterThatAlwaysFailsGivesAFailureAndIsListed) {
  const Chapter failing = site_.catalogue().ChapterAt(book_, 1);
  Misbehaviour broken;
  broken.status = 500;
  site_.SetMisbehaviour(ChapterPath(book_.id, failing.number), broken);
  const std::string txt = (dir_ / "book.txt").string();
  const ToolRun run = Download("txt", txt);
  // A chapter that could not be fetched makes the run exit 1 and is listed on standard error by
  // number and title.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(
      run.err.find("failed: " + std::to_string(failing.number) + " " + GbkToUtf8(failing.title)),
      std::string::npos)
      << run.err;
  // The rest is in the file; the failed chapter is not.
  const std::string text = Slurp(txt);
  EXPECT_EQ(text.find(GbkToUtf8(failing.title)), std::string::npos);
  EXPECT_NE(text.find(GbkToUtf8(site_.catalogue().ChapterAt(book_, 0).title)), std::string::npos);

  // Once the site behaves, the rerun fetches only the chapter that failed, and the export then
  // holds it.
  site_.ClearAllMisbehaviour();
  site_.ClearRequestLog();
  const ToolRun again = Download("txt", txt);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(ChapterRequests(), std::vector<std::string>{ChapterPath(book_.id, failing.number)});
  EXPECT_NE(Slurp(txt).find(GbkToUtf8(failing.title)), std::string::npos);
}

// Command-line errors must be found before any request reaches the site.
TEST_F(ScrapeToolDownload, BadDownloadCommandLinesAreUsageErrors) {
  for (const char* arguments : {"download", "--format pdf download 10003", "--pause x download 1",
                                "download 10003 10004"}) {
    const ToolRun run =
        Tool(std::string("--library '") + (dir_ / "library").string() + "' " + arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments;
    EXPECT_NE(run.err, "") << arguments;
  }
  EXPECT_TRUE(site_.RequestLog().empty());
}

// A library whose folder has become read-only still exports what is kept.
TEST_F(ScrapeToolDownload, AReadOnlyLibraryFolderStillExportsWhatIsKept) {
  const fs::path disk = dir_ / "disk";
  fs::create_directories(disk);
  // Mounting needs privileges; without them the test is skipped, not failed.
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8m") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here to make read-only";
  const std::string library = (disk / "library").string();
  const std::string first = (dir_ / "first.txt").string();
  const ToolRun kept =
      Tool("--site-url '" + site_.BaseUrl() + "' --library '" + library + "' --pause 0 --output '" +
           first + "' download " + std::to_string(book_.id));
  ASSERT_EQ(kept.exitCode, 0) << kept.err;
  // Remounted read-only after the first run has filled the library.
  ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  site_.ClearRequestLog();
  const std::string again = (dir_ / "again.txt").string();
  const ToolRun run =
      Tool("--site-url '" + site_.BaseUrl() + "' --library '" + library + "' --pause 0 --output '" +
           again + "' download " + std::to_string(book_.id));
  ::umount(disk.c_str());
  // The run on the read-only library must succeed, export the same bytes and fetch no chapters.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Slurp(again), Slurp(first));
  EXPECT_TRUE(ChapterRequests().empty());
}

// An id is the site's book number: one that would make a path or an address
// of its own is refused before anything is asked of the site or written.
TEST_F(ScrapeToolDownload, AHostileBookIdIsRefused) {
  // The tool runs in an empty work folder, so any file written for a refused id would show up
  // there.
  workDir_ = dir_ / "work";
  fs::create_directories(workDir_);
  const std::string absolute = (dir_ / "abs" / "path").string();
  // A parent step, an absolute path, a slash, an empty id, a trailing letter and an inner blank
  // must each be refused with exit 2 and a message naming BOOKID.
  for (const std::string& id : {std::string("../x"), absolute, std::string("a/b"), std::string(""),
                                std::string("12a"), std::string("1 2")}) {
    const ToolRun run = Tool("--site-url '" + site_.BaseUrl() + "' --library '" +
                             (dir_ / "library").string() + "' --pause 0 download '" + id + "'");
    EXPECT_EQ(run.exitCode, 2) << id;
    EXPECT_NE(run.err.find("BOOKID"), std::string::npos) << id << ": " << run.err;
  }
  EXPECT_TRUE(site_.RequestLog().empty());
  // Neither a file escaping the work folder nor one beside the absolute path may exist afterwards.
  EXPECT_FALSE(fs::exists(dir_ / "x.txt"));
  EXPECT_TRUE(fs::is_empty(workDir_));
  EXPECT_FALSE(fs::exists(absolute + ".txt"));
}

namespace {

// `find`: the library's kept chapters searched from the command line.
class ScrapeToolFind : public ScrapeTool {
 protected:
  // Seeds a library in the test folder with three kept chapters from two books of the default
  // site, before any find runs.
  void SetUp() override {
    ScrapeTool::SetUp();
    library_ = (dir_ / "library").string();
    LibraryStore::OpenResult opened = LibraryStore::Open(library_);
    ASSERT_NE(opened.store, nullptr);
    const GbkText site = SiteIdentity(std::string(kBase), false);
    const struct {
      const char* book;
      const char* chapter;
      const char* html;
    } kept[] = {
        {"10001", "2", "<p>他说：“AND 与 \"引号\"”，然后李逍遥走了。</p>"},
        {"10001", "1", "<p>李逍遥来了。</p><p>又是李逍遥</p>"},
        {"10002", "5", "<p>另一本书里也有李逍遥和 And</p>"},
    };
    // Book 10001's chapters are kept in the order 2 then 1, yet the expected results list chapter
    // 1 first.
    for (const auto& chapter : kept) {
      ASSERT_TRUE(KeepChapter(*opened.store, BookKey{site, chapter.book}, chapter.chapter,
                              Utf8ToGbk("题"), Utf8ToGbk(chapter.html)));
    }
  }

  // The lines of a run's output as (book, chapter, offset), each line checked
  // to be one JSON object with exactly the four keys.
  static std::vector<std::tuple<std::string, std::string, int>> Lines(const ToolRun& run) {
    std::vector<std::tuple<std::string, std::string, int>> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
      const Json json = Json::parse(line, nullptr, false);
      EXPECT_TRUE(json.is_object()) << line;
      if (!json.is_object()) continue;
      EXPECT_EQ(json.size(), 4u) << line;
      EXPECT_TRUE(json["snippet"].is_string()) << line;
      // Each value is converted to the tuple's type, so a non-numeric offset fails here.
      lines.emplace_back(json["book"], json["chapter"], json["offset"]);
    }
    return lines;
  }

  std::string library_;
};

TEST_F(ScrapeToolFind, PrintsOneJsonLineAnOccurrenceAndSaysByItsStatus) {
  using L = std::vector<std::tuple<std::string, std::string, int>>;
  // Offsets count characters in the kept text, where each paragraph opens with two ideographic
  // spaces. In chapter 1 of 10001 the first name is at 2. That paragraph plus one separator takes
  // 2 + 6 + 1 = 9, so the second name is at 9 + 2 + 2 = 13. Matching ignores ASCII case, so "and"
  // finds AND at 6 and And at 14. No match exits 1.
  const struct {
    std::string arguments;
    int status;
    L lines;
  } cases[] = {
      // Chapters without a stored list come by id; "　　" opens each paragraph.
      {"find 李逍遥",
       0,
       {{"10001", "1", 2}, {"10001", "1", 13}, {"10001", "2", 20}, {"10002", "5", 9}}},
      {"--book 10001 find 李逍遥", 0, {{"10001", "1", 2}, {"10001", "1", 13}, {"10001", "2", 20}}},
      {"find 李",
       0,
       {{"10001", "1", 2}, {"10001", "1", 13}, {"10001", "2", 20}, {"10002", "5", 9}}},
      {"find and", 0, {{"10001", "2", 6}, {"10002", "5", 14}}},
      {"find '\"引号\"'", 0, {{"10001", "2", 12}}},
      {"find 没有的话", 1, {}},
      {"--book 10003 find 李逍遥", 1, {}},
  };
  for (const auto& c : cases) {
    const ToolRun run = Tool("--library '" + library_ + "' " + c.arguments);
    EXPECT_EQ(run.exitCode, c.status) << c.arguments << ": " << run.err;
    EXPECT_EQ(run.err, "") << c.arguments;
    EXPECT_EQ(Lines(run), c.lines) << c.arguments;
  }
}

TEST_F(ScrapeToolFind, ABookWithoutItsSiteIsThatNumberOfAnySite) {
  // A book the reader kept from the built-in site, whatever port it had.
  {
    // The book is kept under the built-in site identity instead of the default address.
    LibraryStore::OpenResult opened = LibraryStore::Open(library_);
    ASSERT_TRUE(KeepChapter(*opened.store, BookKey{std::string(kBuiltInSiteIdentity), "10004"},
                            "7", Utf8ToGbk("题"), Utf8ToGbk("<p>李逍遥在示例站点</p>")));
  }
  // Without --site-url, --book 10004 finds the built-in site's book; with the default address
  // named, it no longer matches, while book 10002 kept under that address still does.
  const struct {
    std::string arguments;
    int status;
    std::vector<std::tuple<std::string, std::string, int>> lines;
  } cases[] = {
      {"--book 10004 find 李逍遥", 0, {{"10004", "7", 2}}},
      {"--site-url " + std::string(kBase) + " --book 10004 find 李逍遥", 1, {}},
      {"--site-url " + std::string(kBase) + " --book 10002 find 李逍遥", 0, {{"10002", "5", 9}}},
  };
  for (const auto& c : cases) {
    const ToolRun run = Tool("--library '" + library_ + "' " + c.arguments);
    EXPECT_EQ(run.exitCode, c.status) << c.arguments << ": " << run.err;
    EXPECT_EQ(Lines(run), c.lines) << c.arguments;
  }
}

// Each of four runs must exit 2 with nothing on standard output: a plain file as the library, a
// library with user_version set to 99, find without a query and a book id that is not a number.
TEST_F(ScrapeToolFind, AnUnusableLibraryOrCommandLineIsStatusTwo) {
  const std::string notAFolder = Save("plain-file", "x");
  LibraryStore::OpenResult opened = LibraryStore::Open(library_);
  // Sets the SQLite user_version to 99 and releases the store before the runs; the runs on this
  // library are expected to exit 2.
  ASSERT_TRUE(
      opened.store->WithDb([](SqliteDb& db) { return db.Execute("PRAGMA user_version=99"); }));
  opened.store.reset();
  for (const std::string& arguments :
       {"--library '" + notAFolder + "' find 李逍遥", "--library '" + library_ + "' find 李逍遥",
        "--library '" + library_ + "' find", "--library '" + library_ + "' --book x1 find 李"}) {
    const ToolRun run = Tool(arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments;
    EXPECT_EQ(run.out, "") << arguments;
    EXPECT_NE(run.err, "") << arguments;
  }
}

}  // namespace
