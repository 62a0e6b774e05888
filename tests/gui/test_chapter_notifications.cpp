// New-chapter notifications against a stand-in notification service on the
// test's private session bus (the test runs under dbus-run-session): the
// service records each Notify call and the test invokes its action as a
// person clicking it would. One book with new chapters opens in a reader;
// several open the shelf; a book taken out of the news and the quiet hours
// hold the notification back; with no service the watch goes on quietly.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <atomic>
#include <ctime>

#include "gui/kit/desktop_notifications.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "gui/reader/reader_window.h"
#include "gui/shelf/new_chapter_watch.h"
#include "gui/shelf/open_shelf.h"
#include "gui/shelf/shelf_window.h"
#include "library/chapter_lists.h"
#include "library/library_store.h"
#include "sample_site.h"
#include "shelf/chapter_news.h"
#include "shelf/new_chapter_check.h"
#include "shelf/shelf_books.h"
#include "site_facts.h"
#include "site_paths.h"
#include "window_test_kit.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The desktop's notification service as the test plays it, on a bus
// connection of its own.
class StandInNotifications final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Call {
    QString app;
    uint replaces = 0;
    QString summary;
    QString body;
    QStringList actions;
  };

  StandInNotifications()
      : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stand-in")) {}
  ~StandInNotifications() override {
    Leave();
    QDBusConnection::disconnectFromBus("stand-in");
  }

  bool Serve() {
    return bus_.isConnected() &&
           bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
           bus_.registerService(kService);
  }
  void Leave() {
    bus_.unregisterService(kService);
    bus_.unregisterObject(kPath);
  }

  // A person clicks the notification with id `id`.
  bool Click(uint id) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, "ActionInvoked");
    signal << id << QStringLiteral("default");
    return bus_.send(signal);
  }

  QList<Call> calls;

 public slots:
  uint Notify(const QString& app, uint replaces, const QString&, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap&, int) {
    calls.append({app, replaces, summary, body, actions});
    return static_cast<uint>(calls.size()) + 100;
  }
  QStringList GetCapabilities() { return {"actions", "body"}; }
  void CloseNotification(uint) {}

 private:
  QDBusConnection bus_;
};

int LocalMinute(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&time, &local);
  return local.tm_hour * 60 + local.tm_min;
}

}  // namespace

