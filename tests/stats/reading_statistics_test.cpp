// The stretches kept in the library and what they add up to: totals for
// today, the week (from Monday) and all time, speed, streaks, days, books.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/library_test_env.h"
#include "library/library_settings.h"
#include "reader/auto_scroll.h"
#include "shelf/shelf_books.h"
#include "stats/auto_scroll_pace.h"
#include "stats/fixed_time_zone.h"
#include "stats/reading_events.h"
#include "stats/reading_statistics.h"

namespace {

// Short names for the three kinds, used in every stretch below.
constexpr auto kRead = ReadingKind::kReading;
constexpr auto kAuto = ReadingKind::kAutoScroll;
constexpr auto kListen = ReadingKind::kListening;

// A stretch of `minutes` from hour:minute local time on 2026-12-`day`.
ReadingStretch Stretch(const BookKey& book, const char* chapter, ReadingKind kind, int day,
                       int hour, int minute, int minutes, std::int64_t chars) {
  // The start is worked out in UTC+8 without the zone under test; the end is minutes * 60 seconds
  // later, and the title is "title " followed by the chapter.
  const std::int64_t start = ChinaTime(2026, 12, day, hour, minute);
  return {book, chapter, GbkText("title ") + chapter, kind, start, start + minutes * 60, chars};
}

RecordedStretch Recorded(const ReadingStretch& stretch) {
  // The day is counted from midnight of 2026-12-01 in UTC+8: a start at 07:30 on the 14th is 13
  // days and 7.5 hours later, which gives DayOf(2026, 12, 14). Integer division truncates, so this
  // holds only for starts on or after the 1st.
  return {stretch, DayOf(2026, 12, 1) + (stretch.startedAt - ChinaTime(2026, 12, 1)) / 86400};
}

class ReadingEventsTest : public LibraryTest {
 protected:
  // Held as a member, so the fixed zone covers the whole test and the old TZ comes back when the
  // fixture is destroyed.
  const FixedTimeZone zone_;
};

TEST_F(ReadingEventsTest, StretchesAreKeptWithTheLocalDayTheyFellOn) {
  // 07:30 in UTC+8 is still the day before in UTC.
  const std::vector<ReadingStretch> stretches = {
      Stretch(kBookA, "1001", kRead, 13, 23, 0, 30, 4000),
      Stretch(kBookA, "1002", kAuto, 14, 7, 30, 10, 2500),
      Stretch(kBookB, "2001", kListen, 15, 12, 0, 45, 0),
  };
  for (const ReadingStretch& stretch : stretches) ASSERT_TRUE(SaveReadingStretch(*store_, stretch));

  // Stretches come back in the order they were saved, which here is also start order, each with
  // its local day.
  const std::vector<RecordedStretch> all = LoadReadingStretches(*store_);
  ASSERT_EQ(all.size(), 3u);
  const std::int64_t days[] = {DayOf(2026, 12, 13), DayOf(2026, 12, 14), DayOf(2026, 12, 15)};
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].stretch, stretches[i]);
    EXPECT_EQ(all[i].day, days[i]);
  }
  // Asking for days[1] to days[2] returns two stretches, so both ends of the range are included.
  const std::vector<RecordedStretch> some = LoadReadingStretches(*store_, days[1], days[2]);
  ASSERT_EQ(some.size(), 2u);
  EXPECT_EQ(some[0].stretch, stretches[1]);

  // What cannot be a stretch is refused and nothing is written.
  ReadingStretch backwards = stretches[0];
  backwards.endedAt = backwards.startedAt - 1;
  ReadingStretch negative = stretches[0];
  negative.chars = -5;
  for (const ReadingStretch& bad : {backwards, negative}) {
    GbkText error;
    EXPECT_FALSE(SaveReadingStretch(*store_, bad, &error));
    EXPECT_NE(error, "");
  }
  // Still three: the refused saves wrote nothing.
  EXPECT_EQ(LoadReadingStretches(*store_).size(), 3u);
}

TEST_F(ReadingEventsTest, ALibraryFromBeforeReadingStatisticsGetsItsTable) {
  // Makes the library look older: the table goes and the schema version falls to 5, so reopening
  // must upgrade it.
  ASSERT_TRUE(store_->WithDb([](SqliteDb& db) {
    return db.Execute("DROP TABLE reading_events; PRAGMA user_version = 5");
  }));
  // The first store is released before the same library is opened again.
  store_.reset();
  store_ = OpenStore();
  ASSERT_NE(store_, nullptr);
  EXPECT_EQ(store_->WithDb([](SqliteDb& db) { return db.QueryInteger("PRAGMA user_version"); }),
            kLibrarySchemaVersion);
  const ReadingStretch stretch = Stretch(kBookA, "1001", kRead, 14, 9, 0, 20, 3000);
  ASSERT_TRUE(SaveReadingStretch(*store_, stretch));
  ASSERT_EQ(LoadReadingStretches(*store_).size(), 1u);
  EXPECT_EQ(LoadReadingStretches(*store_)[0].stretch, stretch);
}

