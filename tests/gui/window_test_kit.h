#pragma once

// What the window tests share besides the site fixture: one way to write a
// window text, the waits (a condition, a script's answer, a page load), the
// current book and the reader opened on it, and small look-ups that several
// tests make.
//
// Window texts are written in UTF-8 in the sources and turned into QString
// by U("..."); GBK bytes that come from the program (GbkText) go through the
// program's own ToQt.

#include <QApplication>
#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <string_view>

#include "site_fixture.h"

class JobHandle;
class QLabel;
class QWebEngineView;
class ReaderWindow;
struct BookKey;

// A window text written as a UTF-8 literal (or any UTF-8 bytes).
QString U(std::string_view utf8);

// Processes events until `done` holds or `timeoutMs` passes; returns `done()`.
// The default is generous: a loaded machine under a sanitizer is slow, and a
// wait that succeeds ends as soon as its condition holds.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000);

// Waits for the job to finish, processing the window's events meanwhile (a
// job's results reach the window through them).
bool WaitForJob(const JobHandle& job, int timeoutMs = 30000);

// Runs `script` in the view's page and waits for its result.
QVariant RunScript(QWebEngineView* view, const QString& script);

// Counts the loads the view finishes from its making on, so that a test can
// start a load and then wait for it to end.
class LoadWatch final {
 public:
  explicit LoadWatch(QWebEngineView* view);
  ~LoadWatch();
  LoadWatch(const LoadWatch&) = delete;
  LoadWatch& operator=(const LoadWatch&) = delete;

  // How many loads have finished so far, and whether the first succeeded.
  int Finished() const { return finished_; }
  bool FirstSucceeded() const { return firstOk_; }
  // Waits until at least one load has finished.
  bool Wait(int timeoutMs = 30000);

 private:
  QMetaObject::Connection connection_;
  int finished_ = 0;
  bool firstOk_ = false;
};

// Makes book `id` of the site the current book (CurrentBookId and its
// information page as CurrentBookUrl), as choosing it in the main window does.
void SetCurrentBook(int id);

// Makes book `id` current and opens a reader on it, as the main window
// `mainWindow` (or the desktop entry, when null) opens one.
ReaderWindow* OpenReader(int id, QWidget* mainWindow = nullptr);

// Whether the reader's chapter list has finished loading.
bool ListLoaded(ReaderWindow& w);

// The key of book `id` of the site the reader points at.
BookKey Key(int id);

// The reading page that the reader writes for chapter `chapterNumber`.
QString ReadingPagePath(int chapterNumber);

// The bytes of the file at `path`, empty when it cannot be read.
QByteArray FileBytes(const QString& path);

// Moves the mouse over `pos` of `widget` with no button held.
void MoveOver(QWidget* widget, const QPoint& pos);

// Releases the left button over a label, as a click on a link label ends.
void Release(QWidget* label);

// Whether the label shows its text as it is: plain text, or automatic
// detection that finds no markup in it.
bool ShowsPlainText(const QLabel& label);

// Closes every top-level window and deletes at once those that delete
// themselves when closed.
void CloseTopLevels();

// The first top-level window of type `Window`, or null.
template <typename Window>
Window* FindTopLevel() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<Window*>(widget)) return window;
  return nullptr;
}
