#include "gui/account/account_panels.h"

#include <QEventLoop>
#include <QPointer>

#include "account/account_messages.h"
#include "account/login.h"
#include "base/job.h"
#include "base/shared_state.h"
#include "gui/account/login_panel.h"
#include "gui/account/member_panel.h"
#include "gui/account/register_window.h"
#include "gui/kit/window_calls.h"

AccountPanels::AccountPanels(QWidget* window, const QRect& place)
    : QObject(window),
      window_(window),
      loginPanel_(new LoginPanel(window)),
      memberPanel_(new MemberPanel(window)) {
  for (QWidget* panel : {static_cast<QWidget*>(loginPanel_), static_cast<QWidget*>(memberPanel_)}) {
    panel->setGeometry(place);
    panel->hide();
  }
  connect(loginPanel_, &LoginPanel::loginClicked, this, &AccountPanels::LogInClicked);
  connect(loginPanel_, &LoginPanel::signUpClicked, this, &AccountPanels::SignUpClicked);
  connect(loginPanel_, &LoginPanel::backToBookmarksReleased, this, &AccountPanels::ShowBookmarks);
  connect(memberPanel_, &MemberPanel::logoutReleased, this, &AccountPanels::LogOutReleased);
}

void AccountPanels::FillRememberedLogin() {
  loginPanel_->FillRememberedLogin();
}

void AccountPanels::ShowLoginPanel() {
  emit bookmarksVisibleChanged(false);
  loginPanel_->show();
}

void AccountPanels::ShowBookmarks() {
  loginPanel_->hide();
  emit bookmarksVisibleChanged(true);
}

void AccountPanels::LogInClicked() {
  const LoginForm form = loginPanel_->Form();
  const GbkText site = Shared().SiteBaseUrl.Get();

  // The answer comes back through the loop's guard: the job's write runs on
  // this thread only while the loop (and so this frame) still exists. The
  // button stays enabled; a second click logs in again inside this loop.
  bool answered = false;
  bool loggedIn = false;
  QEventLoop loop;
  StartJob([form, site, guard = QPointer<QEventLoop>(&loop), &answered, &loggedIn] {
    const bool ok = LogIn(site, form);
    OnWindowThread(guard, [&](QEventLoop& waiting) {
      answered = true;
      loggedIn = ok;
      waiting.quit();
    });
  });
  const QPointer<AccountPanels> self(this);
  loop.exec();
  // The loop also ends when the program quits; then nothing more happens.
  if (!self || !answered) return;
  if (loggedIn) {
    ShowMemberPanel();
  } else {
    ShowAccountError(LoginFailedMessage());
  }
}

void AccountPanels::LogOutReleased() {
  LogOut(Shared().SiteBaseUrl.Get());
  memberPanel_->hide();
  emit bookmarksVisibleChanged(true);
}

void AccountPanels::SignUpClicked() {
  // On the heap: the dialog goes with the main window should that close
  // meanwhile.
  const QPointer<RegisterWindow> dialog = new RegisterWindow(this, window_);
  dialog->exec();
  delete dialog.data();
}

void AccountPanels::ShowMemberPanel() {
  loginPanel_->hide();
  emit bookmarksVisibleChanged(false);
  memberPanel_->show();
  memberPanel_->LoadMemberInfo();
}
