// The jobs started with the main window. None is waited for.
#include "base/job.h"
#include "base/shared_state.h"
#include "gui/account/account_panels.h"
#include "gui/kit/link_label.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/main/main_window.h"
#include "gui/notices/ticker_driver.h"
#include "notices/notice_files.h"
#include "notices/update_check.h"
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
  StartJob([] { SweepOldDrafts(); });
  // The bookmark list: the sixth job.
  StartBookmarkScan();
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
