// What the library keeps: progress, chapter lists and their check state,
// kept chapters, downloads, settings.

#include <cmath>

#include "downloads/downloads.h"
#include "library/chapter_lists.h"
#include "library/kept_chapters.h"
#include "library/library_settings.h"
#include "library/reading_progress.h"
#include "library_test_env.h"

namespace {

// Builds a chapter list. With `withVolume` it starts with a volume row (no id, index -1), then
// adds `count` chapters with ids from 1000000 and titles numbered from 1. Every chapter row
// carries index 99, so a test can see that the store numbers chapters itself; Chapters(3, true)
// gives four rows with ids 1000000 to 1000002.
std::vector<ChapterRow> Chapters(int count, bool withVolume = false) {
  std::vector<ChapterRow> rows;
  if (withVolume) rows.push_back({true, "", "第一卷 起"_gbk, -1});
  for (int i = 0; i < count; ++i)
    rows.push_back(
        {false, std::to_string(1000000 + i), "第"_gbk + std::to_string(i + 1) + "章"_gbk, 99});
  return rows;
}

}  // namespace

TEST_F(LibraryTest, ProgressRoundTripsAndKeepsItsValuesInRange) {
  EXPECT_FALSE(LoadProgress(*store_, kBookA).has_value());
  // The value 0 given for the time comes back as the fixture clock's 1'700'000'000, so the store
  // stamps each save itself. No text offset is given here, and -1 comes back.
  const ReadingProgress first{"1000012", "第十三章 夜雨"_gbk, 12, 0.375, 0};
  ASSERT_TRUE(SaveProgress(*store_, kBookA, first));
  auto loaded = LoadProgress(*store_, kBookA);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->chapterId, "1000012");
  EXPECT_EQ(loaded->chapterTitle, first.chapterTitle);
  EXPECT_EQ(loaded->chapterIndex, 12);
  EXPECT_DOUBLE_EQ(loaded->fraction, 0.375);
  EXPECT_EQ(loaded->updatedAt, 1'700'000'000);
  EXPECT_EQ(loaded->textOffset, -1);
  // The same book id under another site is a different key and has no progress.
  EXPECT_FALSE(LoadProgress(*store_, kBookOtherSite).has_value());

  // Each case pairs out-of-range values with what is stored. A fraction is held to 0..1 (1.5 gives
  // 1.0, while -0.2 and NaN give 0.0). A negative index becomes 0 and a negative offset becomes
  // -1. An offset of five billion, past 32 bits, comes back whole.
  struct {
    double fraction;
    int index;
    std::int64_t textOffset;
    double storedFraction;
    int storedIndex;
    std::int64_t storedTextOffset;
  } const cases[] = {{1.5, 3, 4000, 1.0, 3, 4000},
                     {-0.2, -4, -7, 0.0, 0, -1},
                     {std::nan(""), 2, 0, 0.0, 2, 0},
                     {1.0, 0, -1, 1.0, 0, -1},
                     {0.5, 1, 5'000'000'000, 0.5, 1, 5'000'000'000}};
  for (const auto& c : cases) {
    // Moving the clock 5 seconds before each save shows that every save renews updatedAt.
    now_ += 5;
    ASSERT_TRUE(SaveProgress(*store_, kBookA, {"1", "t", c.index, c.fraction, 0, c.textOffset}));
    loaded = LoadProgress(*store_, kBookA);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_DOUBLE_EQ(loaded->fraction, c.storedFraction) << c.fraction;
    EXPECT_EQ(loaded->chapterIndex, c.storedIndex) << c.index;
    EXPECT_EQ(loaded->textOffset, c.storedTextOffset) << c.textOffset;
    EXPECT_EQ(loaded->updatedAt, now_.load());
  }
}

