// News of new chapters: told once per chapter, never for chapters the reader
// has had, never for a book not followed or not on the shelf; the quiet
// hours across midnight; the notification's texts.

#include <gtest/gtest.h>

#include <set>

#include "base/gbk_literal.h"
#include "library/chapter_lists.h"
#include "library/library_test_env.h"
#include "shelf/chapter_news.h"
#include "shelf/shelf_books.h"

namespace {

std::vector<ChapterRow> Rows(int count) {
  std::vector<ChapterRow> rows(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    rows[static_cast<std::size_t>(i)].chapterId = std::to_string(500 + i);
    rows[static_cast<std::size_t>(i)].title = "c" + std::to_string(i);
  }
  return rows;
}

}  // namespace

class ChapterNewsTest : public LibraryTest {
 protected:
  BookKey Shelve(const std::string& id, const GbkText& title, int chapters) {
    BookRecord book;
    book.key = {"http://site.test", id};
    book.title = title;
    EXPECT_TRUE(AddToShelf(*store_, book));
    EXPECT_TRUE(StoreChapterList(*store_, book.key, Rows(chapters), ListSeenBy::kReader));
    return book.key;
  }
  void CheckFinds(const BookKey& key, int chapters) {
    ASSERT_TRUE(StoreChapterList(*store_, key, Rows(chapters), ListSeenBy::kCheck));
  }
};

TEST_F(ChapterNewsTest, EachChapterIsToldOnceAndOnlyForFollowedBooksOnTheShelf) {
  const BookKey alpha = Shelve("1", "Alpha", 10);
  const BookKey bravo = Shelve("2", "Bravo", 5);
  const BookKey muted = Shelve("3", "Muted", 5);
  ASSERT_TRUE(SetBookFollowed(*store_, muted, false));
  EXPECT_TRUE(TakeChapterNews(*store_).empty());  // nothing new yet

  CheckFinds(alpha, 12);
  CheckFinds(bravo, 6);
  CheckFinds(muted, 9);
  std::vector<ChapterNews> news = TakeChapterNews(*store_);
  ASSERT_EQ(news.size(), 2u);
  EXPECT_EQ(std::set<GbkText>({news[0].title, news[1].title}),
            std::set<GbkText>({"Alpha", "Bravo"}));
  for (const ChapterNews& item : news) {
    EXPECT_EQ(item.newChapters, item.key == alpha ? 2 : 1);
    EXPECT_EQ(item.latestChapter, item.key == alpha ? "c11" : "c5");
  }
  // Told: the same chapters are not told again, the next one is.
  EXPECT_TRUE(TakeChapterNews(*store_).empty());
  CheckFinds(alpha, 13);
  news = TakeChapterNews(*store_);
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0].key, alpha);
  EXPECT_EQ(news[0].newChapters, 1);

  // Chapters the reader has had since are not news; following again tells
  // of what came while muted; a book taken off the shelf is never told of.
  ASSERT_TRUE(StoreChapterList(*store_, bravo, Rows(8), ListSeenBy::kReader));
  CheckFinds(bravo, 8);
  EXPECT_TRUE(TakeChapterNews(*store_).empty());
  ASSERT_TRUE(SetBookFollowed(*store_, muted, true));
  EXPECT_TRUE(BookFollowed(*store_, muted));
  ASSERT_TRUE(RemoveFromShelf(*store_, alpha));
  CheckFinds(alpha, 20);
  news = TakeChapterNews(*store_);
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0].key, muted);
  EXPECT_EQ(news[0].newChapters, 4);
}

TEST_F(ChapterNewsTest, QuietHoursAndSettingsSurviveAReopen) {
  const struct {
    QuietHours quiet;
    int minute;
    bool quietNow;
  } cases[] = {
      {{true, 22 * 60, 7 * 60}, 23 * 60, true},      // across midnight, before it
      {{true, 22 * 60, 7 * 60}, 0, true},            // midnight itself
      {{true, 22 * 60, 7 * 60}, 7 * 60 - 1, true},   // the last quiet minute
      {{true, 22 * 60, 7 * 60}, 7 * 60, false},      // the end is not quiet
      {{true, 22 * 60, 7 * 60}, 12 * 60, false},     // midday
      {{true, 13 * 60, 14 * 60}, 13 * 60 + 30, true},  // within one day
      {{true, 13 * 60, 14 * 60}, 14 * 60 + 1, false},
      {{true, 9 * 60, 9 * 60}, 9 * 60, false},       // equal ends: none
      {{false, 0, 23 * 60}, 60, false},              // off
  };
  for (const auto& c : cases)
    EXPECT_EQ(InQuietHours(c.quiet, c.minute), c.quietNow)
        << QuietHoursText(c.quiet) << " at minute " << c.minute;

  EXPECT_FALSE(ParseQuietHours("25:00-07:00").on);
  EXPECT_FALSE(ParseQuietHours("22:00").on);
  EXPECT_FALSE(LoadNewsSettings(*store_).quiet.on);
  EXPECT_TRUE(LoadNewsSettings(*store_).notify);
  NewsSettings settings;
  settings.notify = false;
  settings.quiet = {true, 21 * 60 + 30, 6 * 60 + 5};
  ASSERT_TRUE(SaveNewsSettings(*store_, settings));
  store_ = OpenStore();
  const NewsSettings back = LoadNewsSettings(*store_);
  EXPECT_FALSE(back.notify);
  EXPECT_TRUE(back.quiet.on);
  EXPECT_EQ(QuietHoursText(back.quiet), "21:30-06:05");
}

TEST_F(ChapterNewsTest, TheSummaryNamesUpToFourBooks) {
  std::vector<ChapterNews> news;
  for (const char* title : {"A", "B", "C"}) news.push_back({{"s", title}, title, 2, "x"});
  EXPECT_EQ(NewsSummary(news), "3 本书有新章节：《A》、《B》、《C》"_gbk);
  EXPECT_EQ(NewsBody({news[0]}), "《A》新增 2 章：x"_gbk);
  for (const char* title : {"D", "E"}) news.push_back({{"s", title}, title, 1, ""});
  EXPECT_EQ(NewsSummary(news), "5 本书有新章节：《A》、《B》、《C》、《D》等"_gbk);
  EXPECT_EQ(NewsBody({news[4]}), "《E》新增 1 章"_gbk);
}