class TestChapterNotifications : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;
  std::unique_ptr<StandInNotifications> service_;
  std::shared_ptr<std::atomic<std::int64_t>> now_;
  MainWindow* main_ = nullptr;
  NewChapterWatch* watch_ = nullptr;

  // Puts book `id` on the shelf with its chapter list as the site has it now
  // (as a first check stores it: nothing new yet).
  void Shelve(int id) {
    LibraryStore& library = *ProgramLibrary();
    BookRecord book;
    book.key = Key(id);
    book.title = fixture_->site().catalogue().FindBook(id)->title;
    QVERIFY(AddToShelf(library, book));
    const GbkText list = FromQt(fixture_->BaseUrl()) + sample_site::ChapterListPath(id);
    QVERIFY(SaveChapterListAddress(library, book.key, list));
    QVERIFY(CheckNewChapters(library, book.key, list).ok);
  }

  // One run of the watch, two hours on (every book is due); the number of
  // books it told of.
  int Run() {
    *now_ += 2 * 3600;
    QSignalSpy ended(watch_, &NewChapterWatch::runEnded);
    watch_->CheckNow();
    if (!WaitFor([&] { return !ended.isEmpty(); }, 60000)) return -1;
    return ended.first().first().toInt();
  }

  // Waits for the service's `count`th call.
  bool WaitForCalls(int count) {
    return WaitFor([&] { return service_->calls.size() >= count; });
  }

 private slots:
  void init() {
    fixture_ = std::make_unique<SiteFixture>();
    service_ = std::make_unique<StandInNotifications>();
    QVERIFY2(service_->Serve(), "no private session bus: run under dbus-run-session");
    // The main window's start-up opens the program's library; the watch
    // starts after that, so that only the test's runs run.
    main_ = new MainWindow;
    QSignalSpy opened(main_, &MainWindow::libraryOpened);
    OpenShelfFrom(main_);
    main_->show();
    QVERIFY(WaitFor([&] { return !opened.isEmpty(); }));
    QVERIFY(ProgramLibrary());
    now_ = std::make_shared<std::atomic<std::int64_t>>(1'700'000'000);
    ProgramLibrary()->SetClock([now = now_] { return now->load(); });
    watch_ = NewChapterWatch::Start(main_);
  }

  void cleanup() {
    CloseTopLevels();
    delete main_;
    main_ = nullptr;
    service_.reset();
    fixture_.reset();
  }

  void oneBookOpensInAReader() {
    using sample_site::kLongBookId;
    Shelve(kLongBookId);
    QCOMPARE(Run(), 0);  // nothing new
    QVERIFY(service_->calls.isEmpty());

    fixture_->site().AddChapters(kLongBookId, 3);
    QCOMPARE(Run(), 1);
    QVERIFY(WaitForCalls(1));
    const StandInNotifications::Call call = service_->calls.first();
    const QString title = ToQt(fixture_->site().catalogue().FindBook(kLongBookId)->title);
    QCOMPARE(call.app, QStringLiteral("tavelin"));
    QCOMPARE(call.summary, U("1 本书有新章节：《%1》").arg(title));
    QVERIFY2(call.body.startsWith(U("《%1》新增 3 章：").arg(title)), qPrintable(call.body));
    QCOMPARE(call.actions.size(), 2);
    QCOMPARE(call.actions.first(), QStringLiteral("default"));

    // The same chapters are not told again.
    QCOMPARE(Run(), 0);
    QCOMPARE(service_->calls.size(), 1);

    // The click opens the book in a reader.
    QVERIFY(service_->Click(101));
    QVERIFY(WaitFor([] {
      ReaderWindow* reader = FindTopLevel<ReaderWindow>();
      return reader && reader->Book().id == std::to_string(kLongBookId);
    }));
  }

  void severalBooksOpenTheShelfAndTheNewsWaitsOutQuietHours() {
    using namespace sample_site;
    for (int id : {kLongBookId, kShortIntroBookId, kTitleKeywordBookId}) Shelve(id);
    // One book is taken out of the news on the shelf.
    emit main_->shelfRequested();
    ShelfWindow* shelf = nullptr;
    QVERIFY(WaitFor([&] {
      shelf = CurrentShelfWindow();
      return shelf && shelf->findChild<QTableView*>("ShelfTable")->model()->rowCount() == 3 &&
             !shelf->Busy();
    }));
    // Through the row's right-click menu, whose item shows it followed.
    auto* table = shelf->findChild<QTableView*>("ShelfTable");
    int muteRow = -1;
    for (int row = 0; row < 3; ++row)
      if (shelf->RowKey(row) == Key(kTitleKeywordBookId)) muteRow = row;
    const QPoint cell = table->visualRect(table->model()->index(muteRow, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell, table->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(table->viewport(), &event);
    auto* follow = shelf->findChild<QAction*>("FollowAction");
    QVERIFY(follow);
    QVERIFY(follow->isChecked());
    follow->trigger();
    QVERIFY(WaitFor([] { return !BookFollowed(*ProgramLibrary(), Key(kTitleKeywordBookId)); }));
    shelf->close();
    QVERIFY(WaitFor([] { return CurrentShelfWindow() == nullptr; }));
    for (int id : {kLongBookId, kShortIntroBookId, kTitleKeywordBookId})
      fixture_->site().AddChapters(id, 2);

    // Quiet now: the news waits.
    NewsSettings settings;
    const int minute = LocalMinute(*now_ + 2 * 3600);
    settings.quiet = {true, minute, (minute + 60) % (24 * 60)};
    QVERIFY(SaveNewsSettings(*ProgramLibrary(), settings));
    QCOMPARE(Run(), 0);
    QVERIFY(service_->calls.isEmpty());

    // The quiet hours over, the two followed books are told of at once.
    settings.quiet.on = false;
    QVERIFY(SaveNewsSettings(*ProgramLibrary(), settings));
    QCOMPARE(Run(), 2);
    QVERIFY(WaitForCalls(1));
    QVERIFY2(service_->calls.first().summary.startsWith(U("2 本书有新章节：")),
             qPrintable(service_->calls.first().summary));
    const QString muted =
        ToQt(fixture_->site().catalogue().FindBook(kTitleKeywordBookId)->title);
    QVERIFY(!service_->calls.first().summary.contains(muted));
    QVERIFY(service_->Click(101));
    QVERIFY(WaitFor([] { return CurrentShelfWindow() != nullptr; }));
    // The shelf's own reading and checks end before the next look.
    QVERIFY(WaitFor([] { return !CurrentShelfWindow()->Busy(); }));
    CurrentShelfWindow()->close();
    QVERIFY(WaitFor([] { return CurrentShelfWindow() == nullptr; }));

    // Notifications off: no chapter list is fetched, nothing is told.
    settings.notify = false;
    QVERIFY(SaveNewsSettings(*ProgramLibrary(), settings));
    fixture_->site().AddChapters(kLongBookId, 1);
    fixture_->ClearRequestLog();
    QCOMPARE(Run(), 0);
    for (const QString& path : fixture_->RequestedPaths())
      for (int id : {kLongBookId, kShortIntroBookId, kTitleKeywordBookId})
        QVERIFY2(!path.startsWith(QString::fromStdString(ChapterListPath(id))), qPrintable(path));
    QCOMPARE(service_->calls.size(), 1);
  }

  void withoutAServiceTheWatchGoesOn() {
    using sample_site::kLongBookId;
    service_->Leave();
    Shelve(kLongBookId);
    fixture_->site().AddChapters(kLongBookId, 1);
    QSignalSpy answered(&DesktopNotifications::Instance(), &DesktopNotifications::answered);
    QCOMPARE(Run(), 1);
    QVERIFY(WaitFor([&] { return !answered.isEmpty(); }));
    QCOMPARE(answered.first().first().toBool(), false);
    // The program is still there: the shelf opens.
    emit main_->shelfRequested();
    QVERIFY(WaitFor([] { return CurrentShelfWindow() != nullptr; }));
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TestChapterNotifications test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_chapter_notifications.moc"