// A library from before text offsets: its progress table has no offset
// column. Opening it adds the column; its rows keep their place, known by
// the fraction alone, and new saves keep offsets.
TEST_F(LibraryTest, ProgressOfALibraryWithoutTextOffsetsStillLoads) {
  // Makes the file look like schema version 3: the offset column is dropped and a row is written
  // with its keys as blobs, which LoadProgress then finds under kBookA.
  ASSERT_TRUE(store_->WithDb([](SqliteDb& db) {
    return db.Execute("ALTER TABLE progress DROP COLUMN text_offset") &&
           db.Execute(
               "INSERT INTO progress (site, book_id, chapter_id, chapter_title, chapter_index, "
               "fraction, updated_at) VALUES (CAST('http://127.0.0.1:18080' AS BLOB), "
               "CAST('10001' AS BLOB), CAST('1000007' AS BLOB), CAST('ch8' AS BLOB), 7, 0.625, "
               "1600000000)") &&
           db.Execute("PRAGMA user_version=3");
  }));
  // Closing and reopening the store is what runs the upgrade on the file.
  store_.reset();
  store_ = OpenStore();
  ASSERT_NE(store_, nullptr);

  const std::optional<ReadingProgress> old = LoadProgress(*store_, kBookA);
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->chapterId, "1000007");
  EXPECT_EQ(old->chapterTitle, "ch8");
  EXPECT_EQ(old->chapterIndex, 7);
  EXPECT_DOUBLE_EQ(old->fraction, 0.625);
  EXPECT_EQ(old->updatedAt, 1'600'000'000);
  EXPECT_EQ(old->textOffset, -1);

  // Once the column is back, a save keeps its offset of 321.
  ASSERT_TRUE(SaveProgress(*store_, kBookA, {"1000008", "ch9", 8, 0.5, 0, 321}));
  EXPECT_EQ(LoadProgress(*store_, kBookA)->textOffset, 321);
}

TEST_F(LibraryTest, ChapterListIsReplacedWholeAndCountsNewChapters) {
  EXPECT_EQ(ChapterCheck(*store_, kBookA).state, ChapterCheckState::State::kNeverChecked);

  // A list stored by the reader counts as read: three chapters, checked, none new. The volume row
  // is stored but not counted as a chapter.
  ASSERT_TRUE(StoreChapterList(*store_, kBookA, Chapters(3, true), ListSeenBy::kReader));
  std::vector<ChapterRow> rows = StoredChapterList(*store_, kBookA);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_TRUE(rows[0].volume);
  EXPECT_EQ(rows[0].chapterIndex, -1);
  EXPECT_EQ(rows[0].title, "第一卷 起"_gbk);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(rows[i + 1].volume);
    EXPECT_EQ(rows[i + 1].chapterIndex, i);  // from the order, not from the caller
    EXPECT_EQ(rows[i + 1].chapterId, std::to_string(1000000 + i));
  }
  ChapterCheckState check = ChapterCheck(*store_, kBookA);
  EXPECT_EQ(check.state, ChapterCheckState::State::kChecked);
  EXPECT_EQ(check.chapterCount, 3);
  EXPECT_EQ(check.newChapters, 0);

  // A check brings a longer list: the difference is new.
  now_ += 100;
  // countAtRead stays at the 3 the reader saw, so 7 chapters give 7 - 3 = 4 new.
  ASSERT_TRUE(StoreChapterList(*store_, kBookA, Chapters(7), ListSeenBy::kCheck));
  EXPECT_EQ(StoredChapterList(*store_, kBookA).size(), 7u);
  check = ChapterCheck(*store_, kBookA);
  EXPECT_EQ(check.chapterCount, 7);
  EXPECT_EQ(check.countAtRead, 3);
  EXPECT_EQ(check.newChapters, 4);
  EXPECT_EQ(check.checkedAt, now_.load());

  // A failed check is its own state: not "nothing new", and the list stays.
  now_ += 100;
  // The failure keeps its message and time, and LastCheckTime follows it too.
  ASSERT_TRUE(RecordCheckFailure(*store_, kBookA, "站点返回错误 HTTP 500"_gbk));
  check = ChapterCheck(*store_, kBookA);
  EXPECT_EQ(check.state, ChapterCheckState::State::kFailed);
  EXPECT_EQ(check.failure, "站点返回错误 HTTP 500"_gbk);
  EXPECT_EQ(check.checkedAt, now_.load());
  EXPECT_EQ(StoredChapterList(*store_, kBookA).size(), 7u);
  EXPECT_EQ(LastCheckTime(*store_, kBookA), now_.load());

  // The next good check clears the failure; the reader reading the list
  // sees every chapter.
  ASSERT_TRUE(StoreChapterList(*store_, kBookA, Chapters(8), ListSeenBy::kCheck));
  EXPECT_EQ(ChapterCheck(*store_, kBookA).state, ChapterCheckState::State::kChecked);
  // The failure left countAtRead at 3, so 8 chapters give 5 new; the reader then storing the same
  // 8 brings it to 0.
  EXPECT_EQ(ChapterCheck(*store_, kBookA).newChapters, 5);
  ASSERT_TRUE(StoreChapterList(*store_, kBookA, Chapters(8), ListSeenBy::kReader));
  EXPECT_EQ(ChapterCheck(*store_, kBookA).newChapters, 0);
  // A shorter list never gives a negative count.
  ASSERT_TRUE(StoreChapterList(*store_, kBookA, Chapters(2), ListSeenBy::kCheck));
  // Against a countAtRead of 8, two chapters would give -6, which is shown as 0.
  EXPECT_EQ(ChapterCheck(*store_, kBookA).newChapters, 0);

  // A book whose first check failed has no list and is failed, not new.
  ASSERT_TRUE(RecordCheckFailure(*store_, kBookB, "无法连接站点"_gbk));
  EXPECT_EQ(ChapterCheck(*store_, kBookB).state, ChapterCheckState::State::kFailed);
  EXPECT_TRUE(StoredChapterList(*store_, kBookB).empty());
}

