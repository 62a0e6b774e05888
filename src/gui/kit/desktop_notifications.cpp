/*
 * Shows one notification at a time through the session bus's notification service and runs its
 * callback when the user picks it. Show sends an asynchronous Notify call. OnAnswer records the id
 * the service returns and only then keeps the callback, and the ActionInvoked and
 * NotificationClosed signals are matched against that id. Each failure emits answered(false) and
 * reports the missing service to standard error once.
 */
#include "gui/kit/desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <cstdio>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action key a notification server uses for a click on the notification
// itself; shown as a button too by servers that show actions.
const QString kDefaultAction = QStringLiteral("default");

}  // namespace

DesktopNotifications& DesktopNotifications::Instance() {
  // Made on first use and never destroyed.
  static DesktopNotifications* instance = new DesktopNotifications;
  return *instance;
}

DesktopNotifications::DesktopNotifications() = default;

void DesktopNotifications::NoteUnavailable(const QString& why) {
  if (noted_) return;
  noted_ = true;
  std::fprintf(stderr,
               "tavelin: no desktop notification service (%s); new chapters show on the "
               "shelf only\n",
               why.toLocal8Bit().constData());
}

void DesktopNotifications::Show(const QString& summary, const QString& body,
                                const QString& actionCaption, std::function<void()> onAction) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    NoteUnavailable(QStringLiteral("no session bus"));
    emit answered(false);
    return;
  }
  // Connects to the service's signals once; if either connection fails, the next Show tries again.
  if (!listening_) {
    listening_ = bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                             SLOT(OnActionInvoked(uint, QString))) &&
                 bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"),
                             this, SLOT(OnClosed(uint, uint)));
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                     QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tavelin"));
  // Notify's arguments, in order: application name, the id to replace (0 asks for a new
  // notification, otherwise the current one is replaced), icon, summary, body, action key and
  // caption pairs, hints, and -1 for the server's own timeout.
  call << QStringLiteral("tavelin") << shownId_ << QStringLiteral("tavelin") << summary << body
       << QStringList{kDefaultAction, actionCaption} << hints << -1;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, onAction = std::move(onAction)](QDBusPendingCallWatcher* answer) {
            OnAnswer(answer, onAction);
          });
}

void DesktopNotifications::OnAnswer(QDBusPendingCallWatcher* call,
                                    std::function<void()> onAction) {
  call->deleteLater();
  const QDBusPendingReply<uint> reply = *call;
  if (reply.isError()) {
    NoteUnavailable(reply.error().name());
    emit answered(false);
    return;
  }
  shownId_ = reply.value();
  // The callback is kept only once the service has accepted the notification.
  action_ = std::move(onAction);
  emit answered(true);
}

void DesktopNotifications::OnActionInvoked(uint id, const QString&) {
  // Any action key runs the callback, so a click on the notification and a click on its button do
  // the same.
  if (id == 0 || id != shownId_ || !action_) return;
  // The action runs once; the notification is done with.
  std::function<void()> action = std::move(action_);
  action_ = nullptr;
  shownId_ = 0;
  action();
}

void DesktopNotifications::OnClosed(uint id, uint) {
  if (id == 0 || id != shownId_) return;
  // Some servers close a notification right after its action: the action
  // signal comes first, so this only forgets one closed unanswered.
  shownId_ = 0;
  action_ = nullptr;
}
