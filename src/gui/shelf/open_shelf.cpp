#include "gui/shelf/open_shelf.h"

#include <QPointer>

#include "base/shared_state.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "gui/reader/open_reader.h"
#include "gui/reader/reader_window.h"
#include "gui/reader/reading_progress.h"
#include "gui/shelf/shelf_window.h"
#include "library/shelf_checks.h"

namespace {

QPointer<ShelfWindow> openShelf;

}  // namespace

void OpenShelfFrom(MainWindow* window) {
  QObject::connect(window, &MainWindow::shelfRequested, window, [window] {
    if (openShelf) {
      openShelf->showNormal();
      openShelf->raise();
      openShelf->activateWindow();
      return;
    }
    openShelf = new ShelfWindow;
    QObject::connect(openShelf, &ShelfWindow::bookChosen, window,
                     [window](const QString& site, const QString& bookId) {
                       const BookKey key{FromQt(site), FromQt(bookId)};
                       Shared().CurrentBookId.Set(key.bookId);
                       Shared().CurrentBookUrl.Set(BookInfoAddress(key));
                       OpenReader(window)->Progress().ResumeReading();
                     });
    openShelf->move(window->pos() + QPoint(40, 40));
    openShelf->show();
  });
}

ShelfWindow* CurrentShelfWindow() {
  return openShelf.data();
}
