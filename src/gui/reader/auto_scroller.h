#pragma once

// "自动滚屏": the chapter page moves up by itself at the reader's pace. The
// reading core (reader/auto_scroll.h) decides how far and when; this runs
// its frames on the window thread, moves the page by what it says with one
// call to the page at a time, reads the page's measure back, pauses on input
// in the reader window, when the window is hidden or minimised (the boss key
// too: shown again it stays paused), and goes on into the next chapter. The
// reader's stretches of reading learn when it runs. A small note over the
// page says the pace and when it pauses.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>

#include "reader/auto_scroll.h"

class QLabel;
class QWebEngineView;
class QWidget;
class ReadingProgressRecorder;

class AutoScroller final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AutoScroller)

 public:
  static constexpr int kFrameMs = 16;
  // How long a note about the pace stays.
  static constexpr int kNoteMs = 2500;

  // For the chapter page of `view` inside `readingView`, on the reader
  // `window`, whose place in the chapter `progress` keeps.
  AutoScroller(QWebEngineView& view, QWidget& readingView, QWidget& window,
               ReadingProgressRecorder& progress);

  // Starts (at the chosen pace, else the measured speed), or stops.
  void Toggle();
  void Stop();
  void Faster();
  void Slower();
  // Whether it runs (a pause after input included, not a pause of the user).
  bool Running() const;
  AutoScroll::State State() const { return scroll_.CurrentState(); }
  int Pace() const { return scroll_.Pace(); }
  // The reader could not go on: the book has no next chapter.
  void StopAtLastChapter();

  // Testing: the note over the page; the clock's time of the last frame;
  // whether every pixel due has been handed to the page and answered.
  const QLabel& Note() const { return *note_; }
  std::int64_t LastFrameAt() const { return lastFrameAt_; }
  bool Settled() const { return owed_ == 0 && !callRunning_; }

  // Testing: the clock in ms (a steady clock when unset).
  static void SetClock(std::function<std::int64_t()> clock);

 signals:
  // The last screen of the chapter is read: the reader opens the next one.
  void nextChapterWanted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Begin(int pace);
  void Frame();
  void MovePage(int pixels);
  void TakeMeasure(double top, double range, double viewHeight);
  void ChapterShown();
  void Input();
  void Pause();
  // Tells the reading statistics and the frames whether it runs now.
  void Follow(bool wasRunning);
  void ShowNote(const QString& text, bool stays);
  void PlaceNote();
  void KeepPace();

  QWebEngineView& view_;
  QWidget& readingView_;
  QPointer<QWidget> window_;
  ReadingProgressRecorder& progress_;
  AutoScroll scroll_;
  QTimer frames_;
  QTimer noteTimer_;
  QLabel* note_;
  bool callRunning_ = false;  // one call to the page at a time
  int owed_ = 0;              // pixels to move with the next call
  std::int64_t measuredAt_ = -1'000'000;
  std::int64_t lastFrameAt_ = 0;
  int starting_ = 0;          // counts starts: a late pace from an old one is dropped
};
