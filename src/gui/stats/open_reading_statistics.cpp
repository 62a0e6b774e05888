/*
 * Registers an opener that builds one statistics window beside the main window, or reloads the
 * open one and brings it to the front.
 */
#include "gui/stats/open_reading_statistics.h"

#include <QPointer>

#include "gui/kit/reading_statistics_entry.h"
#include "gui/main/main_window.h"
#include "gui/stats/reading_statistics_window.h"

namespace {

// A QPointer becomes null once the window is destroyed, and the next open then builds a new
// window.
QPointer<ReadingStatisticsWindow> openStatistics;

}  // namespace

void OpenReadingStatisticsFrom(MainWindow* window) {
  const QPointer<MainWindow> main = window;
  SetReadingStatisticsOpener([main] {
    if (!main) return;
    if (!openStatistics) {
      openStatistics = new ReadingStatisticsWindow;
      openStatistics->move(main->pos() + QPoint(80, 40));
    } else {
      openStatistics->Reload();
    }
    openStatistics->showNormal();
    openStatistics->raise();
    openStatistics->activateWindow();
  });
}
