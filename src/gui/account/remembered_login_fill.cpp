/*
 * Reads the remembered credentials on the calling job and, only when they exist, copies them into
 * the main window's user-name and password boxes on the window thread.
 */
#include "gui/account/remembered_login_fill.h"

#include "account/remembered_login.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/main/main_window.h"
#include "ui_MainWindow.h"

void FillRememberedLogin(const QPointer<QObject>& window) {
  const std::optional<RememberedCredentials> remembered = ReadRememberedCredentials();
  if (!remembered) return;
  OnWindowThread(window, [&] {
    auto* main = qobject_cast<MainWindow*>(window.data());
    if (!main) return;
    main->form().UserNameEdit->setText(ToQt(remembered->userName));
    main->form().PasswordEdit->setText(ToQt(remembered->password));
  });
}
