// The shelf's book actions on the real widgets against the in-process sample
// site: "下载全书" (button, Ctrl+D) runs the book's download to the end and
// the "离线" column then says the book is kept whole; "导出EPUB" writes the
// file the question names, with the book's cover; "导出TXT" writes UTF-8 unless the GBK file kind
// is chosen; the table's right-click menu offers the same three.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QWebEngineView>

#include <unistd.h>

#include "base/charset.h"
#include "base/shared_state.h"
#include "downloads/download_claims.h"
#include "form_seam.h"
#include "gui/downloads/book_download_window.h"
#include "gui/downloads/download_actions.h"
#include "gui/export/export_actions.h"
#include "gui/kit/dialog_seam.h"
#include "gui/kit/text_convert.h"
#include "gui/reader/reader_window.h"
#include "gui/shelf/shelf_window.h"
#include "library/chapter_lists.h"
#include "library/kept_chapters.h"
#include "library/library_store.h"
#include "library/reading_progress.h"
#include "library/sqlite_db.h"
#include "pages.h"
#include "sample_site.h"
#include "site_facts.h"
#include "window_test_kit.h"

namespace {

using sample_site::kLongBookId;

}  // namespace

class TestShelfDownloads : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;
  int chapters_ = 0;  // of the long book's list

  // Reads the first chapter of the long book in a reader and closes it: the
  // book is on the shelf with its list and one chapter kept.
  void ReadFirstChapter() {
    QPointer<ReaderWindow> w = OpenReader(kLongBookId);
    QVERIFY(WaitFor([&] { return ListLoaded(*w); }));
    chapters_ = FormOf(*w).ChapterListBox->count();
    LoadWatch loaded(FormOf(*w).ChapterView);
    FormOf(*w).ChapterListBox->setCurrentRow(0);
    w->OpenSelectedChapter();
    QVERIFY(WaitFor([&] { return loaded.Finished() > 0 && w->ChapterJob().Finished(); }));
    w->close();
    QVERIFY(WaitFor([&] {
      return LoadProgress(*ProgramLibrary(), Key(kLongBookId)).has_value() &&
             KeptChapterCount(*ProgramLibrary(), Key(kLongBookId)) == 1;
    }));
  }

  // A shelf with the long book read, its row selected.
  ShelfWindow* OpenShelf() {
    auto* shelf = new ShelfWindow;
    shelf->show();
    if (!WaitFor([&] { return TableRows(FormOf(*shelf).ShelfTable) == 1 && !shelf->Busy(); }))
      return nullptr;
    FormOf(*shelf).ShelfTable->selectRow(0);
    return shelf;
  }

  static QString OfflineCell(ShelfWindow& shelf) {
    return CellText(FormOf(shelf).ShelfTable, 0, ShelfWindow::kOffline);
  }

 private slots:
  void init() {
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store != nullptr);
    // The downloads count from the one chapter read: nothing is read ahead
    // ("read-ahead = off").
    Shared().ReadAhead = false;
    BookDownloadWindow::Options().pause = std::chrono::milliseconds(0);
    BookDownloadWindow::Options().retryWait = std::chrono::milliseconds(5);
  }

  void cleanup() {
    Shared().ReadAhead = true;
    if (BookDownloadWindow* window = FindTopLevel<BookDownloadWindow>())
      WaitFor([&] { return !window->Running(); }, 30000);
    CloseTopLevels();
    QTest::qWait(50);
    CloseProgramLibrary();
    fixture_.reset();
  }

  void downloadFromTheShelfThenTheBookShowsWholeOffline() {
    ReadFirstChapter();
    QPointer<ShelfWindow> shelf = OpenShelf();
    QVERIFY(shelf);
    QVERIFY(chapters_ > 1);
    QCOMPARE(OfflineCell(*shelf), U("已离线 1/%1").arg(chapters_));
    QCOMPARE(FormOf(*shelf).DownloadButton->text(), U("下载全书"));

    QTest::keyClick(shelf, Qt::Key_D, Qt::ControlModifier);
    BookDownloadWindow* window = FindTopLevel<BookDownloadWindow>();
    QVERIFY(window != nullptr);
    QCOMPARE(window->Key(), Key(kLongBookId));
    QVERIFY(WaitFor([&] { return !window->Running(); }, 60000));
    QCOMPARE(window->findChild<QLabel*>("StateLabel")->text(),
             U("全书下载完成：%1 章").arg(chapters_));
    // The shelf hears of it without being reopened.
    QVERIFY(WaitFor([&] { return OfflineCell(*shelf) == U("已离线"); }));
    QVERIFY(WholeListKept(*ProgramLibrary(), Key(kLongBookId)));

    // The button again on a book kept whole: the same window, nothing to fetch.
    QTest::mouseClick(FormOf(*shelf).DownloadButton, Qt::LeftButton);
    QCOMPARE(FindTopLevel<BookDownloadWindow>(), window);
    QVERIFY(WaitFor([&] { return !window->Running(); }, 60000));
    QCOMPARE(OfflineCell(*shelf), U("已离线"));
  }

  // A download refused before it could count the chapters shows why, and no
  // bar with a count it never had.
  void aRefusedDownloadShowsNoCount_data() {
    QTest::addColumn<bool>("otherProgram");  // another program holds the book's download
    QTest::addColumn<QString>("said");       // what the window says, from the start
    QTest::newRow("already downloading in another program") << true << U("这本书正在下载中");
    QTest::newRow("no chapter list in the library") << false << U("书库中没有这本书的章节列表");
  }
  void aRefusedDownloadShowsNoCount() {
    QFETCH(bool, otherProgram);
    QFETCH(QString, said);
    const BookKey key = Key(kLongBookId);
    if (otherProgram) {
      ReadFirstChapter();
      DownloadOwner other;
      other.pid = ::getppid();  // a program that is running
      other.run = 1;
      QCOMPARE(ClaimDownload(*ProgramLibrary(), key, other), ClaimAnswer::kClaimed);
    }
    StartBookDownload(key, U("书"), nullptr);
    BookDownloadWindow* window = FindTopLevel<BookDownloadWindow>();
    QVERIFY(window != nullptr);
    QVERIFY(WaitFor([&] { return !window->Running(); }, 60000));
    QVERIFY2(window->findChild<QLabel*>("StateLabel")->text().startsWith(said),
             qPrintable(window->findChild<QLabel*>("StateLabel")->text()));
    auto* bar = window->findChild<QProgressBar*>("DownloadProgressBar");
    QVERIFY(bar->isHidden());
  }

  // A page of the library damaged while the program runs is met by the
  // download: it stops and says so, the file is moved aside, and what SQLite
  // can still read (the shelf, the kept chapter) comes back into a new one.
  void aLibraryDamagedWhileRunningIsMovedAsideWithWhatCanBeRead() {
    ReadFirstChapter();
    std::string path;
    {
      const std::shared_ptr<LibraryStore> store = ProgramLibrary();
      QVERIFY(store != nullptr);
      path = store->path();
      store->WithDb([](SqliteDb& db) { return db.Execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
      const std::int64_t pageSize =
          *store->WithDb([](SqliteDb& db) { return db.QueryInteger("PRAGMA page_size"); });
      const std::int64_t page = *store->WithDb([](SqliteDb& db) {
        return db.QueryInteger(
            "SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_autoindex_kept_chapters_1'");
      });
      QVERIFY(page > 1);
      QFile file(QString::fromStdString(path));
      QVERIFY(file.open(QIODevice::ReadWrite));
      QVERIFY(file.seek((page - 1) * pageSize));
      QCOMPARE(file.write(QByteArray(static_cast<int>(pageSize), '\x55')), pageSize);
      file.close();
      // The store's cache lets go of the pages it holds, so the next
      // statement reads the damaged one.
      store->WithDb([](SqliteDb& db) { return db.Execute("PRAGMA shrink_memory"); });
    }
    StartBookDownload(Key(kLongBookId), U("书"), nullptr);
    BookDownloadWindow* window = FindTopLevel<BookDownloadWindow>();
    QVERIFY(window != nullptr);
    QVERIFY(WaitFor([&] { return !window->Running(); }, 60000));
    const QString said = window->findChild<QLabel*>("StateLabel")->text();
    QVERIFY2(said.contains(U("书库文件已损坏，已移到")), qPrintable(said));
    const QDir folder = QFileInfo(QString::fromStdString(path)).dir();
    QVERIFY(!folder.entryList({"library.sqlite3.damaged-*"}).isEmpty());
    const std::shared_ptr<LibraryStore> recovered = ProgramLibrary();
    QVERIFY(recovered != nullptr);
    QCOMPARE(recovered->CheckIntegrity(), std::optional<bool>(true));
    QCOMPARE(KeptChapterCount(*recovered, Key(kLongBookId)), 1);
    QVERIFY(LoadProgress(*recovered, Key(kLongBookId)).has_value());
  }

  void exportEpubFromTheShelfWritesTheFileWithItsCover() {
    ReadFirstChapter();
    QPointer<ShelfWindow> shelf = OpenShelf();
    QVERIFY(shelf);
    const QString epub = fixture_->HomeDir() + "/shelf-book.epub";
    SetNextFileName(epub);
    QTest::mouseClick(FormOf(*shelf).ExportEpubButton, Qt::LeftButton);
    QVERIFY(WaitFor([&] { return !fixture_->seam().Messages().empty(); }));
    const QString said = fixture_->seam().Messages().back().text;
    QVERIFY2(said.contains(U("已导出 1 章")), qPrintable(said));
    const QByteArray bytes = FileBytes(epub);
    QVERIFY(bytes.startsWith("PK"));
    QVERIFY(bytes.contains("mimetypeapplication/epub+zip"));
    // The picture is stored as it is, so its bytes are in the file.
    const std::optional<sample_site::Book> book = fixture_->site().ServedBook(kLongBookId);
    QVERIFY(book);
    QVERIFY(bytes.contains(QByteArray::fromStdString(sample_site::BookCover(*book))));
  }

  void exportTxtIsUtf8UnlessGbkIsChosen_data() {
    QTest::addColumn<QString>("kind");  // the file kind chosen ("" answers without one)
    QTest::addColumn<bool>("gbk");
    QTest::newRow("no kind chosen: the first offered") << QString() << false;
    QTest::newRow("UTF-8 chosen") << TxtFileKind(TxtEncoding::kUtf8) << false;
    QTest::newRow("GBK chosen") << TxtFileKind(TxtEncoding::kGbk) << true;
  }
  void exportTxtIsUtf8UnlessGbkIsChosen() {
    QFETCH(QString, kind);
    QFETCH(bool, gbk);
    QCOMPARE(TxtFileKind(TxtEncoding::kUtf8), U("文本文件 UTF-8 (*.txt)"));
    QCOMPARE(TxtFileKind(TxtEncoding::kGbk), U("文本文件 GBK (*.txt)"));
    ReadFirstChapter();
    QPointer<ShelfWindow> shelf = OpenShelf();
    QVERIFY(shelf);
    const QString txt = fixture_->HomeDir() + "/shelf-book.txt";
    if (kind.isEmpty()) {
      SetNextFileName(txt);
    } else {
      SetNextFileName(txt, kind);
    }
    // Through the table's right-click menu this time.
    QTableView* table = FormOf(*shelf).ShelfTable;
    const QPoint cell = table->visualRect(table->model()->index(0, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell, table->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(table->viewport(), &event);
    auto* menu = shelf->findChild<QMenu*>("ShelfTableMenu");
    QVERIFY(menu);
    QStringList items;
    for (QAction* action : menu->actions()) items << action->text();
    QCOMPARE(items, QStringList({U("下载全书"), U("导出TXT"), U("导出EPUB"), QString(),
                                 U("新章节提醒")}));
    menu->actions()[1]->trigger();
    menu->close();
    QVERIFY(WaitFor([&] { return !fixture_->seam().Messages().empty(); }));
    const QByteArray bytes = FileBytes(txt);
    QVERIFY(!bytes.isEmpty());
    // The title and the author line, in the chosen encoding.
    const std::optional<KeptChapter> kept =
        FindKeptChapter(*ProgramLibrary(), Key(kLongBookId),
                        StoredChapterList(*ProgramLibrary(), Key(kLongBookId))[0].chapterId);
    QVERIFY(kept);
    const std::string authorLine = "作者：";
    const QByteArray utf8 = QByteArray::fromStdString(authorLine);
    const QByteArray inGbk = QByteArray::fromStdString(Utf8ToGbk(authorLine));
    QCOMPARE(bytes.contains(inGbk), gbk);
    QCOMPARE(bytes.contains(utf8), !gbk);
    const QByteArray chapterTitle =
        QByteArray::fromStdString(gbk ? kept->title : GbkToUtf8(kept->title));
    QVERIFY(bytes.contains(chapterTitle));
  }
};

QTEST_MAIN(TestShelfDownloads)
#include "test_shelf_downloads.moc"
