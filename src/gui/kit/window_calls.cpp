/*
 * Sends calls to the application object's thread, which is the window thread: RunBlocking waits
 * for the call, and Post queues it and returns. With no application object, both do nothing.
 */
#include "gui/kit/window_calls.h"

#include <QCoreApplication>
#include <QThread>

namespace window_calls {

void RunBlocking(const std::function<void()>& call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // A blocking queued call to the current thread would wait on itself forever, so the call runs
  // directly here.
  if (QThread::currentThread() == app->thread()) {
    call();
    return;
  }
  // Queued to the application object, which outlives every window.
  QMetaObject::invokeMethod(
      app, [&] { call(); }, Qt::BlockingQueuedConnection);
}

void Post(std::function<void()> call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

}  // namespace window_calls
