#pragma once

// What the stored stretches of reading add up to: totals for today, this
// week and all time, reading speed, streaks of days, reading per day (for
// bars and a year's heat map) and per book. Days are local days as stored
// (RecordedStretch::day); weeks start on Monday.
//
// Seconds are reading, auto-scroll included; listening is counted apart
// (listeningSeconds). Characters and chapters count every kind; chapters
// are distinct chapters of distinct books.

#include <cstdint>
#include <optional>
#include <vector>

#include "library/library_store.h"
#include "stats/reading_events.h"

struct ReadingTotals {
  std::int64_t seconds = 0;
  std::int64_t listeningSeconds = 0;
  std::int64_t chars = 0;
  std::int64_t chapters = 0;

  bool operator==(const ReadingTotals&) const = default;
};

// Reading speed is given only from this much plain reading (not
// auto-scroll, not listening), all time together.
inline constexpr std::int64_t kSpeedLeastSeconds = 5 * 60;

struct ReadingSummary {
  ReadingTotals today;
  ReadingTotals thisWeek;  // from Monday of today's week
  ReadingTotals allTime;
  // Characters per minute of plain reading; nothing with too little of it.
  std::optional<double> charsPerMinute;
  // Days in a row with any reading or listening, up to today, or up to
  // yesterday while nothing was read today yet; 0 when neither was.
  int currentStreak = 0;
  int longestStreak = 0;
};

struct DayReading {
  std::int64_t day = 0;
  std::int64_t seconds = 0;
  std::int64_t listeningSeconds = 0;
  std::int64_t chars = 0;

  bool operator==(const DayReading&) const = default;
};

struct BookReading {
  BookKey book;
  GbkText title;  // from the library's books; "" when the book is not there
  std::int64_t seconds = 0;
  std::int64_t listeningSeconds = 0;
  std::int64_t chars = 0;
  std::int64_t chapters = 0;
  std::int64_t lastReadAt = 0;  // when its latest stretch ended
};

// The Monday of the week `day` falls in.
std::int64_t WeekStart(std::int64_t day);

// The totals, speed and streaks of `stretches` as seen on local day `today`
// (LocalDay of now). Stretches of later days count for all time only.
ReadingSummary SummariseReading(const std::vector<RecordedStretch>& stretches, std::int64_t today);

// One entry per day for the `days` days ending with `lastDay`, oldest
// first, days without reading included with zeros.
std::vector<DayReading> ReadingByDay(const std::vector<RecordedStretch>& stretches,
                                     std::int64_t lastDay, int days);

// Every book with stored reading, most recently read first; empty on a
// failure (`error` says why).
std::vector<BookReading> ReadingByBook(LibraryStore& store, GbkText* error = nullptr);

// The columns the books can be sorted by. Equal values keep the most
// recently read first.
enum class BookReadingOrder { kTitle, kSeconds, kListeningSeconds, kChars, kChapters, kLastRead };
void SortBookReading(std::vector<BookReading>& books, BookReadingOrder order, bool descending);
