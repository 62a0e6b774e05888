/*
 * Builds the statistics window's figures and loads them off the window thread. AddUpReading turns
 * raw stretches and book totals into the summary, the heat map's days and the bars' days for one
 * local day. Load stops any earlier job, then either hands over empty figures with an error at
 * once when no library is open, or starts a job that reads every stretch and the books' totals.
 * The job passes its result to the window tagged with the load's generation, and the window
 * ignores generations it no longer waits for.
 */
#include "gui/stats/reading_statistics_controller.h"

#include <ctime>

#include "base/gbk_literal.h"
#include "gui/kit/window_calls.h"
#include "gui/stats/reading_pictures.h"
#include "gui/stats/reading_statistics_window.h"

ReadingStatisticsFigures AddUpReading(const std::vector<RecordedStretch>& stretches,
                                      std::vector<BookReading> books, std::int64_t today) {
  ReadingStatisticsFigures figures;
  figures.today = today;
  figures.summary = SummariseReading(stretches, today);
  // The heat map runs to the Sunday of today's week.
  const std::int64_t mapDays = ReadingHeatMap::kWeeks * 7;
  // The map holds 53 * 7 = 371 days, counted back from the Sunday after WeekStart(today), so it
  // can reach up to six days past today.
  figures.year = ReadingByDay(stretches, WeekStart(today) + 6, int(mapDays));
  figures.lastDays = ReadingByDay(stretches, today, kBarDays);
  figures.books = std::move(books);
  return figures;
}

void ReadingStatisticsController::Load(int generation) {
  // A newer load replaces job_, so the older job is asked to stop and will not deliver stale
  // figures.
  job_.RequestStop();
  const QPointer<ReadingStatisticsWindow> window = window_;
  const std::shared_ptr<LibraryStore> store = ProgramLibrary();
  // Without a library the figures are built here on the window thread, so window_ can be used
  // directly.
  if (!store) {
    // Empty figures: the pictures still show their days, without reading.
    ReadingStatisticsFigures figures = AddUpReading({}, {}, LocalDay(std::time(nullptr)));
    figures.error = "书库没有打开"_gbk;
    if (window_) window_->ShowFigures(generation, figures);
    return;
  }
  // The window is captured as a QPointer so a closed window gets nothing, and the shared_ptr keeps
  // the store alive for the job.
  job_ = StartJob([window, store, generation] {
    GbkText error;
    const std::vector<RecordedStretch> stretches =
        LoadReadingStretches(*store, std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max(), &error);
    std::vector<BookReading> books;
    // Book totals are only read when the stretches loaded; otherwise books stay empty and the
    // first error is kept.
    if (error.empty()) books = ReadingByBook(*store, &error);
    ReadingStatisticsFigures figures =
        AddUpReading(stretches, std::move(books), LocalDay(std::time(nullptr)));
    figures.error = error;
    // A stop asked by a newer Load or by the controller's destructor drops these figures.
    if (StopRequested()) return;
    OnWindowThread(window, [&](ReadingStatisticsWindow& w) { w.ShowFigures(generation, figures); });
  });
}
