/*
 * Turns stored stretches into the figures for statistics. SummariseReading makes one pass that
 * feeds three TotalsBuilder values (today, this week, all time), collects read days for the streak
 * helpers and sums plain reading for speed. ReadingByDay buckets stretches into a fixed run of
 * days. ReadingByBook lets SQL group stretches of kinds 0 to 2 by book, and SortBookReading orders
 * that list by a column.
 */
#include "stats/reading_statistics.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

using ChapterKey = std::tuple<GbkText, GbkText, GbkText>;

// Totals added up one stretch at a time, chapters counted once each.
struct TotalsBuilder {
  ReadingTotals totals;
  // Keyed by site, book and chapter, so a chapter read twice counts once, while two books sharing
  // a chapter id count twice.
  std::set<ChapterKey> chapters;

  void Add(const ReadingStretch& stretch) {
    // A stretch that ends before it starts adds no time, but its characters and chapter still
    // count.
    const std::int64_t length = std::max<std::int64_t>(stretch.endedAt - stretch.startedAt, 0);
    (stretch.kind == ReadingKind::kListening ? totals.listeningSeconds : totals.seconds) += length;
    totals.chars += stretch.chars;
    chapters.emplace(stretch.book.site, stretch.book.bookId, stretch.chapterId);
    totals.chapters = static_cast<std::int64_t>(chapters.size());
  }
};

int LongestRun(const std::set<std::int64_t>& days) {
  int longest = 0;
  int run = 0;
  std::int64_t previous = 0;
  for (std::int64_t day : days) {
    // The set iterates in ascending order. The run > 0 test keeps the first day from joining a run
    // with the initial previous of 0. For example, {3,4,5,9} gives 3.
    run = run > 0 && day == previous + 1 ? run + 1 : 1;
    longest = std::max(longest, run);
    previous = day;
  }
  return longest;
}

int RunEndingAt(const std::set<std::int64_t>& days, std::int64_t last) {
  int run = 0;
  while (days.count(last - run) > 0) ++run;
  return run;
}

}  // namespace

std::int64_t WeekStart(std::int64_t day) {
  // 1970-01-01 was a Thursday: three days after a Monday.
  const std::int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
  return day - sinceMonday;
}

ReadingSummary SummariseReading(const std::vector<RecordedStretch>& stretches, std::int64_t today) {
  TotalsBuilder todayTotals;
  TotalsBuilder weekTotals;
  TotalsBuilder allTotals;
  std::set<std::int64_t> readDays;
  std::int64_t plainSeconds = 0;
  std::int64_t plainChars = 0;
  const std::int64_t monday = WeekStart(today);
  for (const RecordedStretch& row : stretches) {
    allTotals.Add(row.stretch);
    if (row.day == today) todayTotals.Add(row.stretch);
    if (row.day >= monday && row.day <= today) weekTotals.Add(row.stretch);
    // Only stretches of positive length mark a day as read, and days after today are left out of
    // the streaks.
    if (row.stretch.endedAt > row.stretch.startedAt && row.day <= today) readDays.insert(row.day);
    if (row.stretch.kind == ReadingKind::kReading) {
      plainSeconds += std::max<std::int64_t>(row.stretch.endedAt - row.stretch.startedAt, 0);
      plainChars += row.stretch.chars;
    }
  }
  ReadingSummary summary;
  summary.today = todayTotals.totals;
  summary.thisWeek = weekTotals.totals;
  summary.allTime = allTotals.totals;
  // For example, 30000 characters over 600 seconds gives 3000 per minute. With under 300 seconds,
  // no speed is given.
  if (plainSeconds >= kSpeedLeastSeconds && plainChars > 0)
    summary.charsPerMinute =
        static_cast<double>(plainChars) * 60.0 / static_cast<double>(plainSeconds);
  // Starting at yesterday when today has no reading yet keeps an unbroken streak from showing as 0
  // before today's reading begins.
  summary.currentStreak = RunEndingAt(readDays, readDays.count(today) > 0 ? today : today - 1);
  summary.longestStreak = LongestRun(readDays);
  return summary;
}

