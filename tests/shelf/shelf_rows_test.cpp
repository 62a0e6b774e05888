// What each row of the shelf shows, read from the library: progress against
// the stored list, new chapters and failed checks, what is kept offline,
// titles shared by books of different sites, and the read time.

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/charset.h"
#include "library/chapter_lists.h"
#include "library/kept_chapters.h"
#include "library/library_test_env.h"
#include "library/reading_progress.h"
#include "library/site_identity.h"
#include "shelf/shelf_rows.h"

namespace {

std::vector<ChapterRow> Chapters(int count) {
  std::vector<ChapterRow> rows;
  for (int i = 0; i < count; ++i)
    rows.push_back(
        {false, std::to_string(1000000 + i), "第"_gbk + NumberToText(i + 1) + "章"_gbk, i});
  return rows;
}

BookRecord Book(const GbkText& site, const GbkText& id, const GbkText& title) {
  BookRecord book;
  book.key = {site, id};
  book.title = title;
  book.author = "作者"_gbk;
  return book;
}

// Shows the read time in UTC while the test runs.
class ShelfRowsTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz, hadTz_ = true;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_) {
      setenv("TZ", savedTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    LibraryTest::TearDown();
  }

 private:
  std::string savedTz_;
  bool hadTz_ = false;
};

}  // namespace

TEST_F(ShelfRowsTest, EachBookShowsItsProgressChecksAndKeptChapters) {
  struct Case {
    const char* what;
    int readerList;       // chapters when the reader had the list; -1: none stored
    int checkList;        // chapters a later check brought; -1: no check
    const char* failure;  // a failed check after that, or null
    int readIndex;        // chapter read last, from 0; -1: never read
    int keptFromList;     // chapters of the list kept offline
    int keptElsewhere;    // kept chapters the stored list no longer has
    const char* progress;
    const char* newChapters;
    const char* offline;
  };
  // The table is written in UTF-8; the rows are GBK.
  auto gbk = [](const char* utf8) { return utf8 ? Utf8ToGbk(utf8) : GbkText(); };
  const Case cases[] = {
      {"never read nor checked", -1, -1, nullptr, -1, 0, 0, "未读", "未检查", ""},
      {"read, nothing new", 10, -1, nullptr, 2, 0, 0, "第3/10章", "0", ""},
      {"a check found four new", 6, 10, nullptr, 2, 0, 0, "第3/10章", "4", ""},
      {"the list shrank below the chapter read", 5, -1, nullptr, 11, 0, 0, "第12章", "0", ""},
      {"the last check failed", 5, 7, "无法连接站点", 0, 0, 0, "第1/7章", "检查失败", ""},
      {"first check failed, no list", -1, -1, "站点返回错误 HTTP 500", 0, 0, 0, "第1章", "检查失败",
       ""},
      {"partly kept", 5, -1, nullptr, 0, 2, 0, "第1/5章", "0", "已离线 2/5"},
      {"kept whole", 3, -1, nullptr, 0, 3, 0, "第1/3章", "0", "已离线"},
      {"more kept than listed", 2, -1, nullptr, -1, 0, 3, "未读", "0", "已离线 3/3"},
      {"kept without a list", -1, -1, nullptr, -1, 0, 1, "未读", "未检查", "已离线 1/1"},
  };
  int id = 20000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BookRecord book = Book(kBookA.site, NumberToText(++id), gbk(c.what));
    ASSERT_TRUE(AddToShelf(*store_, book));
    if (c.readerList >= 0) {
      ASSERT_TRUE(StoreChapterList(*store_, book.key, Chapters(c.readerList), ListSeenBy::kReader));
    }
    if (c.checkList >= 0) {
      ASSERT_TRUE(StoreChapterList(*store_, book.key, Chapters(c.checkList), ListSeenBy::kCheck));
    }
    if (c.failure) {
      ASSERT_TRUE(RecordCheckFailure(*store_, book.key, gbk(c.failure)));
    }
    if (c.readIndex >= 0) {
      ASSERT_TRUE(
          SaveProgress(*store_, book.key,
                       {NumberToText(1000000 + c.readIndex), "读到的章"_gbk, c.readIndex, 0.5, 0}));
    }
    for (int i = 0; i < c.keptFromList; ++i)
      ASSERT_TRUE(KeepChapter(*store_, book.key, NumberToText(1000000 + i), "章"_gbk, "正文"_gbk));
    for (int i = 0; i < c.keptElsewhere; ++i)
      ASSERT_TRUE(KeepChapter(*store_, book.key, NumberToText(9000000 + i), "章"_gbk, "正文"_gbk));

    const ShelfRow row = ShelfRowOf(*store_, book, false);
    EXPECT_EQ(row.book.key, book.key);
    EXPECT_EQ(row.title, gbk(c.what));
    EXPECT_EQ(row.author, "作者"_gbk);
    EXPECT_EQ(row.chapter, c.readIndex >= 0 ? "读到的章"_gbk : GbkText());
    EXPECT_EQ(row.progress, gbk(c.progress));
    EXPECT_EQ(row.newChapters, gbk(c.newChapters));
    EXPECT_EQ(row.newChaptersTip, gbk(c.failure));
    EXPECT_EQ(row.offline, gbk(c.offline));
  }
}

TEST_F(ShelfRowsTest, SharedTitlesNameTheirSiteAndRowsComeMostRecentlyReadFirst) {
  const GbkText other = kBookOtherSite.site;
  const GbkText builtIn(kBuiltInSiteIdentity);
  // Added at 1 700 000 000 (2023-11-14 22:13:20 UTC), one read a minute
  // later, one a minute after that; the unique title was only added.
  ASSERT_TRUE(AddToShelf(*store_, Book(other, "10001", "同名书"_gbk)));
  ASSERT_TRUE(AddToShelf(*store_, Book(other, "10003", "独有书"_gbk)));
  // The same title off the shelf does not make a title shared.
  ASSERT_TRUE(AddToShelf(*store_, Book(other, "10009", "独有书"_gbk)));
  ASSERT_TRUE(RemoveFromShelf(*store_, {other, "10009"}));
  now_ += 60;
  ASSERT_TRUE(NoteBookRead(*store_, Book(builtIn, "10001", "同名书"_gbk)));
  now_ += 60;
  ASSERT_TRUE(NoteBookRead(*store_, Book(other, "10001", "同名书"_gbk)));

  const std::vector<ShelfRow> rows = ShelfRows(*store_);
  ASSERT_EQ(rows.size(), 3u);
  struct Expected {
    BookKey key;
    GbkText title;
    GbkText titleTip;
    GbkText readAt;
  };
  const Expected expected[] = {
      {{other, "10001"},
       "同名书（"_gbk + other + "）"_gbk,
       "站点："_gbk + other + "\n书号：10001"_gbk,
       "2023-11-14 22:15"},
      {{builtIn, "10001"},
       "同名书（示例站点）"_gbk,
       "站点：示例站点\n书号：10001"_gbk,
       "2023-11-14 22:14"},
      {{other, "10003"}, "独有书"_gbk, "站点："_gbk + other + "\n书号：10003"_gbk, ""},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].book.key, expected[i].key);
    EXPECT_EQ(rows[i].title, expected[i].title);
    EXPECT_EQ(rows[i].siteNamed, expected[i].title != "独有书"_gbk);
    EXPECT_EQ(rows[i].titleTip, expected[i].titleTip);
    EXPECT_EQ(rows[i].readAt, expected[i].readAt);
  }
}
