/*
 * Builds the member group box, styles its logout link and forwards it as a signal. LoadMemberInfo
 * fetches the member block on a job and shows the name and level.
 */
#include "gui/account/member_panel.h"

#include "account/member_info.h"
#include "base/job.h"
#include "base/shared_state.h"
#include "gui/account/account_links.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "ui_MemberPanel.h"

MemberPanel::MemberPanel(QWidget* parent) : QGroupBox(parent), ui_(new Ui::MemberPanel) {
  ui_->setupUi(this);
  // Plain text keeps the site's strings from being read as rich text markup.
  ui_->MemberNameLabel->setTextFormat(Qt::PlainText);
  ui_->MemberLevelLabel->setTextFormat(Qt::PlainText);
  StyleAccountLink(*ui_->LogoutLabel, AccountLinkPlace::kInside);
  connect(ui_->LogoutLabel, &ClickLabel::released, this, &MemberPanel::logoutReleased);
}

MemberPanel::~MemberPanel() = default;

void MemberPanel::LoadMemberInfo() {
  // The site address is read when the job starts, and the guard covers a closed panel.
  StartJob([panel = QPointer<MemberPanel>(this), site = Shared().SiteBaseUrl.Get()] {
    const MemberInfo info = FetchMemberInfo(site);
    OnWindowThread(panel, [&](MemberPanel& p) {
      p.ui_->MemberNameLabel->setText(SiteTextToQt(info.name));
      p.ui_->MemberLevelLabel->setText(SiteTextToQt(info.level));
    });
  });
}
