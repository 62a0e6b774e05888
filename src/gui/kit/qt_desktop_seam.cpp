#include "gui/kit/qt_desktop_seam.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QThread>
#include <QUrl>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "base/shared_state.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"

namespace {

// Boxes and the browser belong to the application rather than to a window.
QPointer<QCoreApplication> Application() {
  return QPointer<QCoreApplication>(QCoreApplication::instance());
}

bool OnApplicationThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Whether a box has been answered, for the job that waits for it.
struct BoxAnswer {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;

  void Set() {
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    answered.notify_all();
  }
};

// Shows a box of its own (no owner window, not modal), so that every window
// keeps taking clicks and keys while it is open. The box deletes itself once
// answered; `onAnswered` runs then (or when the box goes without an answer).
// On the window thread only.
void ShowOwnBox(const GbkText& text, const GbkText& title, MessageIcon icon,
                std::function<void()> onAnswered) {
  auto* box = new QMessageBox;
  // The texts may come from the site: shown as they are, line breaks kept.
  box->setTextFormat(Qt::PlainText);
  box->setText(ToQt(text));
  box->setWindowTitle(ToQt(title.empty() ? Shared().ProgramCaption.Get() : title));
  switch (icon) {
    case MessageIcon::kNone:
      box->setIcon(QMessageBox::NoIcon);
      break;
    case MessageIcon::kInformation:
      box->setIcon(QMessageBox::Information);
      break;
    case MessageIcon::kError:
      box->setIcon(QMessageBox::Critical);
      break;
  }
  box->setStandardButtons(QMessageBox::Ok);
  box->setWindowModality(Qt::NonModal);
  if (onAnswered) {
    // Answered once: by its button, Escape or closing it, or by its end.
    auto once = std::make_shared<std::function<void()>>(std::move(onAnswered));
    auto answer = [once] {
      if (*once) std::exchange(*once, nullptr)();
    };
    QObject::connect(box, &QDialog::finished, box, answer);
    QObject::connect(box, &QObject::destroyed, answer);
  }
  QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
  // A box still open when the program quits answers its job.
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, box,
                   &QWidget::close);
  box->show();
}

}  // namespace

void QtDesktopSeam::ShowMessage(const GbkText& text, const GbkText& title, MessageIcon icon) {
  // A handler on the window thread has nothing left to do once its box is
  // up: the box stays open by itself, and the window thread goes on.
  if (OnApplicationThread()) {
    ShowOwnBox(text, title, icon, nullptr);
    return;
  }
  // A job waits for the answer on its own thread; the window thread only
  // shows the box and goes on handling events.
  auto answer = std::make_shared<BoxAnswer>();
  const bool shown = OnWindowThread(Application(), [&](QCoreApplication&) {
    ShowOwnBox(text, title, icon, [answer] { answer->Set(); });
  });
  if (!shown) return;
  std::unique_lock lock(answer->mutex);
  answer->answered.wait(lock, [&] { return answer->done; });
}

void QtDesktopSeam::OpenUrl(const GbkText& url) {
  const QUrl address = QUrl::fromUserInput(ToQt(url));
  OnWindowThread(Application(), [&](QCoreApplication&) { QDesktopServices::openUrl(address); });
}