TEST_F(LibraryTest, KeptChapterIsNeverReplacedByAnEmptyText) {
  const GbkText text = "　　夜雨打在青灯上。\n　　他合上了书。"_gbk;
  // A text is kept first, so that the empty text below has something it could overwrite.
  ASSERT_TRUE(KeepChapter(*store_, kBookA, "1000001", "第二章"_gbk, text));
  GbkText error;
  // An empty text is refused with an error message, and the earlier text, title and time stay.
  EXPECT_FALSE(KeepChapter(*store_, kBookA, "1000001", "第二章"_gbk, "", &error));
  EXPECT_NE(error, "");
  auto kept = FindKeptChapter(*store_, kBookA, "1000001");
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->text, text);
  EXPECT_EQ(kept->title, "第二章"_gbk);
  EXPECT_EQ(kept->keptAt, 1'700'000'000);

  // A text with zero bytes and any GBK bytes comes back byte for byte.
  const GbkText odd("a\0b\x81\x40\xfe", 6);
  ASSERT_TRUE(KeepChapter(*store_, kBookA, "1000001", "新"_gbk, odd));
  EXPECT_EQ(FindKeptChapter(*store_, kBookA, "1000001")->text, odd);
  // An empty text for a chapter not yet kept is refused too, and no row is stored.
  EXPECT_FALSE(KeepChapter(*store_, kBookA, "1000002", "空"_gbk, ""));
  EXPECT_FALSE(FindKeptChapter(*store_, kBookA, "1000002").has_value());
}

TEST_F(LibraryTest, KeptChapterCountsAndTheWholeList) {
  EXPECT_FALSE(WholeListKept(*store_, kBookA));  // no list at all
  ASSERT_TRUE(StoreChapterList(*store_, kBookA, Chapters(3, true), ListSeenBy::kReader));
  // With a list but nothing kept the answer is no, and the loop checks that it stays no until the
  // last of the three chapters is kept.
  EXPECT_FALSE(WholeListKept(*store_, kBookA));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(WholeListKept(*store_, kBookA)) << i;
    ASSERT_TRUE(KeepChapter(*store_, kBookA, std::to_string(1000000 + i), "t", "text"));
  }
  EXPECT_EQ(KeptChapterCount(*store_, kBookA), 3);
  EXPECT_EQ(KeptChapterIds(*store_, kBookA),
            (std::vector<GbkText>{"1000000", "1000001", "1000002"}));
  // The volume row needs no kept text: three kept chapters make the four-row list whole.
  EXPECT_TRUE(WholeListKept(*store_, kBookA));
  // The same chapter ids in another book do not count for this one.
  EXPECT_EQ(KeptChapterCount(*store_, kBookOtherSite), 0);
  EXPECT_TRUE(KeptChapterIds(*store_, kBookOtherSite).empty());
  // This book's list names the same ids, but none of them is kept under its key.
  ASSERT_TRUE(StoreChapterList(*store_, kBookOtherSite, Chapters(3), ListSeenBy::kReader));
  EXPECT_FALSE(WholeListKept(*store_, kBookOtherSite));
  // A longer list is no longer wholly kept.
  ASSERT_TRUE(StoreChapterList(*store_, kBookA, Chapters(4), ListSeenBy::kCheck));
  EXPECT_FALSE(WholeListKept(*store_, kBookA));
  ASSERT_TRUE(DropKeptChapters(*store_, kBookA));
  EXPECT_EQ(KeptChapterCount(*store_, kBookA), 0);
  EXPECT_TRUE(KeptChapterIds(*store_, kBookA).empty());
}

