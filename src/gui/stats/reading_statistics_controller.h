#pragma once

// The statistics window's job: reads every stored stretch and the books'
// totals from the library and hands what they add up to to the window.

#include <QPointer>

#include <cstdint>
#include <vector>

#include "base/job.h"
#include "stats/reading_statistics.h"

class ReadingStatisticsWindow;

// What the window shows, as of local day `today`.
struct ReadingStatisticsFigures {
  std::int64_t today = 0;
  ReadingSummary summary;
  std::vector<DayReading> year;      // the heat map's days
  std::vector<DayReading> lastDays;  // the bars' days, ending today
  std::vector<BookReading> books;
  GbkText error;  // "" when the library was read
};

inline constexpr int kBarDays = 30;

// The figures of `stretches` and `books` as seen on `today`.
ReadingStatisticsFigures AddUpReading(const std::vector<RecordedStretch>& stretches,
                                      std::vector<BookReading> books, std::int64_t today);

class ReadingStatisticsController final {
 public:
  explicit ReadingStatisticsController(ReadingStatisticsWindow* window) : window_(window) {}
  ~ReadingStatisticsController() { job_.RequestStop(); }
  ReadingStatisticsController(const ReadingStatisticsController&) = delete;
  ReadingStatisticsController& operator=(const ReadingStatisticsController&) = delete;

  // Reads the library for load `generation` (the window shows only the
  // latest load's figures).
  void Load(int generation);
  const JobHandle& Job() const { return job_; }

 private:
  QPointer<ReadingStatisticsWindow> window_;
  JobHandle job_;
};
