#include "app/quit_signals.h"

#include <QApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "gui/main/main_window.h"

namespace {

// The pipe's two ends: the handler writes, the window thread reads.
int quitPipe[2] = {-1, -1};

void OnQuitSignal(int signalNumber) {
  const int savedErrno = errno;
  const char byte = static_cast<char>(signalNumber);
  // Nothing can be done about a full pipe here, and one byte is enough.
  [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

void CloseOnQuitSignals() {
  if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    char bytes[16];
    while (::read(quitPipe[0], bytes, sizeof bytes) > 0) {
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* main = qobject_cast<MainWindow*>(widget)) {
        main->close();
        return;
      }
    }
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
    ::sigaction(signalNumber, &action, nullptr);
}