TEST(ReadingStatisticsTest, TheWeekStartsOnMonday) {
  const FixedTimeZone zone;
  struct Case {
    std::int64_t day;
    std::int64_t monday;
  };
  // Day 0, 1970-01-01, is a Thursday whose Monday is day -3; day -1 must also give -3, so days
  // before 0 have to round down, not toward zero.
  const Case cases[] = {
      {DayOf(2026, 12, 14), DayOf(2026, 12, 14)},  // a Monday
      {DayOf(2026, 12, 16), DayOf(2026, 12, 14)},
      {DayOf(2026, 12, 20), DayOf(2026, 12, 14)},  // Sunday ends the week
      {DayOf(2026, 12, 13), DayOf(2026, 12, 7)},
      {DayOf(2027, 1, 1), DayOf(2026, 12, 28)},    // across the year
      {DayOf(1970, 1, 1), DayOf(1969, 12, 29)},    // a Thursday
      {DayOf(1969, 12, 31), DayOf(1969, 12, 29)},  // before day 0
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(WeekStart(cases[i].day), cases[i].monday) << "case " << i;
}

TEST(ReadingStatisticsTest, TotalsForTodayThisWeekAndAllTime) {
  const FixedTimeZone zone;
  // Today is Wednesday the 16th; Sunday the 13th belongs to the previous week.
  const std::vector<RecordedStretch> stretches = {
      Recorded(Stretch(kBookA, "1001", kRead, 13, 22, 0, 40, 8000)),    // Sunday: last week
      Recorded(Stretch(kBookA, "1002", kRead, 14, 8, 0, 30, 6000)),     // Monday
      Recorded(Stretch(kBookA, "1002", kListen, 14, 20, 0, 60, 9000)),  // Monday, listening
      Recorded(Stretch(kBookB, "1002", kAuto, 16, 9, 0, 20, 4000)),     // today; another book
      Recorded(Stretch(kBookB, "1002", kRead, 16, 10, 0, 10, 1500)),    // today, same chapter
  };
  const ReadingSummary summary = SummariseReading(stretches, DayOf(2026, 12, 16));
  // Today holds 20 + 10 minutes of auto-scroll and reading, 4000 + 1500 characters, and one
  // chapter, since both stretches are chapter 1002 of book B.
  EXPECT_EQ(summary.today, (ReadingTotals{30 * 60, 0, 5500, 1}));
  // This week adds Monday: 30 minutes of reading, 60 of listening kept apart, and 6000 + 9000
  // characters; chapter 1002 of A and of B count as two chapters.
  EXPECT_EQ(summary.thisWeek, (ReadingTotals{60 * 60, 60 * 60, 20500, 2}));
  // The Sunday stretch adds 40 minutes, 8000 characters and chapter 1001, giving 100 minutes,
  // 28500 and 3.
  EXPECT_EQ(summary.allTime, (ReadingTotals{100 * 60, 60 * 60, 28500, 3}));
  // Plain reading only: 15500 characters in 80 minutes.
  ASSERT_TRUE(summary.charsPerMinute.has_value());
  // Only the plain reading counts: 8000 + 6000 + 1500 characters over 40 + 30 + 10 minutes.
  EXPECT_DOUBLE_EQ(*summary.charsPerMinute, 15500.0 / 80);
}

TEST(ReadingStatisticsTest, SpeedNeedsEnoughPlainReading) {
  const FixedTimeZone zone;
  const std::int64_t today = DayOf(2026, 12, 16);
  // An hour each of auto-scroll and listening does not count toward speed; only four minutes of
  // plain reading are here.
  const std::vector<RecordedStretch> shortReading = {
      Recorded(Stretch(kBookA, "1", kRead, 16, 9, 0, 4, 2000)),
      Recorded(Stretch(kBookA, "1", kAuto, 16, 10, 0, 60, 30000)),
      Recorded(Stretch(kBookA, "1", kListen, 16, 11, 0, 60, 30000)),
  };
  EXPECT_FALSE(SummariseReading(shortReading, today).charsPerMinute.has_value());
  EXPECT_FALSE(SummariseReading({}, today).charsPerMinute.has_value());
  std::vector<RecordedStretch> enough = shortReading;
  // One more minute makes five minutes and 3000 characters, 600 a minute, so the threshold lies
  // above four minutes and at most five.
  enough.push_back(Recorded(Stretch(kBookA, "2", kRead, 16, 12, 0, 1, 1000)));
  const ReadingSummary summary = SummariseReading(enough, today);
  ASSERT_TRUE(summary.charsPerMinute.has_value());
  EXPECT_DOUBLE_EQ(*summary.charsPerMinute, 600.0);
}

TEST_F(ReadingEventsTest, AutoScrollStartsAtTheChosenPaceElseTheMeasuredSpeed) {
  // With no chosen pace and no reading, the default pace is used.
  EXPECT_EQ(StartingAutoScrollPace(*store_), AutoScroll::kDefaultPace);
  // Ten minutes of plain reading, 6,000 characters: 600 a minute.
  ASSERT_TRUE(SaveReadingStretch(*store_, Stretch(kBookA, "1", kRead, 10, 9, 0, 10, 6000)));
  EXPECT_EQ(StartingAutoScrollPace(*store_), 600);
  ASSERT_TRUE(KeepAutoScrollPace(*store_, 450));
  EXPECT_EQ(StartingAutoScrollPace(*store_), 450);
  // A damaged setting falls back on the speed; a chosen pace is kept bounded.
  ASSERT_TRUE(SaveSetting(*store_, "auto-scroll-pace", "fast"));
  EXPECT_EQ(StartingAutoScrollPace(*store_), 600);
  // A pace too large is brought down to the fastest pace.
  ASSERT_TRUE(KeepAutoScrollPace(*store_, 1'000'000));
  EXPECT_EQ(StartingAutoScrollPace(*store_), AutoScroll::kFastestPace);
}

TEST(ReadingStatisticsTest, StreaksCountDaysInARowAcrossAMissingDay) {
  const FixedTimeZone zone;
  struct Case {
    const char* what;
    std::vector<int> days;  // December days with reading
    int today;
    int current;
    int longest;
  };
  // With today the 8th and nothing read, the run of the 5th to 7th still counts; on the 9th it no
  // longer does, though the longest stays 3.
  const Case cases[] = {
      {"nothing read", {}, 10, 0, 0},
      {"a missing day breaks the run", {1, 2, 3, 5, 6, 7}, 7, 3, 3},
      {"nothing yet today: the run up to yesterday", {1, 2, 3, 5, 6, 7}, 8, 3, 3},
      {"nothing yesterday or today", {1, 2, 3, 5, 6, 7}, 9, 0, 3},
      {"the longest run is an old one", {1, 2, 3, 4, 6}, 6, 1, 4},
      {"only today", {20}, 20, 1, 1},
      {"reading on a later day is not counted yet", {4, 5, 9}, 5, 2, 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    std::vector<RecordedStretch> stretches;
    for (int day : test.days) {
      // Two stretches on a day count it once; listening counts.
      stretches.push_back(Recorded(Stretch(kBookA, "1", kListen, day, 8, 0, 10, 0)));
      // Runs from 23:50 to midnight; Recorded puts it on the day it starts, so it does not add the
      // next day.
      stretches.push_back(Recorded(Stretch(kBookA, "1", kRead, day, 23, 50, 10, 100)));
    }
    const ReadingSummary summary = SummariseReading(stretches, DayOf(2026, 12, test.today));
    EXPECT_EQ(summary.currentStreak, test.current);
    EXPECT_EQ(summary.longestStreak, test.longest);
  }
}

TEST(ReadingStatisticsTest, DaysWithoutReadingShowAsZeros) {
  const FixedTimeZone zone;
  const std::vector<RecordedStretch> stretches = {
      Recorded(Stretch(kBookA, "1", kRead, 10, 9, 0, 10, 1000)),  // before the range
      Recorded(Stretch(kBookA, "1", kRead, 12, 9, 0, 10, 1000)),
      Recorded(Stretch(kBookA, "2", kAuto, 12, 21, 0, 5, 700)),
      Recorded(Stretch(kBookA, "2", kListen, 14, 9, 0, 30, 2000)),
  };
  const std::int64_t first = DayOf(2026, 12, 11);
  // The range is the four days ending on the 14th; the 12th holds 10 + 5 minutes and 1000 + 700
  // characters, and listening on the 14th goes to the second field.
  const std::vector<DayReading> expected = {
      {first, 0, 0, 0},
      {first + 1, 15 * 60, 0, 1700},
      {first + 2, 0, 0, 0},
      {first + 3, 0, 30 * 60, 2000},
  };
  EXPECT_EQ(ReadingByDay(stretches, DayOf(2026, 12, 14), 4), expected);
  // The list always has the number of days asked for, ends on the given day, and is empty when
  // zero days are asked for.
  EXPECT_EQ(ReadingByDay(stretches, DayOf(2026, 12, 14), 365).size(), 365u);
  EXPECT_EQ(ReadingByDay(stretches, DayOf(2026, 12, 14), 365).back(), expected.back());
  EXPECT_TRUE(ReadingByDay(stretches, DayOf(2026, 12, 14), 0).empty());
}

TEST_F(ReadingEventsTest, TotalsPerBookWithTheirTitlesAndOrders) {
  BookRecord bookA;
  bookA.key = kBookA;
  bookA.title = "Book A";
  ASSERT_TRUE(AddToShelf(*store_, bookA));
  BookRecord bookOther;
  bookOther.key = kBookOtherSite;  // the same id on another site is another book
  bookOther.title = "Another site";
  ASSERT_TRUE(AddToShelf(*store_, bookOther));
  const std::vector<ReadingStretch> stretches = {
      Stretch(kBookA, "1001", kRead, 14, 8, 0, 30, 6000),
      Stretch(kBookA, "1002", kAuto, 14, 9, 0, 10, 2000),
      Stretch(kBookA, "1002", kListen, 15, 9, 0, 40, 1000),
      Stretch(kBookB, "1001", kRead, 16, 9, 0, 5, 500),  // not in the books table
      Stretch(kBookOtherSite, "1001", kRead, 13, 9, 0, 60, 9000),
  };
  // Stretches are saved straight to the store; book B has no row in the books table.
  for (const ReadingStretch& stretch : stretches) ASSERT_TRUE(SaveReadingStretch(*store_, stretch));

  std::vector<BookReading> books = ReadingByBook(*store_);
  ASSERT_EQ(books.size(), 3u);
  auto keys = [&books] {
    std::vector<BookKey> order;
    for (const BookReading& book : books) order.push_back(book.book);
    return order;
  };
  // Without sorting, books come most recently read first: B on the 16th, A on the 15th, the other
  // site on the 13th.
  EXPECT_EQ(keys(), (std::vector<BookKey>{kBookB, kBookA, kBookOtherSite}));
  const BookReading& a = books[1];
  EXPECT_EQ(a.title, "Book A");
  // A's 30 minutes of reading and 10 of auto-scroll make 40; its listening is counted on its own.
  EXPECT_EQ(a.seconds, 40 * 60);
  EXPECT_EQ(a.listeningSeconds, 40 * 60);
  EXPECT_EQ(a.chars, 9000);
  EXPECT_EQ(a.chapters, 2);
  // The last read time is the end of A's latest stretch, 09:00 plus 40 minutes on the 15th.
  EXPECT_EQ(a.lastReadAt, ChinaTime(2026, 12, 15, 9, 40));
  // A book missing from the books table gets an empty title.
  EXPECT_EQ(books[0].title, "");
  EXPECT_EQ(books[2].title, "Another site");

  struct Case {
    BookReadingOrder order;
    bool descending;
    std::vector<BookKey> keys;
  };
  // Each sort starts from the previous case's result and ties keep that order: A and the other
  // site both have 9000 characters, and A stays first because the previous order put it first.
  const Case cases[] = {
      {BookReadingOrder::kSeconds, true, {kBookOtherSite, kBookA, kBookB}},
      {BookReadingOrder::kSeconds, false, {kBookB, kBookA, kBookOtherSite}},
      {BookReadingOrder::kChars, true, {kBookA, kBookOtherSite, kBookB}},
      {BookReadingOrder::kTitle, false, {kBookB, kBookOtherSite, kBookA}},
      {BookReadingOrder::kListeningSeconds, true, {kBookA, kBookB, kBookOtherSite}},
      {BookReadingOrder::kChapters, true, {kBookA, kBookB, kBookOtherSite}},
      {BookReadingOrder::kLastRead, false, {kBookOtherSite, kBookA, kBookB}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SortBookReading(books, cases[i].order, cases[i].descending);
    EXPECT_EQ(keys(), cases[i].keys) << "case " << i;
  }
}

}  // namespace
