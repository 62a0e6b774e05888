/*
 * Implements the shared window-test helpers on top of one polling wait. WaitFor runs the event
 * loop in short slices until a condition holds or a deadline passes. WaitForJob, RunScript and
 * LoadWatch::Wait each hand it their own condition, so results that arrive as queued events or
 * callbacks can land while the test waits. OpenReader makes the book current in the shared state
 * first and only then builds the reader, which takes its book from CurrentReaderBook().
 */
#include "window_test_kit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTextDocument>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <string>

#include "base/job.h"
#include "base/shared_state.h"
#include "form_seam.h"
#include "gui/reader/reader_window.h"
#include "library/library_store.h"
#include "scrape/reading_page.h"
#include "site_paths.h"
#include "store/known_folders.h"
#include "ui_ReaderWindow.h"

QString U(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  // The condition is checked before the deadline, so one that already holds returns true even with
  // a zero timeout. Each pass processes events for up to 10 ms, then sleeps 2 ms.
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qSleep(2);
  }
  return true;
}

bool WaitForJob(const JobHandle& job, int timeoutMs) {
  return WaitFor([&] { return job.Finished(); }, timeoutMs);
}

QVariant RunScript(QWebEngineView* view, const QString& script) {
  QVariant result;
  bool done = false;
  view->page()->runJavaScript(script, [&](const QVariant& value) {
    result = value;
    done = true;
  });
  WaitFor([&] { return done; });
  return result;
}

LoadWatch::LoadWatch(QWebEngineView* view)
    : connection_(QObject::connect(view, &QWebEngineView::loadFinished, [this](bool ok) {
        // Only the first load's outcome is recorded; later loads just raise the count.
        if (finished_++ == 0) firstOk_ = ok;
      })) {}

LoadWatch::~LoadWatch() {
  // Disconnecting keeps a later loadFinished from calling the lambda, which holds `this`, after
  // the watch is destroyed.
  QObject::disconnect(connection_);
}

bool LoadWatch::Wait(int timeoutMs) {
  return WaitFor([this] { return finished_ > 0; }, timeoutMs);
}

void SetCurrentBook(int id) {
  Shared().CurrentBookId.Set(std::to_string(id));
  Shared().CurrentBookUrl.Set(Shared().SiteBaseUrl.Get() + sample_site::BookInfoPath(id));
}

ReaderWindow* OpenReader(int id, QWidget* mainWindow) {
  SetCurrentBook(id);
  return new ReaderWindow(CurrentReaderBook(), mainWindow);
}

bool ListLoaded(ReaderWindow& w) {
  // Both must hold: the panel title that marks a finished download, and the reader's tracked job
  // having ended.
  return FormOf(w).ChapterPanel->title() == U("章节列表(下载完成,双击章节阅读)") &&
         w.TrackedJob().Finished();
}

BookKey Key(int id) {
  return {Shared().SiteBaseUrl.Get(), std::to_string(id)};
}

QString ReadingPagePath(int chapterNumber) {
  return QString::fromStdString(ChapterCacheDir() + "/" + ReadingPageFileName(chapterNumber));
}

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void MoveOver(QWidget* widget, const QPoint& pos) {
  QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &move);
}

void Release(QWidget* label) {
  QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(4, 4));
}

void CloseTopLevels() {
  for (QWidget* widget : QApplication::topLevelWidgets()) widget->close();
  // Sending deferred deletes at once destroys now the windows that closing scheduled with
  // deleteLater.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool ShowsPlainText(const QLabel& label) {
  return label.textFormat() == Qt::PlainText ||
         (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text()));
}