std::vector<DayReading> ReadingByDay(const std::vector<RecordedStretch>& stretches,
                                     std::int64_t lastDay, int days) {
  std::vector<DayReading> byDay;
  if (days <= 0) return byDay;
  const std::int64_t firstDay = lastDay - days + 1;
  for (std::int64_t day = firstDay; day <= lastDay; ++day) byDay.push_back({day, 0, 0, 0});
  for (const RecordedStretch& row : stretches) {
    if (row.day < firstDay || row.day > lastDay) continue;
    // Days outside the window were skipped, so the index falls in 0..days-1: lastDay 100 and days
    // 7 give firstDay 94, and day 96 lands at index 2.
    DayReading& entry = byDay[static_cast<std::size_t>(row.day - firstDay)];
    const std::int64_t length =
        std::max<std::int64_t>(row.stretch.endedAt - row.stretch.startedAt, 0);
    (row.stretch.kind == ReadingKind::kListening ? entry.listeningSeconds : entry.seconds) +=
        length;
    entry.chars += row.stretch.chars;
  }
  return byDay;
}

std::vector<BookReading> ReadingByBook(LibraryStore& store, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    std::vector<BookReading> books;
    // Kind 2 counts as listening. A book missing from books gets an empty title through coalesce.
    // count(DISTINCT chapter_id) is taken per book.
    Statement rows(db, R"sql(
SELECT e.site, e.book_id, coalesce((SELECT b.title FROM books b
                                    WHERE b.site = e.site AND b.book_id = e.book_id), x''),
       sum(CASE WHEN e.kind = 2 THEN 0 ELSE e.ended_at - e.started_at END),
       sum(CASE WHEN e.kind = 2 THEN e.ended_at - e.started_at ELSE 0 END),
       sum(e.chars), count(DISTINCT e.chapter_id), max(e.ended_at)
FROM reading_events e WHERE e.kind BETWEEN 0 AND 2
GROUP BY e.site, e.book_id ORDER BY max(e.ended_at) DESC, e.site, e.book_id)sql");
    while (rows.Step()) {
      BookReading book;
      book.book = {rows.Bytes(0), rows.Bytes(1)};
      book.title = rows.Bytes(2);
      book.seconds = rows.Integer(3);
      book.listeningSeconds = rows.Integer(4);
      book.chars = rows.Integer(5);
      book.chapters = rows.Integer(6);
      book.lastReadAt = rows.Integer(7);
      books.push_back(std::move(book));
    }
    if (rows.Failed()) {
      NoteLibraryError(db, error);
      books.clear();
    }
    return books;
  });
}

void SortBookReading(std::vector<BookReading>& books, BookReadingOrder order, bool descending) {
  auto value = [order](const BookReading& book) -> std::int64_t {
    switch (order) {
      case BookReadingOrder::kSeconds:
        return book.seconds;
      case BookReadingOrder::kListeningSeconds:
        return book.listeningSeconds;
      case BookReadingOrder::kChars:
        return book.chars;
      case BookReadingOrder::kChapters:
        return book.chapters;
      case BookReadingOrder::kLastRead:
        return book.lastReadAt;
      case BookReadingOrder::kTitle:
        break;
    }
    return 0;
  };
  std::stable_sort(books.begin(), books.end(), [&](const BookReading& a, const BookReading& b) {
    // Ties go to the more recent lastReadAt in either direction. Once ties are handled, !less
    // means strictly greater.
    if (order == BookReadingOrder::kTitle ? a.title == b.title : value(a) == value(b))
      return a.lastReadAt > b.lastReadAt;
    const bool less = order == BookReadingOrder::kTitle ? a.title < b.title : value(a) < value(b);
    return descending ? !less : less;
  });
}
