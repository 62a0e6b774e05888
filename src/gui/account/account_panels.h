#pragma once

// The member account on the main window: the bookmark group, LoginPanel and
// MemberPanel share one place and exactly one of them is seen. "会员登录"
// shows LoginPanel and its "返回书签" link goes back; a login or a sign-up
// shows MemberPanel, and logout returns to the bookmarks. The bookmark group
// belongs to the main window: this class asks for it through a signal.

#include <QObject>
#include <QRect>

class LoginPanel;
class MemberPanel;

class AccountPanels final : public QObject {
  Q_OBJECT

 public:
  // Puts LoginPanel and MemberPanel on `window` at `place` (the bookmark
  // group's), both hidden; owned by `window`.
  AccountPanels(QWidget* window, const QRect& place);

  // Starts the job that fills LoginPanel with the remembered login.
  void FillRememberedLogin();

  // "会员登录" released: LoginPanel replaces the bookmark group.
  void ShowLoginPanel();
  // "返回书签" released: the bookmark group replaces LoginPanel.
  void ShowBookmarks();
  // LoginButton clicked: LogIn runs on a job while this thread keeps handling
  // events in a local loop; then MemberPanel, or the failure message.
  void LogInClicked();
  // LogoutLabel released: the cookies are written back (nothing is sent),
  // MemberPanel gives way to the bookmark group; the texts stay.
  void LogOutReleased();
  // SignUpButton clicked: RegisterWindow as a modal dialog; returns when it
  // has been closed.
  void SignUpClicked();

  // A login or sign-up succeeded: MemberPanel takes the shared place and
  // loads the member's name and level on a job. Window thread only.
  void ShowMemberPanel();

 signals:
  // The bookmark group is to be shown or hidden.
  void bookmarksVisibleChanged(bool visible);

 private:
  QWidget* window_;
  LoginPanel* loginPanel_;
  MemberPanel* memberPanel_;
};
