#include "gui/reader/open_reader.h"

#include "gui/main/main_window.h"
#include "gui/reader/reader_window.h"
#include "gui/reader/reading_profile.h"
#include "gui/reader/reading_progress.h"

void OpenReadersFrom(MainWindow* window) {
  QObject::connect(window, &MainWindow::bookOpened, window, [window] { OpenReader(window); });
  // Once the first list is shown, the web engine starts and a reading page is
  // made ahead, so that the first reader opens without either; before, they
  // would hold up the program's start.
  QObject::connect(window, &MainWindow::listShown, window, &PrepareReadingPageAhead,
                   Qt::SingleShotConnection);
  SaveReadingProgressAtQuit(window);
}

ReaderWindow* OpenReader(MainWindow* window) {
  // A window of its own at the form's place, not owned by MainWindow; it
  // deletes itself on close.
  auto* reader = new ReaderWindow(CurrentReaderBook(), window);
  QObject::connect(reader, &ReaderWindow::bookmarkSet, window, &MainWindow::ShowBookmarkedBook);
  return reader;
}
