// The program itself, started as it starts (its own start-up function, the
// built-in sample site when no site is given), that says when the first row
// of the main window's first list is first painted (first_row_watch.h).
// Started as a process of its own by main_window_timing.
#include <QApplication>
#include <QTimer>

#include "app/reader_app.h"
#include "first_row_watch.h"
#include "form_seam.h"

namespace {

// Runs as the application object is made: waits for the main window, then
// watches its book list.
void WatchFirstList() {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* window = qobject_cast<MainWindow*>(top)) {
        new FirstRowWatch(*FormOf(*window).BookListView);
        poll->deleteLater();
        return;
      }
    }
  });
  poll->start(0);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchFirstList)

int main(int argc, char** argv) {
  return RunReader(argc, argv);
}
