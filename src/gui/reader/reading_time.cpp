#include "gui/reader/reading_time.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>

#include <algorithm>
#include <set>

#include "base/job.h"
#include "stats/reading_events.h"

namespace {

std::function<std::int64_t()>& Clock() {
  static std::function<std::int64_t()> clock;
  return clock;
}

std::int64_t Now() {
  return Clock() ? Clock()() : QDateTime::currentSecsSinceEpoch();
}

// The open readers' recorders (window thread only).
std::set<ReadingTimeRecorder*>& Recorders() {
  static std::set<ReadingTimeRecorder*> recorders;
  return recorders;
}

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
      return true;
    default:
      return false;
  }
}

}  // namespace

void ReadingTimeRecorder::SetClock(std::function<std::int64_t()> clock) {
  Clock() = std::move(clock);
}

ReadingTimeRecorder::ReadingTimeRecorder(QWidget& window, QObject* parent)
    : QObject(parent),
      window_(&window),
      recorder_([this](const ReadingStretch& stretch) { Save(stretch); }) {
  Recorders().insert(this);
  // Input reaches the web view's own child widgets, not the window: the
  // filter sits on the application and keeps what happens in this window.
  qApp->installEventFilter(this);
  tick_.setInterval(kTickMs);
  connect(&tick_, &QTimer::timeout, this, &ReadingTimeRecorder::Tick);
  tick_.start();
}

ReadingTimeRecorder::~ReadingTimeRecorder() {
  Recorders().erase(this);
  recorder_.Closed(Now());
}

void ReadingTimeRecorder::ChapterShown(const BookKey& book, const ReadingProgress& place) {
  const std::int64_t offset = std::max<std::int64_t>(0, place.textOffset);
  if (!began_ || book != book_) {
    recorder_.BeganReading(Now(), book, place.chapterId, place.chapterTitle, offset);
    began_ = true;
    book_ = book;
  } else if (place.chapterId != chapterId_) {
    recorder_.ChapterChanged(Now(), place.chapterId, place.chapterTitle, offset);
  } else {
    recorder_.Scrolled(Now(), offset);
  }
  chapterId_ = place.chapterId;
  // A hidden window shows a chapter only when the program does it (a
  // resume behind the boss key): that is not reading.
  if (window_ && !window_->isVisible()) recorder_.Hidden(Now());
}

void ReadingTimeRecorder::Scrolled(std::int64_t place) {
  if (began_ && place >= 0) recorder_.Scrolled(Now(), place);
}

void ReadingTimeRecorder::AutoScrollStarted() {
  recorder_.AutoScrollStarted(Now());
}

void ReadingTimeRecorder::AutoScrollStopped() {
  recorder_.AutoScrollStopped(Now());
}

void ReadingTimeRecorder::ListeningStarted() {
  recorder_.ListeningStarted(Now());
}

void ReadingTimeRecorder::ListeningStopped() {
  recorder_.ListeningStopped(Now());
}

void ReadingTimeRecorder::Tick() {
  recorder_.Tick(Now());
}

void ReadingTimeRecorder::Save(const ReadingStretch& stretch) {
  if (writeNow_) {
    if (const std::shared_ptr<LibraryStore> library = ProgramLibrary())
      SaveReadingStretch(*library, stretch);
    return;
  }
  StartJob([stretch] {
    if (const std::shared_ptr<LibraryStore> library = ProgramLibrary())
      SaveReadingStretch(*library, stretch);
  });
}

void ReadingTimeRecorder::FinishAllNow() {
  for (ReadingTimeRecorder* recorder : Recorders()) {
    recorder->writeNow_ = true;
    recorder->recorder_.Closed(Now());
    recorder->began_ = false;
  }
}

bool ReadingTimeRecorder::eventFilter(QObject* watched, QEvent* event) {
  // An application's filter also sees the events of objects being made or
  // destroyed: `watched` is only compared until the event is one of ours,
  // and looked into only for input, which goes to live widgets.
  if (!window_) return false;
  const QEvent::Type type = event->type();
  if (watched == window_.data()) {
    switch (type) {
      case QEvent::Hide:
        recorder_.Hidden(Now());
        break;
      case QEvent::Show:
        if (!window_->isMinimized()) recorder_.Shown(Now());
        break;
      case QEvent::WindowStateChange:
        if (window_->isMinimized()) {
          recorder_.Hidden(Now());
        } else if (window_->isVisible()) {
          recorder_.Shown(Now());
        }
        break;
      default:
        break;
    }
  }
  if (IsInput(type) && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == window_) {
    recorder_.Input(Now());
    emit inputSeen();
  }
  return false;
}
