#pragma once

// Notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). One notification of
// the program is shown at a time: a newer one replaces it. Its action (or a
// click on the notification itself) runs the callback given with it, on the
// window thread. The calls never block the window thread.
//
// With no session bus or no service, nothing is shown and standard error
// says so once; the program goes on as before.

#include <QObject>
#include <QString>

#include <functional>

class QDBusPendingCallWatcher;

class DesktopNotifications final : public QObject {
  Q_OBJECT

 public:
  static DesktopNotifications& Instance();

  // Shows `summary` and `body` with one action captioned `actionCaption`;
  // `onAction` runs when it is chosen.
  void Show(const QString& summary, const QString& body, const QString& actionCaption,
            std::function<void()> onAction);

  // The service's answer to the last Show came (shown or refused): for
  // tests and for whoever wants to know.
 signals:
  void answered(bool shown);

 private slots:
  void OnActionInvoked(uint id, const QString& actionKey);
  void OnClosed(uint id, uint reason);

 private:
  DesktopNotifications();
  void NoteUnavailable(const QString& why);
  void OnAnswer(QDBusPendingCallWatcher* call, std::function<void()> onAction);

  bool listening_ = false;  // connected to the service's signals
  bool noted_ = false;      // the missing service was reported
  uint shownId_ = 0;        // the notification shown now, 0 for none
  std::function<void()> action_;
};
