#pragma once

// LoginPanel: user name, password, "记住密码", "注  册", "登  陆" and the
// "返回书签" link. Built from LoginPanel.ui; AccountPanels places it on the
// main window and handles what the user does in it.

#include <QGroupBox>

#include <memory>

#include "account/login.h"

namespace Ui {
class LoginPanel;
}

class LoginPanel final : public QGroupBox {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LoginPanel)

 public:
  explicit LoginPanel(QWidget* parent);
  ~LoginPanel() override;

  // What the user typed and ticked.
  LoginForm Form() const;
  // Starts a job that puts the remembered login (if any) into the edit boxes.
  void FillRememberedLogin();

 signals:
  void loginClicked();
  void signUpClicked();
  void backToBookmarksReleased();

 private:
  friend struct FormSeam;
  std::unique_ptr<Ui::LoginPanel> ui_;
};
