#pragma once

// "阅读统计": what this computer's stored reading adds up to. Three lines of
// figures (today, this week, all time: time read, listening beside it when
// there is any, chapters, characters), the reading speed and the streaks of
// days, a year's heat map and the last 30 days as bars, and every book's
// totals in a table sorted by a click on a column's header (a second click
// turns the order round). Drawn in the reader's colour scheme, dark in night
// colours. The window draws; its ReadingStatisticsController reads.

#include <QWidget>

#include <memory>
#include <vector>

#include "stats/reading_statistics.h"

class QLabel;
class QTableWidget;
class ReadingDayBars;
class ReadingHeatMap;
class ReadingStatisticsController;
struct ReadingStatisticsFigures;

class ReadingStatisticsWindow final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReadingStatisticsWindow)

 public:
  // The table's columns.
  enum Column { kTitle, kTime, kChars, kChapters, kLastRead, kColumns };

  ReadingStatisticsWindow();
  ~ReadingStatisticsWindow() override;

  // Reads the library again and shows what it holds.
  void Reload();
  // Sorts the table by `column`, as a click on its header does.
  void SortByColumn(int column);
  // Whether the latest load has been shown.
  bool Loaded() const { return shown_ == generation_; }

  // Written by the controller's job, on the window thread.
  void ShowFigures(int generation, const ReadingStatisticsFigures& figures);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ApplyColours();
  void FillTable();

  QLabel* empty_;
  QLabel* today_;
  QLabel* week_;
  QLabel* allTime_;
  QLabel* speed_;
  QLabel* streak_;
  ReadingHeatMap* heatMap_;
  ReadingDayBars* bars_;
  QTableWidget* table_;
  std::unique_ptr<ReadingStatisticsController> controller_;
  std::vector<BookReading> books_;
  int sortColumn_ = kLastRead;
  bool descending_ = true;
  int generation_ = 0;
  int shown_ = -1;
};
