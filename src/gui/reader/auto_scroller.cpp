/*
 * Runs auto-scrolling of a chapter page on the window thread. A frame timer asks the AutoScroll
 * core for the pixels due and adds them to owed_. Those pixels go to the page in one script call
 * at a time, and the page's answer (place, range, view height) goes back to the core, which finds
 * the chapter's end and asks for the next chapter. A start looks up its pace on a job and applies
 * it only if no later start or stop came first. Follow keeps the frame timer and the reading-time
 * recorder in step with Running().
 */
#include "gui/reader/auto_scroller.h"

#include <QEvent>
#include <QLabel>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <chrono>
#include <memory>

#include "base/job.h"
#include "gui/kit/window_calls.h"
#include "gui/reader/reading_progress.h"
#include "gui/reader/reading_time.h"
#include "library/library_store.h"
#include "stats/auto_scroll_pace.h"

namespace {

// The page's measure is asked for this often while nothing moves (a slow
// pace moves a pixel only every few frames).
constexpr std::int64_t kMeasureEveryMs = 250;

// A function-local static, so tests can set the clock through SetClock whether or not an
// AutoScroller exists; when empty, Now uses the steady clock.
std::function<std::int64_t()>& Clock() {
  static std::function<std::int64_t()> clock;
  return clock;
}

std::int64_t Now() {
  if (Clock()) return Clock()();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Moves the page by the pixels given (at once, whatever the page's own
// scroll behaviour) and answers its measure as the reading progress takes
// it: the place scrolled to, the scroll range and the view's height.
QString MoveCall(int pixels) {
  // A dy of zero or less moves nothing but still answers the measure; MoveCall(0) is what Frame
  // sends every kMeasureEveryMs while no pixel is owed.
  return QStringLiteral(
             "(function(dy){var r=document.documentElement;"
             "if(dy>0)window.scrollBy({top:dy,behavior:'instant'});"
             "return [r.scrollTop,r.scrollHeight-r.clientHeight,r.clientHeight];})(%1)")
      .arg(pixels);
}

QString PaceNote(int pace) {
  return QString::fromUtf8("自动滚屏：每分钟 %1 字").arg(pace);
}

}  // namespace

void AutoScroller::SetClock(std::function<std::int64_t()> clock) {
  Clock() = std::move(clock);
}

AutoScroller::AutoScroller(QWebEngineView& view, QWidget& readingView, QWidget& window,
                           ReadingProgressRecorder& progress)
    : QObject(&window),
      view_(view),
      readingView_(readingView),
      window_(&window),
      progress_(progress),
      note_(new QLabel(&readingView)) {
  frames_.setInterval(kFrameMs);
  connect(&frames_, &QTimer::timeout, this, &AutoScroller::Frame);
  noteTimer_.setSingleShot(true);
  connect(&noteTimer_, &QTimer::timeout, note_, &QWidget::hide);
  note_->setObjectName("AutoScrollNote");
  // Light text on a dark glass reads on every colour scheme.
  note_->setStyleSheet(
      "QLabel{background:rgba(0,0,0,170);color:#ffffff;border-radius:4px;padding:4px 10px;}");
  note_->hide();
  window.installEventFilter(this);
  readingView.installEventFilter(this);
  connect(&progress_, &ReadingProgressRecorder::chapterPageShown, this,
          &AutoScroller::ChapterShown);
  connect(&progress_.Time(), &ReadingTimeRecorder::inputSeen, this, &AutoScroller::Input);
}

bool AutoScroller::Running() const {
  return scroll_.On() && scroll_.CurrentState() != AutoScroll::State::kPaused;
}

void AutoScroller::Toggle() {
  if (Running()) {
    Stop();
    ShowNote(QString::fromUtf8("自动滚屏已停止"), false);
    return;
  }
  // The pace comes from the library: the one chosen last, else the speed.
  const int starting = ++starting_;
  StartJob([scroller = QPointer<AutoScroller>(this), starting] {
    int pace = AutoScroll::kDefaultPace;
    if (const std::shared_ptr<LibraryStore> library = ProgramLibrary())
      pace = StartingAutoScrollPace(*library);
    PostToWindowThread(scroller, [starting, pace](AutoScroller& s) {
      if (starting == s.starting_) s.Begin(pace);
    });
  });
}

void AutoScroller::Begin(int pace) {
  const bool was = Running();
  scroll_.Start(Now(), pace);
  owed_ = 0;
  // Far in the past, so the first running frame measures the page at once: now - measuredAt_ is
  // then at least 250.
  measuredAt_ = -1'000'000;
  // Follow acts only on a change, so a Begin while already running leaves the frame timer and the
  // statistics as they are.
  Follow(was);
  ShowNote(PaceNote(scroll_.Pace()), false);
}

void AutoScroller::Stop() {
  const bool was = Running();
  ++starting_;  // a pace still being looked up starts nothing
  scroll_.Stop();
  owed_ = 0;
  Follow(was);
}

void AutoScroller::StopAtLastChapter() {
  Stop();
  ShowNote(QString::fromUtf8("已经是最后一章了，自动滚屏停止"), false);
}

void AutoScroller::Faster() {
  if (!scroll_.On()) return;
  scroll_.Faster(Now());
  // The note stays up while paused and otherwise hides after kNoteMs.
  ShowNote(PaceNote(scroll_.Pace()), scroll_.CurrentState() == AutoScroll::State::kPaused);
  // Stored on a job off the window thread, so the next start's lookup finds this pace.
  KeepPace();
}

void AutoScroller::Slower() {
  if (!scroll_.On()) return;
  scroll_.Slower(Now());
  ShowNote(PaceNote(scroll_.Pace()), scroll_.CurrentState() == AutoScroll::State::kPaused);
  KeepPace();
}

void AutoScroller::KeepPace() {
  StartJob([pace = scroll_.Pace()] {
    if (const std::shared_ptr<LibraryStore> library = ProgramLibrary())
      KeepAutoScrollPace(*library, pace);
  });
}

void AutoScroller::Pause() {
  if (!Running()) return;
  scroll_.Pause();
  Follow(true);
  ShowNote(QString::fromUtf8("自动滚屏已暂停（F9 继续）"), true);
}

void AutoScroller::Input() {
  if (Running()) scroll_.Input(Now());
}

void AutoScroller::Follow(bool wasRunning) {
  const bool running = Running();
  if (running == wasRunning) return;
  ReadingTimeRecorder& time = progress_.Time();
  if (running) {
    frames_.start();
    time.AutoScrollStarted();
  } else {
    frames_.stop();
    time.AutoScrollStopped();
  }
}

void AutoScroller::Frame() {
  const std::int64_t now = Now();
  lastFrameAt_ = now;
  // The next chapter is requested once, through ChapterRequested, and no pixels advance on that
  // frame.
  if (scroll_.NextChapterDue(now)) {
    scroll_.ChapterRequested();
    emit nextChapterWanted();
    return;
  }
  owed_ += scroll_.Advance(now);
  // Pixels due while a call is out stay in owed_ and go with the next call, so calls never overlap
  // and no pixel is lost.
  if (scroll_.CurrentState() != AutoScroll::State::kRunning || callRunning_) return;
  if (owed_ > 0 || now - measuredAt_ >= kMeasureEveryMs) {
    MovePage(owed_);
    owed_ = 0;
  }
}

void AutoScroller::MovePage(int pixels) {
  callRunning_ = true;
  view_.page()->runJavaScript(
      MoveCall(pixels), [scroller = QPointer<AutoScroller>(this)](const QVariant& answer) {
        if (!scroller) return;
        scroller->callRunning_ = false;
        const QVariantList measure = answer.toList();
        // A short answer still clears callRunning_, so the next frame calls the page again.
        if (measure.size() != 3) return;  // not a chapter page (yet)
        scroller->TakeMeasure(measure[0].toDouble(), measure[1].toDouble(),
                              measure[2].toDouble());
      });
}

void AutoScroller::TakeMeasure(double top, double range, double viewHeight) {
  const std::int64_t now = Now();
  measuredAt_ = now;
  scroll_.SetPage(range, viewHeight, progress_.ShownLength());
  // The end counts when there is no range or the place is within a pixel of it: with range 2000, a
  // top of 1999.4 is the end.
  if (scroll_.CurrentState() == AutoScroll::State::kRunning && (range <= 0 || top >= range - 1))
    scroll_.ReachedEnd(now);
}

void AutoScroller::ChapterShown() {
  scroll_.ChapterShown(Now());
  owed_ = 0;
  // Owed pixels from the old page are dropped, and the new page is measured on the next running
  // frame.
  measuredAt_ = -1'000'000;
}

void AutoScroller::ShowNote(const QString& text, bool stays) {
  note_->setText(text);
  note_->adjustSize();
  PlaceNote();
  note_->show();
  note_->raise();
  if (stays) {
    noteTimer_.stop();
  } else {
    noteTimer_.start(kNoteMs);
  }
}

void AutoScroller::PlaceNote() {
  const QRect area = view_.geometry();
  // The note sits 16 px in from the view's right edge and 12 px above its bottom.
  note_->move(area.right() - note_->width() - 16, area.bottom() - note_->height() - 12);
}

bool AutoScroller::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_.data()) {
    // Hidden (the boss key too) or minimised: paused, and it stays paused.
    if (event->type() == QEvent::Hide ||
        (event->type() == QEvent::WindowStateChange && window_->isMinimized()))
      Pause();
  } else if (watched == &readingView_) {
    if (event->type() == QEvent::Resize && note_->isVisible()) PlaceNote();
    // The chapter is no longer shown (back to the book's information); the
    // whole window hidden is a pause, above.
    if (event->type() == QEvent::Hide && readingView_.isHidden()) Stop();
  }
  // Always false, so every event still reaches the watched widgets.
  return false;
}
