#pragma once

// How long the reader is read, kept in the library as stretches of reading
// (stats/reading_stretches.h decides where a stretch begins and ends). This
// feeds the core what the reader's window does: the chapter shown and the
// place scrolled to (from the progress recorder), input anywhere in the
// window, the window hidden, minimised or shown again, and a tick every few
// seconds that lets an idle reader's stretch end; each finished stretch is
// written on a job.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "library/reading_progress.h"
#include "stats/reading_stretches.h"

class ReadingTimeRecorder final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReadingTimeRecorder)

 public:
  static constexpr int kTickMs = 15'000;

  // For the reader window `window`.
  ReadingTimeRecorder(QWidget& window, QObject* parent);
  // Ends the open stretch (the reader closed).
  ~ReadingTimeRecorder() override;

  // A chapter of the book was shown, at `place`.
  void ChapterShown(const BookKey& book, const ReadingProgress& place);
  // The reader scrolled to `place` (characters into the chapter's text).
  void Scrolled(std::int64_t place);
  // Auto-scroll began or stopped moving the page (a pause is a stop).
  void AutoScrollStarted();
  void AutoScrollStopped();
  // Listening began or stopped speaking (a pause is a stop).
  void ListeningStarted();
  void ListeningStopped();
  // What the timer does every kTickMs: lets an idle stretch end.
  void Tick();

  // Ends every reader's open stretch and writes them before returning: the
  // program is about to end and no job would live to do it.
  static void FinishAllNow();

  // Testing: the clock in seconds since 1970 (the system clock when unset).
  static void SetClock(std::function<std::int64_t()> clock);

 signals:
  // Input anywhere in the reader window (a key, a click, the wheel).
  void inputSeen();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Save(const ReadingStretch& stretch);

  QPointer<QWidget> window_;
  ReadingStretchRecorder recorder_;
  QTimer tick_;
  bool began_ = false;
  bool writeNow_ = false;  // at the program's end: written on this thread
  BookKey book_;
  GbkText chapterId_;
};
