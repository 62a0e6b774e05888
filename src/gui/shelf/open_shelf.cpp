/*
 * Connects a main window's shelf and resume requests to opening readers. Opening a book sets the
 * shared current book id and address, then opens a reader and asks it to resume reading. The
 * resume request finds the book read last inside a job and returns to the window thread to open
 * it. One shelf window is tracked through a guarded pointer, which turns null once that window is
 * destroyed.
 */
#include "gui/shelf/open_shelf.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

#include <algorithm>

#include "base/desktop_seam.h"
#include "base/gbk_literal.h"
#include "base/job.h"
#include "base/shared_state.h"
#include "gui/kit/library_search_entry.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/main/main_window.h"
#include "gui/reader/open_reader.h"
#include "gui/reader/reader_window.h"
#include "gui/reader/reading_progress.h"
#include "gui/shelf/shelf_window.h"
#include "shelf/shelf_checks.h"

namespace {

// Null until the first shelf opens and again after it is destroyed, so the next request builds a
// new one.
QPointer<ShelfWindow> openShelf;

void ResumeLastBookFrom(MainWindow* window) {
  QObject::connect(window, &MainWindow::resumeRequested, window, [window] {
    // Reading the shelf is a job; pressed at start, it waits for the
    // library being opened.
    StartJob([main = QPointer<MainWindow>(window)] {
      const std::shared_ptr<LibraryStore> library = ProgramLibraryOnceOpen();
      const std::vector<BookRecord> books =
          library ? ShelfBooks(*library) : std::vector<BookRecord>();
      // The greatest lastReadAt wins, and on a tie max_element keeps the first. An empty shelf
      // yields end().
      const auto last = std::max_element(
          books.begin(), books.end(),
          [](const BookRecord& a, const BookRecord& b) { return a.lastReadAt < b.lastReadAt; });
      // A lastReadAt of zero counts as never read, so a shelf that holds only unread books shows
      // the message.
      if (last == books.end() || last->lastReadAt == 0) {
        Desktop().ShowMessage("还没有读过的书。"_gbk, {}, MessageIcon::kInformation);
        return;
      }
      // The key is copied into the call, because books goes away when the job returns.
      OnWindowThread(main, [key = last->key](MainWindow& w) { OpenBookWhereLeft(&w, key); });
    });
  });
}

}  // namespace

void OpenBookWhereLeft(MainWindow* window, const BookKey& key) {
  Shared().CurrentBookId.Set(key.bookId);
  Shared().CurrentBookUrl.Set(BookInfoAddress(key));
  OpenReader(window)->Progress().ResumeReading();
}

void OpenShelfFrom(MainWindow* window) {
  ResumeLastBookFrom(window);
  QObject::connect(window, &MainWindow::shelfRequested, window, [window] {
    // An existing shelf is restored if minimized, raised and focused; no second one is made.
    if (openShelf) {
      openShelf->showNormal();
      openShelf->raise();
      openShelf->activateWindow();
      return;
    }
    // Created without a parent, so it is a top-level window of its own.
    openShelf = new ShelfWindow;
    QObject::connect(openShelf, &ShelfWindow::bookChosen, window,
                     [window](const QString& site, const QString& bookId) {
                       // Chosen books open from the window captured here, the one whose request
                       // made this shelf.
                       OpenBookWhereLeft(window, BookKey{FromQt(site), FromQt(bookId)});
                     });
    // Ctrl+Shift+F: the full-text search over the books of the shelf.
    auto* searchKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")), openShelf);
    QObject::connect(searchKey, &QShortcut::activated, openShelf,
                     [] { OpenLibrarySearch(SearchScope::kShelf); });
    // Placed 40 pixels right of and below the main window, so it does not cover it exactly.
    openShelf->move(window->pos() + QPoint(40, 40));
    openShelf->show();
  });
}

ShelfWindow* CurrentShelfWindow() {
  return openShelf.data();
}
