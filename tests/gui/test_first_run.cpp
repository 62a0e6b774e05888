// The first run of the reader: what the options set up before the first
// window (the same functions the program runs), and what the main window then
// shows. With no site address anywhere (a fresh home, as the installed
// desktop entry starts it) the built-in sample site serves the reader and the
// window's title says so; --demo does the same; a site address from the
// command line or the configuration file is used and the title stays plain.
// A bad address ends the program itself with one line and exit status 2.
// A quit signal ends the program as closing its main window does. A second
// start on the same library hands over to the running program and ends.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "app/reader_start.h"
#include "base/app_options.h"
#include "base/shared_state.h"
#include "base/single_instance.h"
#include "form_seam.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "library/library_store.h"
#include "notices/about_texts.h"
#include "store/known_folders.h"
#include "window_test_kit.h"

namespace {

constexpr const char* kReaderVariables[] = {"TAVELIN_SITE_URL", "TAVELIN_NOTICE_URL",
                                            "TAVELIN_ASSET_URL"};

}  // namespace

class TestFirstRun : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;

  QString ConfigFile() const { return fixture_->HomeDir() + "/config/tavelin/tavelin.conf"; }

  void WriteConfig(const QString& text) {
    QVERIFY(QDir().mkpath(QFileInfo(ConfigFile()).path()));
    QFile file(ConfigFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
  }

 private slots:
  void init() {
    // The fixture's private home has no configuration file; the reader's
    // variables are not set either.
    fixture_ = std::make_unique<SiteFixture>();
    for (const char* name : kReaderVariables) unsetenv(name);
  }
  void cleanup() {
    fixture_.reset();
    Shared().UsingSampleSite = false;
  }

  void theWindowReadsTheSiteTheOptionsName_data() {
    QTest::addColumn<QStringList>("args");  // "<site>" stands for the fixture's site
    QTest::addColumn<QString>("config");    // the configuration file, if any
    QTest::addColumn<bool>("sampleSite");
    QTest::newRow("no arguments on a fresh home") << QStringList{} << QString() << true;
    QTest::newRow("--demo") << QStringList{"--demo"} << QString() << true;
    QTest::newRow("--site-url") << QStringList{"--site-url", "<site>"} << QString() << false;
    QTest::newRow("the configuration file")
        << QStringList{} << QString("# my site\nsite-url = <site>\n") << false;
  }

  void theWindowReadsTheSiteTheOptionsName() {
    QFETCH(QStringList, args);
    QFETCH(QString, config);
    QFETCH(bool, sampleSite);
    const QString site = fixture_->BaseUrl();
    if (!config.isEmpty()) WriteConfig(config.replace("<site>", site));
    std::vector<std::string> arguments{"tavelin"};
    for (QString arg : args) arguments.push_back(arg.replace("<site>", site).toStdString());

    int exitCode = -1;
    std::ostringstream out, err;
    const std::optional<AppOptions> options = ParseAppOptions(arguments, &exitCode, out, err);
    QVERIFY2(options.has_value(), err.str().c_str());
    QCOMPARE(QString::fromStdString(err.str()), QString());
    QVERIFY(ApplyAppOptions(*options, QCoreApplication::applicationDirPath().toStdString()));
    if (sampleSite) {
      QVERIFY(Shared().SiteBaseUrl.Get().starts_with("http://127.0.0.1:"));
      QVERIFY(ToQt(Shared().SiteBaseUrl.Get()) != site);
      QCOMPARE(Shared().NoticeBaseUrl.Get(), Shared().SiteBaseUrl.Get());
    } else {
      QCOMPARE(ToQt(Shared().SiteBaseUrl.Get()), site);
    }
    QVERIFY(Shared().ReadingAssetBaseUrl.Get().starts_with("file:///"));

    fixture_->ClearRequestLog();
    MainWindow w;
    w.show();
    const QString caption = ToQt(MainWindowCaption());
    QCOMPARE(w.windowTitle(), sampleSite ? caption + U(" (示例站点)") : caption);
    // Message boxes keep the plain caption as their title.
    QCOMPARE(Shared().ProgramCaption.Get(), MainWindowCaption());

    // The sample site's books are listed: "最近更新" loads by itself.
    QVERIFY(WaitFor([&] { return FormOf(w).BookListView->topLevelItemCount() > 0; }));
    QVERIFY(WaitFor([&] { return FormOf(w).LoadingPanel->isHidden(); }));
    QVERIFY(!FormOf(w).BookListView->topLevelItem(0)->text(0).isEmpty());
    QCOMPARE(fixture_->RequestedPaths().contains("/book/toplastupdate/1.html"), !sampleSite);
    QVERIFY(fixture_->seam().Messages().empty());
  }

  void aBadAddressEndsTheProgramAtOnce_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("variable");  // TAVELIN_SITE_URL, if any
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("reason");  // the start of the one line
    QTest::newRow("not an address") << QStringList{"--site-url", "notaurl"} << QString()
                                    << QString() << "tavelin: --site-url: 'notaurl' is not";
    QTest::newRow("another scheme") << QStringList{"--notice-url=ftp://n"} << QString() << QString()
                                    << "tavelin: --notice-url: 'ftp://n' is not";
    QTest::newRow("no value") << QStringList{"--site-url"} << QString() << QString()
                              << "tavelin: --site-url needs a value";
    QTest::newRow("unknown option")
        << QStringList{"--colour"} << QString() << QString() << "tavelin: unknown option --colour";
    QTest::newRow("the environment") << QStringList{} << "file:///srv" << QString()
                                     << "tavelin: TAVELIN_SITE_URL: 'file:///srv' is not";
    QTest::newRow("the configuration file") << QStringList{} << QString() << "asset-url = assets\n"
                                            << "tavelin: ";
  }

  void aBadAddressEndsTheProgramAtOnce() {
    QFETCH(QStringList, args);
    QFETCH(QString, variable);
    QFETCH(QString, config);
    QFETCH(QString, reason);
    if (!config.isEmpty()) WriteConfig(config);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!variable.isEmpty()) environment.insert("TAVELIN_SITE_URL", variable);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(TAVELIN_PROGRAM, args);
    QVERIFY(program.waitForStarted(60000));
    // It ends by itself, long before a window could have shown a list.
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(err.startsWith(reason), qPrintable(err));
    QCOMPARE(err.count('\n'), 1);
    QVERIFY(err.endsWith('\n'));
    if (!config.isEmpty()) QVERIFY2(err.contains(ConfigFile() + ":1: asset-url:"), qPrintable(err));
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
  }

  void aQuitSignalEndsTheProgramAsClosingItsWindowDoes_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
  }

  void aQuitSignalEndsTheProgramAsClosingItsWindowDoes() {
    QFETCH(int, signalNumber);
    // A reading page a run left behind: closing the window removes it and
    // its folder.
    const QString pages = ToQt(ChapterCacheDir());
    QVERIFY(QDir().mkpath(pages));
    QFile page(pages + "/1.html");
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    // The program's library, which it opens once its window is up.
    const QString library = ToQt(LibraryFolder());
    QVERIFY(!QDir(library).exists());

    QProcess program;
    program.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    program.start(TAVELIN_PROGRAM, QStringList{});
    QVERIFY(program.waitForStarted(60000));
    QVERIFY(WaitFor([&] { return !QDir(library).isEmpty(); }, 120000));
    QVERIFY(::kill(static_cast<pid_t>(program.processId()), signalNumber) == 0);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!QDir(pages).exists());
  }

  void aSecondStartOnTheSameLibraryHandsOverAndEnds() {
    const QString library = ToQt(LibraryFolder());
    const auto start = [](QProcess& program, const QStringList& args) {
      program.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
      program.start(TAVELIN_PROGRAM, args);
      return program.waitForStarted(60000);
    };
    // Ends by itself with status 0 and one line naming what it found.
    const auto handsOver = [&](const QStringList& args, const QString& says) {
      QProcess later;
      if (!start(later, args)) return QString("did not start");
      if (!later.waitForFinished(60000)) return QString("did not end");
      const QString err = QString::fromUtf8(later.readAllStandardError());
      if (later.exitStatus() != QProcess::NormalExit || later.exitCode() != 0)
        return QString("exit %1: %2").arg(later.exitCode()).arg(err);
      return err.contains(says) && err.count('\n') == 1 ? QString() : err;
    };

    QProcess first;
    QVERIFY(start(first, {}));
    QVERIFY(WaitFor([&] { return !QDir(library).isEmpty(); }, 120000));
    QCOMPARE(handsOver({}, "a reader is already running on this library; its window was brought"),
             QString());
    // Another site on the same library: the running program says which site it reads.
    QCOMPARE(handsOver({"--site-url", "http://127.0.0.1:9"},
                       "reads the built-in sample site, not http://127.0.0.1:9; quit it first"),
             QString());
    QCOMPARE(first.state(), QProcess::Running);

    // A run that crashes leaves its socket behind; the next start takes it
    // over and answers the starts after it.
    QVERIFY(::kill(static_cast<pid_t>(first.processId()), SIGKILL) == 0);
    QVERIFY(first.waitForFinished(60000));
    const std::string socketPath = InstanceSocketPath(LibraryFolder());
    QVERIFY(QFileInfo::exists(QString::fromStdString(socketPath)));
    QProcess next;
    QVERIFY(start(next, {}));
    const auto listening = [&] {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
      const bool connected =
          ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      return connected;
    };
    QVERIFY(WaitFor(listening, 120000));
    QCOMPARE(handsOver({}, "a reader is already running on this library"), QString());
    QVERIFY(::kill(static_cast<pid_t>(next.processId()), SIGTERM) == 0);
    QVERIFY(next.waitForFinished(60000));
    QCOMPARE(next.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(QString::fromStdString(socketPath)));
  }
};

QTEST_MAIN(TestFirstRun)
#include "test_first_run.moc"
