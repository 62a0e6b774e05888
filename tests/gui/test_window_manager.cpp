// The windows on a small screen under a real window manager: an X server
// (Xvfb, 720x480) with openbox, which frames each window after it is shown.
// Once framed, each window's whole frame, title bar included, lies inside
// the work area. Skipped where Xvfb or openbox is not installed.
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/kit/window_manager_frame.h"
#include "gui/main/main_window.h"
#include "gui/reader/reader_window.h"
#include "gui/shelf/shelf_window.h"
#include "library/library_store.h"
#include "sample_site.h"
#include "window_test_kit.h"

namespace {

constexpr int kScreenWidth = 720;
constexpr int kScreenHeight = 480;

// Starts `program` with `args`; -1 when it could not be started. `keepFd`
// stays open in the child (Xvfb writes its display number there).
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int keepFd = -1,
            const char* home = nullptr) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (home != nullptr) setenv("HOME", home, 1);
    for (int fd = 3; fd < 256; ++fd)
      if (fd != keepFd) close(fd);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// An X server and a window manager of the test's own, ended with the test.
class XSession {
 public:
  // Empty when there is no session: `why` says what is missing.
  bool Start(QString* why) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString openbox = QStandardPaths::findExecutable("openbox");
    if (xvfb.isEmpty() || openbox.isEmpty()) {
      *why = "Xvfb or openbox is not installed";
      return false;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    server_ = Spawn(xvfb.toStdString(),
                    {"-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                     std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
                     "-nolisten", "tcp"},
                    pipeFds[1]);
    close(pipeFds[1]);
    // The server writes its display number once it accepts clients.
    std::string display;
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') display += c;
    close(pipeFds[0]);
    if (server_ <= 0 || display.empty()) {
      *why = "Xvfb did not start";
      return false;
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    manager_ =
        Spawn(openbox.toStdString(), {"--sm-disable"}, -1, home_.path().toLocal8Bit().constData());
    return manager_ > 0;
  }

  ~XSession() {
    for (pid_t pid : {manager_, server_}) {
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

 private:
  QTemporaryDir home_;  // openbox's own
  pid_t server_ = -1;
  pid_t manager_ = -1;
};

QString noSession;  // why the windows cannot be tried, when they cannot

QString Where(const QWidget& window) {
  const QRect inside = window.geometry();
  const QRect area = window.screen()->availableGeometry();
  return QString("%1: inside at %2,%3 %4x%5, work area %6,%7 %8x%9")
      .arg(window.metaObject()->className())
      .arg(inside.x())
      .arg(inside.y())
      .arg(inside.width())
      .arg(inside.height())
      .arg(area.x())
      .arg(area.y())
      .arg(area.width())
      .arg(area.height());
}

// Whether the window manager has taken the window in hand and the frame it
// says it gave the window (none at all for some) lies in the work area.
bool FramedInside(const QWidget& window) {
  if (!window.isVisible()) return false;
  const std::optional<QMargins> frame = WindowManagerFrame(window);
  return frame && window.screen()->availableGeometry().contains(
                      window.geometry().marginsAdded(*frame));
}

}  // namespace

class TestWindowManager : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;

 private slots:
  void initTestCase() {
    if (!noSession.isEmpty()) QSKIP(qPrintable(noSession));
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store);
    // The window manager is at work: it frames a window.
    QWidget probe;
    probe.resize(200, 100);
    probe.show();
    QVERIFY2(WaitFor(
                 [&] {
                   const std::optional<QMargins> frame = WindowManagerFrame(probe);
                   return frame && !frame->isNull();
                 },
                 60000),
             "the window manager framed no window");
  }
  void cleanupTestCase() {
    CloseTopLevels();
    fixture_.reset();
  }

  void eachWindowsFrameFitsTheSmallScreen_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("main window") << 0;
    QTest::newRow("reader") << 1;
    QTest::newRow("shelf") << 2;
  }
  void eachWindowsFrameFitsTheSmallScreen() {
    QFETCH(int, kind);
    QPointer<QWidget> window;
    if (kind == 0) {
      // As the program starts it.
      window = new MainWindow;
      window->move(50, 50);
      window->show();
    } else if (kind == 1) {
      window = OpenReader(sample_site::kLongBookId);  // it shows itself at the form's place
    } else {
      window = new ShelfWindow;
      window->move(50, 50);
      window->show();
    }
    // Larger than the screen, all three.
    const bool fits = WaitFor([&] { return FramedInside(*window); }, 30000);
    const std::optional<QMargins> frame = WindowManagerFrame(*window);
    QVERIFY2(fits, qPrintable(Where(*window) +
                              (frame ? QString(", frame left %1 top %2 right %3 bottom %4")
                                           .arg(frame->left())
                                           .arg(frame->top())
                                           .arg(frame->right())
                                           .arg(frame->bottom())
                                     : QString(", not taken in hand by the window manager"))));
    delete window.data();
  }
};

// Under a real X server, Qt's X11 platform leaves buffers of libdbus and of
// plugins it has unloaded (so their frames cannot be named in a
// suppression) until the process exits. This test checks where frames lie;
// the other window tests, on the offscreen platform, keep the leak check.
extern "C" int __lsan_is_turned_off() {
  return 1;
}

int main(int argc, char** argv) {
  XSession session;
  if (!session.Start(&noSession) && noSession.isEmpty()) noSession = "no X session";
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  TestWindowManager test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_window_manager.moc"
