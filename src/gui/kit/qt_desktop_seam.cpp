#include "gui/kit/qt_desktop_seam.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

#include "base/shared_state.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"

namespace {

// Boxes and the browser belong to the application rather than to a window.
QPointer<QCoreApplication> Application() {
  return QPointer<QCoreApplication>(QCoreApplication::instance());
}

}  // namespace

void QtDesktopSeam::ShowMessage(const GbkText& text, const GbkText& title, MessageIcon icon) {
  OnWindowThread(Application(), [&](QCoreApplication&) {
    QMessageBox box;
    box.setText(ToQt(text));
    box.setWindowTitle(ToQt(title.empty() ? Shared().ProgramCaption.Get() : title));
    switch (icon) {
      case MessageIcon::kNone:
        box.setIcon(QMessageBox::NoIcon);
        break;
      case MessageIcon::kInformation:
        box.setIcon(QMessageBox::Information);
        break;
      case MessageIcon::kError:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
  });
}

void QtDesktopSeam::OpenUrl(const GbkText& url) {
  const QUrl address = QUrl::fromUserInput(ToQt(url));
  OnWindowThread(Application(), [&](QCoreApplication&) { QDesktopServices::openUrl(address); });
}

void QtDesktopSeam::EndProgram(int exitCode) {
  // At once: running jobs are not waited for and no destructor runs.
  std::fflush(nullptr);
  std::_Exit(exitCode);
}
