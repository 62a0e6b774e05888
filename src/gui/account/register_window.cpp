#include "gui/account/register_window.h"

#include "account/account_messages.h"
#include "account/sign_up.h"
#include "base/job.h"
#include "base/shared_state.h"
#include "gui/account/account_panels.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "ui_RegisterWindow.h"

namespace {

// SubmitSignUp: sends the form and shows the outcome. `dialog` and `panels`
// are guards taken on the window thread; either may be gone by the time the
// answer arrives. After a success the member is logged in on the site, so
// MemberPanel is shown even when the dialog was closed meanwhile.
void SubmitSignUp(const GbkText& site, const SignUpForm& form,
                  const QPointer<RegisterWindow>& dialog, const QPointer<AccountPanels>& panels) {
  const SignUpResult result = SendSignUp(site, form);
  if (result.success) {
    OnWindowThread(panels, [](AccountPanels& p) { p.ShowMemberPanel(); });
    OnWindowThread(dialog, [](RegisterWindow& d) { d.accept(); });
    return;
  }
  ShowAccountError(result.reason);
  OnWindowThread(dialog, [](RegisterWindow& d) { d.EnableButtons(); });
}

}  // namespace

void RegisterWindow::EnableButtons() {
  ui_->RegisterSubmitButton->setEnabled(true);
  ui_->RegisterCancelButton->setEnabled(true);
}

RegisterWindow::RegisterWindow(AccountPanels* panels, QWidget* parent)
    : QDialog(parent), ui_(new Ui::RegisterWindow), panels_(panels) {
  ui_->setupUi(this);
  setFixedSize(size());
  connect(ui_->RegisterSubmitButton, &QPushButton::clicked, this, &RegisterWindow::SubmitClicked);
  connect(ui_->RegisterCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

RegisterWindow::~RegisterWindow() = default;

void RegisterWindow::SubmitClicked() {
  // Disabled here, before the job starts, so that a second click cannot send
  // the form twice.
  ui_->RegisterSubmitButton->setEnabled(false);
  ui_->RegisterCancelButton->setEnabled(false);
  const SignUpForm form{
      FromQt(ui_->RegisterUserNameEdit->text()), FromQt(ui_->RegisterPasswordEdit->text()),
      FromQt(ui_->RegisterRepeatPasswordEdit->text()), FromQt(ui_->RegisterEmailEdit->text())};
  StartJob([site = Shared().SiteBaseUrl.Get(), form, dialog = QPointer<RegisterWindow>(this),
            panels = panels_] { SubmitSignUp(site, form, dialog, panels); });
}
