/*
 * Starts or resumes one book's download in a download window of its own, found again among the
 * top-level widgets by its book key, so that a book has one window at a time. At start, a job
 * walks the library's unfinished downloads and runs StartBookDownload for each on the window
 * thread, waiting for each call before going on. That resume pass runs once the main window
 * reports its library opened.
 */
#include "gui/downloads/download_actions.h"

#include <QApplication>

#include "base/job.h"
#include "gui/downloads/book_download_window.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/main/main_window.h"
#include "shelf/shelf_books.h"

namespace {

BookDownloadWindow* OpenDownloadWindow(const BookKey& key) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<BookDownloadWindow*>(widget);
    if (window != nullptr && window->Key() == key) return window;
  }
  return nullptr;
}

}  // namespace

void StartBookDownload(const BookKey& key, const QString& title, QWidget* parent) {
  if (BookDownloadWindow* open = OpenDownloadWindow(key)) {
    if (!open->Running()) open->PauseOrResume();
    open->raise();
    open->activateWindow();
    return;
  }
  // A window of its own: closing the window that asked does not end it.
  auto* window = new BookDownloadWindow(key, title);
  if (parent != nullptr) window->move(parent->window()->frameGeometry().topLeft() + QPoint(40, 40));
}

void ResumeDownloadsAtStart() {
  const std::shared_ptr<LibraryStore> store = ProgramLibrary();
  if (!store) return;
  StartJob([store] {
    for (const DownloadRecord& record : DownloadsToResume(*store)) {
      // The title falls back to the book id when the library has no record of the book or its
      // title is empty.
      const GbkText title = [&] {
        const std::optional<BookRecord> book = FindBook(*store, record.key);
        return book && !book->title.empty() ? book->title : record.key.bookId;
      }();
      window_calls::RunBlocking([&] { StartBookDownload(record.key, ToQt(title), nullptr); });
    }
  });
}

void ResumeDownloadsOnceLibraryOpens(MainWindow* window) {
  QObject::connect(window, &MainWindow::libraryOpened, window, [] { ResumeDownloadsAtStart(); });
}