TEST_F(LibraryTest, DownloadStateAndFailuresSurviveReopening) {
  // Three downloads in three states, saved one second apart on the clock.
  ASSERT_TRUE(SaveDownload(*store_, {kBookA, DownloadState::kRunning, 40, 12, 0}));
  now_ += 1;
  ASSERT_TRUE(SaveDownload(*store_, {kBookB, DownloadState::kDone, 10, 10, 0}));
  now_ += 1;
  ASSERT_TRUE(SaveDownload(*store_, {kBookOtherSite, DownloadState::kPaused, 5, 1, 0}));
  ASSERT_TRUE(RecordChapterFailure(*store_, kBookA, "1000007", "无法连接站点"_gbk));
  // A second failure of chapter 1000007 raises its attempts to 2 and replaces its error; 1000009
  // fails once.
  ASSERT_TRUE(RecordChapterFailure(*store_, kBookA, "1000007", "站点返回错误 HTTP 503"_gbk));
  ASSERT_TRUE(RecordChapterFailure(*store_, kBookA, "1000009", "页面为空"_gbk));

  store_.reset();  // the program quits mid-download
  store_ = OpenStore();
  ASSERT_NE(store_, nullptr);

  // Only the running and the paused downloads are unfinished; the done one is still found by key
  // but left out here.
  std::vector<DownloadRecord> unfinished = UnfinishedDownloads(*store_);
  ASSERT_EQ(unfinished.size(), 2u);
  EXPECT_EQ(unfinished[0].key, kBookA);
  EXPECT_EQ(unfinished[0].state, DownloadState::kRunning);
  EXPECT_EQ(unfinished[0].total, 40);
  EXPECT_EQ(unfinished[0].done, 12);
  EXPECT_EQ(unfinished[1].key, kBookOtherSite);
  EXPECT_EQ(unfinished[1].state, DownloadState::kPaused);
  EXPECT_EQ(FindDownload(*store_, kBookB)->state, DownloadState::kDone);

  std::vector<ChapterFailure> failures = ChapterFailures(*store_, kBookA);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].chapterId, "1000007");
  EXPECT_EQ(failures[0].attempts, 2);
  EXPECT_EQ(failures[0].lastError, "站点返回错误 HTTP 503"_gbk);
  EXPECT_EQ(failures[1].attempts, 1);

  ASSERT_TRUE(ClearChapterFailure(*store_, kBookA, "1000007"));
  EXPECT_EQ(ChapterFailures(*store_, kBookA).size(), 1u);
  // A cancelled download is not unfinished either, leaving only the paused one.
  ASSERT_TRUE(SaveDownload(*store_, {kBookA, DownloadState::kCancelled, 40, 12, 0}));
  EXPECT_EQ(UnfinishedDownloads(*store_).size(), 1u);
  // Dropping a download also drops its chapter failures, since 1000009's failure is gone after it.
  ASSERT_TRUE(DropDownload(*store_, kBookA));
  EXPECT_FALSE(FindDownload(*store_, kBookA).has_value());
  EXPECT_TRUE(ChapterFailures(*store_, kBookA).empty());
}

TEST_F(LibraryTest, SettingsHoldOneValuePerKey) {
  EXPECT_EQ(FindSetting(*store_, "阅读字号"_gbk), std::nullopt);
  ASSERT_TRUE(SaveSetting(*store_, "阅读字号"_gbk, "16"));
  // A second save under the same key replaces the first rather than adding a row.
  ASSERT_TRUE(SaveSetting(*store_, "阅读字号"_gbk, "18"));
  ASSERT_TRUE(SaveSetting(*store_, "empty", ""));
  EXPECT_EQ(FindSetting(*store_, "阅读字号"_gbk), "18");
  EXPECT_EQ(FindSetting(*store_, "empty"), "");  // stored empty is not missing
  ASSERT_TRUE(DropSetting(*store_, "阅读字号"_gbk));
  EXPECT_EQ(FindSetting(*store_, "阅读字号"_gbk), std::nullopt);
}
