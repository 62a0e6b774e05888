/*
 * Registers the opener that OpenLibrarySearch calls, and a Ctrl+Shift+F shortcut on the main
 * window. The opener keeps one search window in a guarded pointer, makes a new one after the last
 * was closed and deleted, sets its scope and brings it forward. A chosen hit sets the shared
 * current book, then opens a reader at the hit.
 */
#include "gui/find/open_library_search.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

#include "base/shared_state.h"
#include "gui/find/library_search_window.h"
#include "gui/kit/library_search_entry.h"
#include "gui/main/main_window.h"
#include "gui/reader/open_reader.h"
#include "gui/reader/reader_window.h"
#include "shelf/shelf_checks.h"

namespace {

// QPointer clears this when the window deletes itself on close.
QPointer<LibrarySearchWindow> openSearch;

}  // namespace

void OpenLibrarySearchFrom(MainWindow* window) {
  const QPointer<MainWindow> main = window;
  SetLibrarySearchOpener([main](SearchScope scope, const BookKey* book) {
    // The opener does nothing once the main window is gone.
    if (!main) return;
    if (!openSearch) {
      openSearch = new LibrarySearchWindow;
      QObject::connect(openSearch, &LibrarySearchWindow::hitChosen, main,
                       [main](const BookKey& key, const GbkText& chapterId, const QString& query,
                              int matchesBefore) {
                         if (!main) return;
                         Shared().CurrentBookId.Set(key.bookId);
                         Shared().CurrentBookUrl.Set(BookInfoAddress(key));
                         OpenReader(main)->OpenAtHit(chapterId, query, matchesBefore);
                       });
      openSearch->move(main->pos() + QPoint(60, 60));
    }
    openSearch->ChooseScope(scope, book);
    openSearch->showNormal();
    openSearch->raise();
    openSearch->activateWindow();
  });
  auto* key = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")), window);
  key->setObjectName("LibrarySearchShortcut");
  QObject::connect(key, &QShortcut::activated, window,
                   [] { OpenLibrarySearch(SearchScope::kAll); });
}
