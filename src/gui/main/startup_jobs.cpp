#include "gui/main/startup_jobs.h"

#include <QPointer>

#include "gui/account/remembered_login_fill.h"
#include "base/job.h"
#include "base/shared_state.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/link_label.h"
#include "gui/kit/window_calls.h"
#include "notices/notice_files.h"
#include "notices/update_check.h"
#include "gui/notices/ticker_driver.h"
#include "gui/main/main_window.h"
#include "gui/main/bookmark_scan.h"
#include "ui_MainWindow.h"

namespace {

// The notice text under the book list and the address it opens.
void StartNoticeLinkJob(MainWindow* window, const GbkText& noticeBaseUrl) {
  const QPointer<QObject> guard(window);
  StartJob([guard, window, noticeBaseUrl] {
    const NoticeLinkTexts notice = FetchNoticeLink(noticeBaseUrl);
    OnWindowThread(guard, [&] {
      window->form().NoticeLink->setText(ToQt(notice.caption));
      window->form().NoticeLink->SetTarget(notice.target);
    });
  });
}

}  // namespace

void StartStartupJobs(MainWindow* window) {
  // The remembered login: the first job.
  StartJob([guard = QPointer<QObject>(window)] { FillRememberedLogin(guard); });
  const GbkText notices = Shared().NoticeBaseUrl.Get();
  StartNoticeLinkJob(window, notices);
  StartCheckForUpdate(notices);
  window->MainTicker()->LoadTexts(notices);
  // The bookmark list: the fifth job.
  StartJob([guard = QPointer<QObject>(window)] { ScanBookmarkFolder(guard); });
}
