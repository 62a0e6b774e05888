// The bookmark list of the main window: every book with a bookmark file.
#include <QListWidget>

#include "base/gbk_literal.h"
#include "base/job.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/main/main_window.h"
#include "store/ini_file.h"
#include "store/known_folders.h"
#include "store/local_files.h"
#include "ui_MainWindow.h"

namespace {

// Scans `folder` and its subfolders (depth first, leaving out folders whose
// name begins with ".") and hands each bookmark file's "书名" and "ID" (0
// when it is not a number) to `add`. Returns false when the scan should end:
// `add` refused (the window is gone) or the job was asked to stop.
template <typename Add>
bool ScanFolder(const GbkText& folder, const Add& add) {
  for (const GbkText& name : FindFolderEntries(folder, "*.ini", EntryKind::kFiles)) {
    if (StopRequested()) return false;
    const GbkText file = folder + "/" + name;
    if (!add(ReadIniValue(file, "0", "书名"_gbk), TextToInteger(ReadIniValue(file, "0", "ID"))))
      return false;
  }
  for (const GbkText& name : FindFolderEntries(folder, "*.*", EntryKind::kFolders)) {
    if (name.empty() || name[0] == '.') continue;
    if (!ScanFolder(folder + "/" + name, add)) return false;
  }
  return true;
}

}  // namespace

void MainWindow::StartBookmarkScan() {
  StartJob([window = QPointer<MainWindow>(this)] {
    const GbkText folder = BookmarkFolder();
    if (folder.empty() || !FileExists(folder)) return;
    ScanFolder(folder, [&](const GbkText& title, int id) {
      return OnWindowThread(window, [&](MainWindow& w) {
        auto* item = new QListWidgetItem(SiteTextToQt(title));
        item->setData(Qt::UserRole, id);
        w.ui_->BookmarkListBox->addItem(item);
      });
    });
  });
}
