// A site's identity in the library: the built-in sample site is one site
// whatever its port, a real site is its scheme, host and port; stored
// addresses follow the built-in site to its current port; a library written
// with the built-in site's ports of earlier runs is merged onto its identity.

#include <sqlite3.h>

#include <set>

#include "base/shared_state.h"
#include "downloads/downloads.h"
#include "library/chapter_lists.h"
#include "library/kept_chapters.h"
#include "library/library_settings.h"
#include "library/reading_progress.h"
#include "library/site_identity.h"
#include "library_test_env.h"
#include "shelf/shelf_books.h"
#include "shelf/shelf_json.h"

namespace {

// Two addresses the built-in site had in earlier runs, and the one it has now.
std::string BuiltInAddress(int which) {
  const auto [low, high] = EphemeralPortRange();
  const int ports[] = {low, high, low + (high - low) / 2};
  return "http://127.0.0.1:" + std::to_string(ports[which]);
}

const std::string kBuiltIn(kBuiltInSiteIdentity);

// Points the shared addresses at a site for one test and puts them back.
class SiteOfThisRun {
 public:
  SiteOfThisRun(const std::string& base, bool builtIn)
      : base_(Shared().SiteBaseUrl.Get()), builtIn_(Shared().UsingSampleSite) {
    Shared().SiteBaseUrl.Set(base);
    Shared().UsingSampleSite = builtIn;
  }
  ~SiteOfThisRun() {
    Shared().SiteBaseUrl.Set(base_);
    Shared().UsingSampleSite = builtIn_;
  }

 private:
  std::string base_;
  bool builtIn_;
};

}  // namespace

