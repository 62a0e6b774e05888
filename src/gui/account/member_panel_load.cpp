/*
 * Fetches the member block on the calling job, then writes name and level into the main window's
 * labels.
 */
#include "gui/account/member_panel_load.h"

#include "account/member_info.h"
#include "base/shared_state.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/main/main_window.h"
#include "ui_MainWindow.h"

void LoadMemberPanel(const QPointer<QObject>& window) {
  const MemberInfo info = FetchMemberInfo(Shared().SiteBaseUrl.Get());
  OnWindowThread(window, [&] {
    auto* main = qobject_cast<MainWindow*>(window.data());
    // qobject_cast gives null when the object is gone or not a MainWindow; nothing is written
    // then.
    if (!main) return;
    main->form().MemberNameLabel->setText(ToQt(info.name));
    main->form().MemberLevelLabel->setText(ToQt(info.level));
  });
}
