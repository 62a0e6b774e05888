// The shelf's "同步" form against a real WebDAV server (rclone on the
// loopback interface): "测试连接" says what failed or that it works,
// "立即同步" keeps the account and syncs, and with no keyring (the tests run
// without a desktop session) the password is kept in a file readable by its
// owner only, which the form says.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>

#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "gui/shelf/open_shelf.h"
#include "gui/shelf/shelf_window.h"
#include "gui/sync/sync_form.h"
#include "gui/sync/sync_service.h"
#include "library/library_store.h"
#include "net/webdav.h"
#include "sync/sync_account.h"
#include "sync/sync_file.h"
#include "sync/sync_library.h"
#include "sync/webdav_server.h"
#include "window_test_kit.h"

namespace {

// Reads a label's current text by its object name; the checks below poll the state and keyring
// labels this way until the form's background work has answered.
QString Label(QWidget* form, const char* name) {
  return form->findChild<QLabel*>(name)->text();
}

// Clears the edit first and then types the text key by key through QTest, so the form sees real
// keystrokes and no text is left over from an earlier entry.
void Type(QWidget* form, const char* name, const std::string& text) {
  auto* edit = form->findChild<QLineEdit*>(name);
  edit->clear();
  QTest::keyClicks(edit, QString::fromStdString(text));
}

}  // namespace

// QTest runs init before each test function and cleanup after it, so every test gets a fresh site
// fixture, program library and WebDAV server.
class TestSyncForm : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;
  std::unique_ptr<WebDavTestServer> server_;
  std::string root_;

 private slots:
  // The program library must be open before the form is used, because the account is kept in it.
  // The served root is created before the server starts, so the server has a directory to serve,
  // and the server's log goes into the fixture's home.
  void init() {
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store);
    root_ = fixture_->HomeDir().toStdString() + "/server";
    std::filesystem::create_directories(root_);
    server_ = std::make_unique<WebDavTestServer>(root_,
                                                 fixture_->HomeDir().toStdString() + "/rclone.log");
    QVERIFY(server_->Start());
  }
  // The server is reset before the fixture, since the fixture's home holds the served folder and
  // the log.
  void cleanup() {
    server_.reset();
    fixture_.reset();
  }

  void theFormTestsKeepsTheAccountAndSyncs() {
    MainWindow main;
    // The service starts with an empty account, so the only account it can use is the one the form
    // keeps.
    SyncService::Start(&main, {});
    OpenShelfFrom(&main);
    emit main.shelfRequested();
    QPointer<ShelfWindow> shelf = CurrentShelfWindow();
    QVERIFY(shelf);
    auto* button = shelf->findChild<QPushButton*>("SyncButton");
    QVERIFY(button);
    QCOMPARE(button->text(), U("同步"));
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<SyncForm> form = FindTopLevel<SyncForm>();
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), U("同步"));
    QCOMPARE(form->findChild<QPushButton*>("SyncTestButton")->text(), U("测试连接"));
    QCOMPARE(form->findChild<QPushButton*>("SyncNowButton")->text(), U("立即同步"));

    // A wrong password, then the right one.
    Type(form, "SyncAddressEdit", server_->Url("tavelin"));
    Type(form, "SyncUserEdit", WebDavTestServer::kUser);
    Type(form, "SyncPasswordEdit", "wrong");
    // The test with the wrong password must show the rejection message before the right password
    // is tried. This proves the label reports each attempt's own outcome.
    QTest::mouseClick(form->findChild<QPushButton*>("SyncTestButton"), Qt::LeftButton);
    // Each server round trip is awaited by polling for up to 60000 ms, so a slow machine does not
    // fail the test.
    QVERIFY(WaitFor(
        [&] { return Label(form, "SyncStateLabel") == U("同步服务器拒绝了用户名或密码"); }, 60000));
    Type(form, "SyncPasswordEdit", WebDavTestServer::kPassword);
    QTest::mouseClick(form->findChild<QPushButton*>("SyncTestButton"), Qt::LeftButton);
    QVERIFY(WaitFor([&] { return Label(form, "SyncStateLabel") == U("连接成功"); }, 60000));

    QTest::mouseClick(form->findChild<QPushButton*>("SyncNowButton"), Qt::LeftButton);
    QVERIFY(WaitFor([&] { return Label(form, "SyncStateLabel").startsWith(U("已同步")); }, 60000));
    // The synced file is named after this machine's id from the library, and it should lie under
    // the folder the address names, "tavelin".
    const std::string machine = SyncMachineId(*ProgramLibrary());
    QVERIFY(std::filesystem::exists(root_ + "/tavelin/" + SyncFileName(machine)));

    // Kept: the address and user in the library, the password where the form says.
    QVERIFY(WaitFor([&] { return LoadSyncAccount(*ProgramLibrary()).has_value(); }));
    // Only the folder address is compared here; the password is checked separately below,
    // depending on where the form says it went.
    QCOMPARE(QString::fromStdString(LoadSyncAccount(*ProgramLibrary())->folderUrl),
             QString::fromStdString(server_->Url("tavelin")));
    // The keyring label fills in later than the sync state, so it is awaited before its text
    // decides which branch applies.
    QVERIFY(WaitFor([&] { return !Label(form, "SyncKeyringLabel").isEmpty(); }, 60000));
    const QString keyring = Label(form, "SyncKeyringLabel");
    // With no keyring, the label must end with the password file's path. That file must hold the
    // password with mode 0600, which means read and write for the owner and nothing for group or
    // others.
    if (keyring.startsWith(U("没有可用的钥匙环"))) {
      QVERIFY(keyring.endsWith(QString::fromStdString(SyncPasswordFilePath())));
      QCOMPARE(LoadSyncPasswordFile(), std::string(WebDavTestServer::kPassword));
      struct stat info {};
      QCOMPARE(stat(SyncPasswordFilePath().c_str(), &info), 0);
      QCOMPARE(info.st_mode & 0777, 0600u);
    } else {
      // With a keyring, no password file may be left on disk.
      QCOMPARE(keyring, U("密码存放在系统的钥匙环中。"));
      QVERIFY(!std::filesystem::exists(SyncPasswordFilePath()));
    }
    form->close();
  }
};

QTEST_MAIN(TestSyncForm)
#include "test_sync_form.moc"