TEST(SiteIdentityTest, IsSchemeHostAndPortOrTheBuiltInSite) {
  const struct {
    const char* base;
    bool builtIn;
    std::string identity;
  } cases[] = {
      {"http://127.0.0.1:41234", true, kBuiltIn},
      {"http://127.0.0.1:50999", true, kBuiltIn},
      {"http://example.com", false, "http://example.com"},
      {"http://example.com:80", false, "http://example.com"},
      {"https://example.com:443", false, "https://example.com"},
      {"http://example.com:443", false, "http://example.com:443"},
      {"https://example.com:80", false, "https://example.com:80"},
      {"HTTP://Novel.Example.COM", false, "http://novel.example.com"},
      {"http://example.com:8080/", false, "http://example.com:8080"},
      {"https://Example.com:8443/novels/", false, "https://example.com:8443/novels"},
      {"http://127.0.0.1:41234", false, "http://127.0.0.1:41234"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(SiteIdentity(cases[i].base, cases[i].builtIn), cases[i].identity)
        << "case " << i << ": " << cases[i].base;
  }
}

TEST(SiteIdentityTest, StoredAddressesOfTheBuiltInSiteAreItsIdentity) {
  const auto [low, high] = EphemeralPortRange();
  ASSERT_LE(low, high);
  const struct {
    std::string stored;
    std::string identity;
  } cases[] = {
      {BuiltInAddress(0), kBuiltIn},
      {BuiltInAddress(1), kBuiltIn},
      {BuiltInAddress(0) + "/", kBuiltIn},
      {kBuiltIn, kBuiltIn},
      // A port chosen by hand is a site of one's own.
      {"http://127.0.0.1:" + std::to_string(low - 1),
       "http://127.0.0.1:" + std::to_string(low - 1)},
      {"https://127.0.0.1:" + std::to_string(low), "https://127.0.0.1:" + std::to_string(low)},
      {"HTTP://Example.com:80", "http://example.com"},
      {"http://example.com", "http://example.com"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(StoredSiteIdentity(cases[i].stored), cases[i].identity)
        << "case " << i << ": " << cases[i].stored;
  }
}

TEST(SiteIdentityTest, RequestsGoToTheCurrentAddress) {
  const SiteOfThisRun run(BuiltInAddress(2), /*builtIn=*/true);
  EXPECT_EQ(CurrentSiteIdentity(), kBuiltIn);
  EXPECT_EQ(SiteAddress(kBuiltIn), BuiltInAddress(2));
  EXPECT_EQ(SiteAddress("https://example.com"), "https://example.com");
  const struct {
    std::string identity;
    std::string stored;
    std::string now;
  } cases[] = {
      {kBuiltIn, BuiltInAddress(0) + "/book/7/index.html",
       BuiltInAddress(2) + "/book/7/index.html"},
      {kBuiltIn, BuiltInAddress(2) + "/cover/7.png", BuiltInAddress(2) + "/cover/7.png"},
      {kBuiltIn, "", ""},
      {"http://example.com", "http://example.com/book/7/index.html",
       "http://example.com/book/7/index.html"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(CurrentAddressOf(cases[i].identity, cases[i].stored), cases[i].now) << "case " << i;
  }
}

TEST(SiteIdentityTest, ARealSiteIsReadAtTheAddressAsGiven) {
  const SiteOfThisRun run("HTTP://Example.com:80", /*builtIn=*/false);
  EXPECT_EQ(CurrentSiteIdentity(), "http://example.com");
  EXPECT_EQ(SiteAddress("http://example.com"), "HTTP://Example.com:80");
  // The built-in site is not running: its addresses stay as stored.
  EXPECT_EQ(SiteAddress(kBuiltIn), "");
  EXPECT_EQ(CurrentAddressOf(kBuiltIn, BuiltInAddress(0) + "/x"), BuiltInAddress(0) + "/x");
}

class SiteMergeTest : public LibraryTest {
 protected:
  // Marks the library as written by the version before the identities and
  // opens it again, as the next start of the program does.
  void ReopenAsOldLibrary() {
    store_->WithDb([](SqliteDb& db) { ASSERT_TRUE(db.Execute("PRAGMA user_version=2")); });
    store_.reset();
    store_ = OpenStore();
    ASSERT_NE(store_, nullptr);
  }

  BookRecord Book(const std::string& site, const std::string& id, const std::string& title) {
    BookRecord book;
    book.key = {site, id};
    book.title = title;
    book.author = "author";
    book.coverUrl = site + "/cover/" + id + ".png";
    return book;
  }

  // The distinct site texts left in a table.
  std::set<std::string> SitesIn(const char* table) {
    return store_->WithDb([&](SqliteDb& db) {
      std::set<std::string> sites;
      Statement statement(db, std::string("SELECT DISTINCT site FROM ") + table);
      while (statement.Step()) sites.insert(statement.Bytes(0));
      return sites;
    });
  }
};

TEST_F(SiteMergeTest, ALibraryWrittenWithTwoOldPortsIsMergedWithNothingLost) {
  const std::string first = BuiltInAddress(0);
  const std::string second = BuiltInAddress(1);
  const ChapterRow volume{true, "", "volume", -1};
  auto chapter = [](const char* id) { return ChapterRow{false, id, std::string("c") + id, 0}; };

  // First run: book 1 read to chapter 2 and three chapters kept; book 2
  // added to the shelf only.
  now_ = 1'700'000'000;
  ASSERT_TRUE(NoteBookRead(*store_, Book(first, "1", "old title")));
  ASSERT_TRUE(AddToShelf(*store_, Book(first, "2", "second book")));
  ASSERT_TRUE(StoreChapterList(*store_, {first, "1"}, {volume, chapter("11"), chapter("12")},
                               ListSeenBy::kReader));
  ASSERT_TRUE(SaveChapterListAddress(*store_, {first, "1"}, first + "/book/1/index.html"));
  for (const char* id : {"11", "12"})
    ASSERT_TRUE(KeepChapter(*store_, {first, "1"}, id, "t", std::string("first ") + id));
  ASSERT_TRUE(SaveSetting(*store_, "note\t" + first + "\t1", "from the first run"));

  // Second run, on another port: the book read further, a longer list, one
  // more chapter kept and one kept again.
  now_ = 1'700'000'500;
  ASSERT_TRUE(NoteBookRead(*store_, Book(second, "1", "new title")));
  ASSERT_TRUE(StoreChapterList(*store_, {second, "1"},
                               {volume, chapter("11"), chapter("12"), chapter("13")},
                               ListSeenBy::kReader));
  ASSERT_TRUE(SaveChapterListAddress(*store_, {second, "1"}, second + "/book/1/index.html"));
  ASSERT_TRUE(KeepChapter(*store_, {second, "1"}, "12", "t", "second 12"));
  ASSERT_TRUE(KeepChapter(*store_, {second, "1"}, "13", "t", "second 13"));
  ASSERT_TRUE(SaveProgress(*store_, {second, "1"}, {"12", "c12", 1, 0.25}));
  ASSERT_TRUE(SaveSetting(*store_, "note\t" + second + "\t1", "from the second run"));
  // A reader of the first run saved its place last; the book was taken off
  // the shelf under the second port only.
  now_ = 1'700'000'900;
  ASSERT_TRUE(SaveProgress(*store_, {first, "1"}, {"13", "c13", 2, 0.75}));
  ASSERT_TRUE(RemoveFromShelf(*store_, {second, "1"}));
  ASSERT_TRUE(SaveDownload(*store_, {{first, "1"}, DownloadState::kPaused, 3, 2}));
  // A real site written with its address as typed.
  ASSERT_TRUE(NoteBookRead(*store_, Book("HTTP://Example.com:80", "9", "elsewhere")));

  ReopenAsOldLibrary();
  const BookKey book1{kBuiltIn, "1"};

  // One book on the shelf for each, with the newest texts.
  const std::vector<BookRecord> shelf = ShelfBooks(*store_);
  ASSERT_EQ(shelf.size(), 3u);
  const std::optional<BookRecord> merged = FindBook(*store_, book1);
  ASSERT_TRUE(merged);
  EXPECT_TRUE(merged->onShelf);
  EXPECT_EQ(merged->title, "new title");
  EXPECT_EQ(merged->addedAt, 1'700'000'000);
  EXPECT_EQ(merged->lastReadAt, 1'700'000'500);
  EXPECT_TRUE(FindBook(*store_, {kBuiltIn, "2"}));
  EXPECT_TRUE(FindBook(*store_, {"http://example.com", "9"}));

  // The newest progress wins.
  const std::optional<ReadingProgress> progress = LoadProgress(*store_, book1);
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->chapterId, "13");
  EXPECT_EQ(progress->fraction, 0.75);

  // Kept chapters united; the chapter kept twice keeps its later copy.
  EXPECT_EQ(KeptChapterCount(*store_, book1), 3);
  EXPECT_EQ(FindKeptChapter(*store_, book1, "11")->text, "first 11");
  EXPECT_EQ(FindKeptChapter(*store_, book1, "12")->text, "second 12");

  // The list stored last, with its counts, and the address moved with it.
  const std::vector<ChapterRow> rows = StoredChapterList(*store_, book1);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows.back().chapterId, "13");
  EXPECT_TRUE(WholeListKept(*store_, book1));
  EXPECT_EQ(ChapterCheck(*store_, book1).chapterCount, 3);
  EXPECT_EQ(ChapterCheck(*store_, book1).newChapters, 0);
  EXPECT_EQ(ChapterListAddress(*store_, book1), second + "/book/1/index.html");
  EXPECT_EQ(FindDownload(*store_, book1)->done, 2);
  EXPECT_EQ(FindSetting(*store_, "note\t" + kBuiltIn + "\t1"), "from the second run");
  EXPECT_FALSE(FindSetting(*store_, "note\t" + first + "\t1"));

  // Nothing is left under an old address.
  for (const char* table :
       {"books", "progress", "chapter_rows", "chapter_checks", "kept_chapters", "downloads"}) {
    const std::set<std::string> sites = SitesIn(table);
    EXPECT_EQ(sites.count(first) + sites.count(second), 0u) << table;
  }

  // Started again on a third port, the stored addresses follow it.
  const SiteOfThisRun run(BuiltInAddress(2), /*builtIn=*/true);
  EXPECT_EQ(ChapterListAddress(*store_, book1), BuiltInAddress(2) + "/book/1/index.html");
  EXPECT_EQ(FindBook(*store_, book1)->coverUrl, BuiltInAddress(2) + "/cover/1.png");
}

TEST_F(SiteMergeTest, AShelfFileOfAnEarlierVersionLandsOnTheIdentity) {
  const std::string json = R"({"format": "tavelin-shelf", "version": 1, "books": [
    {"site": ")" + BuiltInAddress(0) +
                           R"(", "id": "1", "title": "t", "onShelf": true,
     "progress": {"chapterId": "11", "chapterIndex": 0, "fraction": 0.5, "updatedAt": 1}},
    {"site": ")" + BuiltInAddress(1) +
                           R"(", "id": "1", "title": "t", "onShelf": true,
     "progress": {"chapterId": "12", "chapterIndex": 1, "fraction": 0.5, "updatedAt": 2}},
    {"site": "HTTPS://Example.com:443", "id": "2"}]})";
  GbkText error;
  ASSERT_TRUE(ImportShelfJson(*store_, json, nullptr, &error)) << error;
  EXPECT_EQ(ShelfBooks(*store_).size(), 2u);
  EXPECT_EQ(LoadProgress(*store_, {kBuiltIn, "1"})->chapterId, "12");
  EXPECT_TRUE(FindBook(*store_, {"https://example.com", "2"}));

  // What is exported now names the identity and comes back to the same book.
  const std::string exported = ExportShelfJson(*store_);
  EXPECT_NE(exported.find(R"("site": "sample-site")"), std::string::npos) << exported;
  ASSERT_TRUE(ImportShelfJson(*store_, exported, nullptr, &error)) << error;
  EXPECT_EQ(ShelfBooks(*store_).size(), 2u);
}
