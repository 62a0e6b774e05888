// The program's sync against a real WebDAV server (rclone on the loopback
// interface): a sync once the library opens, one at the program's end with
// the place read last, and the window never waiting for a server that does
// not answer.
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "base/gbk_literal.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "gui/sync/sync_service.h"
#include "library/library_store.h"
#include "library/reading_progress.h"
#include "shelf/shelf_books.h"
#include "sync/sync_file.h"
#include "sync/sync_library.h"
#include "sync/webdav_server.h"
#include "window_test_kit.h"

namespace {

const BookKey kBook{"sample-site", "10001"};

void Read(int chapter) {
  const std::shared_ptr<LibraryStore> library = ProgramLibrary();
  BookRecord book;
  book.key = kBook;
  book.title = "书"_gbk;
  QVERIFY(NoteBookRead(*library, book));
  QVERIFY(SaveProgress(*library, kBook,
                       {std::to_string(1000000 + chapter), "章"_gbk, chapter, 0.5, 0, -1}));
}

// The chapter index this computer's file on the server gives the book, -1
// when the file or the book is not there.
int ChapterOnServer(const std::string& folder) {
  const std::string path = folder + "/" + SyncFileName(SyncMachineId(*ProgramLibrary()));
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray bytes = file.readAll();
  SyncFile read;
  if (!ReadSyncFile(std::string_view(bytes.constData(), bytes.size()), &read)) return -1;
  for (const SyncProgressEntry& entry : read.progress)
    if (entry.key == kBook) return entry.place.chapterIndex;
  return -1;
}

}  // namespace

class TestSyncService : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;
  std::unique_ptr<WebDavTestServer> server_;
  std::string folder_;

 private slots:
  void init() {
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store);
    const std::string root = fixture_->HomeDir().toStdString() + "/server";
    std::filesystem::create_directories(root);
    folder_ = root + "/tavelin";
    server_ =
        std::make_unique<WebDavTestServer>(root, fixture_->HomeDir().toStdString() + "/rclone.log");
    QVERIFY(server_->Start());
  }
  void cleanup() {
    SyncService::SetQuitWaitForTesting(0);
    server_.reset();
    fixture_.reset();
  }

  void syncsOnceTheLibraryOpensAndAtTheEnd() {
    Read(3);
    // A generous end wait: the test is of what the last sync writes, not of
    // how fast the machine is.
    SyncService::SetQuitWaitForTesting(120'000);
    MainWindow main;
    SyncService* service = SyncService::Start(&main, server_->Account("tavelin"));
    QVERIFY(service != nullptr);
    QSignalSpy synced(service, &SyncService::stateChanged);
    emit main.libraryOpened();
    QVERIFY(WaitFor([&] { return synced.count() >= 1; }, 60000));
    QVERIFY2(service->State().startsWith(U("已同步")), qPrintable(service->State()));
    QCOMPARE(ChapterOnServer(folder_), 3);

    Read(9);
    main.close();
    QCOMPARE(ChapterOnServer(folder_), 9);
  }

  void aServerThatDoesNotAnswerNeitherHoldsTheWindowNorTheEnd() {
    // A listener that takes connections and never answers.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QCOMPARE(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(listen(listener, 16), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/tavelin";

    Read(2);
    MainWindow main;
    SyncService* service = SyncService::Start(&main, {url, "u", "p"});
    QElapsedTimer held;
    held.start();
    emit main.libraryOpened();
    // The window thread goes on at once: the sync runs on its job.
    QVERIFY(held.elapsed() < 10'000);
    QVERIFY(service->Busy());
    held.restart();
    main.close();
    // The end waits for the last sync at most its 5 s (and some room for a
    // loaded machine), never for the server.
    QVERIFY2(held.elapsed() < SyncService::kQuitWaitMs + 10'000,
             qPrintable(QString::number(held.elapsed())));
    close(listener);
  }
};

QTEST_MAIN(TestSyncService)
#include "test_sync_service.moc"
