/*
 * Builds the login group box from its form and forwards its buttons and link as signals. Form
 * reads the fields for AccountPanels, and FillRememberedLogin fills them from a background job.
 */
#include "gui/account/login_panel.h"

#include "account/remembered_login.h"
#include "base/job.h"
#include "gui/account/account_links.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "ui_LoginPanel.h"

LoginPanel::LoginPanel(QWidget* parent) : QGroupBox(parent), ui_(new Ui::LoginPanel) {
  ui_->setupUi(this);
  StyleAccountLink(*ui_->BackToBookmarksLabel, AccountLinkPlace::kOnFrameLine);
  connect(ui_->LoginButton, &QPushButton::clicked, this, &LoginPanel::loginClicked);
  connect(ui_->SignUpButton, &QPushButton::clicked, this, &LoginPanel::signUpClicked);
  connect(ui_->BackToBookmarksLabel, &ClickLabel::released, this,
          &LoginPanel::backToBookmarksReleased);
}

LoginPanel::~LoginPanel() = default;

LoginForm LoginPanel::Form() const {
  return LoginForm{FromQt(ui_->UserNameEdit->text()), FromQt(ui_->PasswordEdit->text()),
                   ui_->RememberPasswordCheck->isChecked()};
}

void LoginPanel::FillRememberedLogin() {
  // The QPointer guard covers a panel destroyed before the job finishes; the stored login is read
  // on the job's thread.
  StartJob([panel = QPointer<LoginPanel>(this)] {
    const std::optional<RememberedCredentials> remembered = ReadRememberedCredentials();
    // Nothing remembered leaves both boxes as they are.
    if (!remembered) return;
    OnWindowThread(panel, [&](LoginPanel& p) {
      p.ui_->UserNameEdit->setText(ToQt(remembered->userName));
      p.ui_->PasswordEdit->setText(ToQt(remembered->password));
    });
  });
}
