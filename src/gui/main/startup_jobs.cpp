// The jobs started with the main window. None is waited for.
#include "base/desktop_seam.h"
#include "base/gbk_literal.h"
#include "base/job.h"
#include "base/shared_state.h"
#include "export/export_drafts.h"
#include "gui/account/account_panels.h"
#include "gui/kit/dialog_seam.h"
#include "gui/kit/link_label.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/main/main_window.h"
#include "gui/notices/ticker_driver.h"
#include "library/chapter_index.h"
#include "notices/notice_files.h"
#include "notices/update_check.h"
#include "shelf/shelf_checks.h"
#include "store/draft_sweep.h"
#include "ui_MainWindow.h"

void MainWindow::StartStartupJobs() {
  // The remembered login: the first job.
  accountPanels_->FillRememberedLogin();
  const GbkText notices = Shared().NoticeBaseUrl.Get();
  StartNoticeLinkJob(notices);
  StartCheckForUpdate(notices);
  mainTicker_->LoadTexts(notices);
  // Drafts that a killed write left in the bookmark and settings folders.
  StartJob([] {
    SweepOldDrafts();
    SweepExportDrafts();
  });
  // The bookmark list: the sixth job.
  StartBookmarkScan();
  StartLibraryJob();
}

void MainWindow::StartLibraryJob() {
  NoteProgramLibraryOpening();
  StartJob([window = QPointer<MainWindow>(this)] {
    // A window already gone (the program ending) opens nothing and says
    // nothing: a box of a window that is gone would outlive it.
    if (!OnWindowThread(window, [](MainWindow&) {})) return;
    // Another program's lock is waited out (the shelf says so meanwhile).
    LibraryStore::OpenOptions options;
    options.stopWaiting = [] { return StopRequested(); };
    LibraryStore::OpenResult opened = OpenProgramLibrary(options);
    if (!OnWindowThread(window, [&](MainWindow& w) {
          if (opened.store) emit w.libraryOpened();
        }))
      return;
    // The boxes make only their own jobs wait: the check does not wait for
    // the user to read them.
    if (!opened.store) {
      StartJob([error = opened.error] {
        Desktop().ShowMessage("书库无法打开，这次运行不记录书架和阅读进度：\r\n"_gbk + error, {},
                              MessageIcon::kError);
      });
      return;
    }
    // Where the file questions start: the folder chosen last time.
    LoadRememberedFileFolder(opened.store);
    if (!opened.warning.empty()) {
      StartJob([warning = opened.warning] {
        Desktop().ShowMessage(warning, {}, MessageIcon::kInformation);
      });
    }
    // The thorough check of a library too large to check while opening,
    // now that the window is up.
    opened.store.reset();
    const LibraryStore::OpenResult checked = RecoverProgramLibraryIfDamaged(true);
    if (!checked.warning.empty()) {
      StartJob(
          [warning = checked.warning] { Desktop().ShowMessage(warning, {}, MessageIcon::kError); });
    }
    if (!checked.store) return;
    opened.store = checked.store;
    // The full-text index of the kept chapters, checked by FTS5 and built
    // again when damaged, or built in steps for a library that has none yet;
    // a job of its own, so that nothing waits for it.
    StartJob([store = checked.store] {
      ChapterIndexUpdateOptions options;
      options.checkIntegrity = true;
      UpdateChapterIndex(*store, options);
    });
    // New chapters of the shelf's books, each at most once an hour.
    CheckShelfBooks(*opened.store, ShelfBooks(*opened.store), ChapterCheckRunOptions());
  });
}

// The notice text under the book list and the address it opens. The caption
// is shown as soon as it has arrived; a slow target file does not hold it up.
void MainWindow::StartNoticeLinkJob(const GbkText& noticeBaseUrl) {
  StartJob([window = QPointer<MainWindow>(this), noticeBaseUrl] {
    const GbkText caption = FetchNoticeCaption(noticeBaseUrl);
    if (!OnWindowThread(window, [&](MainWindow& w) { w.ui_->NoticeLink->setText(ToQt(caption)); }))
      return;
    const GbkText target = FetchNoticeTarget(noticeBaseUrl);
    OnWindowThread(window, [&](MainWindow& w) { w.ui_->NoticeLink->SetTarget(target); });
  });
}
