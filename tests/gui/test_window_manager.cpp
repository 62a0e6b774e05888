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
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  const QRect frame = window.frameGeometry();
  const QRect area = window.screen()->availableGeometry();
  return QString("%1: frame %2,%3 %4x%5 (inside at %6,%7), work area %8,%9 %10x%11")
      .arg(window.metaObject()->className())
      .arg(frame.x())
      .arg(frame.y())
      .arg(frame.width())
      .arg(frame.height())
      .arg(window.geometry().x())
      .arg(window.geometry().y())
      .arg(area.x())
      .arg(area.y())
      .arg(area.width())
      .arg(area.height());
}

// The frame the window manager says it gave the window (_NET_FRAME_EXTENTS:
// left, right, top, bottom), or nothing while it has not taken the window in
// hand. A window manager may give a window no frame at all (openbox does so
// to a window as large as the screen): extents of 0.
std::optional<std::vector<std::uint32_t>> FrameExtents(const QWidget& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return std::nullopt;
  const char name[] = "_NET_FRAME_EXTENTS";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
  std::optional<std::vector<std::uint32_t>> extents;
  if (atom && atom->atom != XCB_ATOM_NONE) {
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()), atom->atom,
                         XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    if (property && xcb_get_property_value_length(property) == 16) {
      const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
      extents = std::vector<std::uint32_t>(values, values + 4);
    }
    free(property);
  }
  free(atom);
  return extents;
}

// Whether the window manager has taken the window in hand, Qt knows the
// frame it gave it, and that frame lies in the work area.
bool FramedInside(const QWidget& window) {
  if (!window.isVisible()) return false;
  const std::optional<std::vector<std::uint32_t>> extents = FrameExtents(window);
  if (!extents) return false;
  const QRect frame = window.frameGeometry();
  const QRect inside = window.geometry();
  const bool known = frame.left() == inside.left() - int((*extents)[0]) &&
                     frame.right() == inside.right() + int((*extents)[1]) &&
                     frame.top() == inside.top() - int((*extents)[2]) &&
                     frame.bottom() == inside.bottom() + int((*extents)[3]);
  return known && window.screen()->availableGeometry().contains(frame);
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
    QVERIFY2(WaitFor([&] { return probe.frameGeometry() != probe.geometry(); }, 60000),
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
    const std::optional<std::vector<std::uint32_t>> extents = FrameExtents(*window);
    QVERIFY2(fits, qPrintable(Where(*window) +
                              (extents ? QString(", frame extents %1 %2 %3 %4")
                                             .arg((*extents)[0])
                                             .arg((*extents)[1])
                                             .arg((*extents)[2])
                                             .arg((*extents)[3])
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
