#pragma once

// While the program runs, the followed books of the shelf are checked for
// new chapters (each at most once an hour, two requests at a time, as the
// shelf checks; the first run follows the opening of the library), and new
// chapters are told of in one desktop notification for all the books. Its
// action opens the book where it was left when there is one book, else the
// shelf. Nothing is told during the quiet hours or while the windows are
// hidden (the boss key): the news waits for the first run after.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "base/job.h"

class MainWindow;

class NewChapterWatch final : public QObject {
  Q_OBJECT

 public:
  // How often the watch looks: books checked within the hour are skipped,
  // so a look costs requests only for books due.
  static constexpr int kLookMinutes = 10;

  // A watch owned by `window`: its first run comes a little after the
  // window's library opens, the next every kLookMinutes.
  static NewChapterWatch* Start(MainWindow* window);

  // One run now (books checked within the hour are still skipped).
  void CheckNow();
  bool Busy() const;

 signals:
  // A run ended; `toldBooks` books were told of (0 when none, or held).
  void runEnded(int toldBooks);

 private:
  explicit NewChapterWatch(MainWindow* window);
  ~NewChapterWatch() override;

  QPointer<MainWindow> window_;
  QTimer timer_;
  JobHandle job_;
};
