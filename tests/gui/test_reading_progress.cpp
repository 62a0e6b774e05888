// Reading progress through the real windows against the in-process sample
// site: the chapter and place are kept when a reader closes and when the
// program quits, "继续阅读" goes back to them, two readers keep their own
// books, and the main window opens the library at start (a damaged one is
// moved aside and said so).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "app/demo_site.h"
#include "app/reader_start.h"
#include "base/app_options.h"
#include "base/shared_state.h"
#include "form_seam.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "gui/reader/open_reader.h"
#include "gui/reader/reader_window.h"
#include "gui/reader/reading_progress.h"
#include "gui/shelf/open_shelf.h"
#include "gui/shelf/shelf_window.h"
#include "library/library_store.h"
#include "library/reading_progress.h"
#include "sample_site.h"
#include "scrape/reading_page.h"
#include "shelf/shelf_books.h"
#include "site_facts.h"
#include "store/known_folders.h"
#include "window_test_kit.h"

namespace {

using sample_site::kLongBookId;
using sample_site::kShortIntroBookId;

// How far down the page the view is scrolled, as the page counts it.
double PageFraction(QWebEngineView* view) {
  return RunScript(view,
                   "(function(){var r=document.documentElement;"
                   "return r.scrollTop/(r.scrollHeight-r.clientHeight);})()")
      .toDouble();
}

double ScrollRange(QWebEngineView* view) {
  return RunScript(view,
                   "document.documentElement.scrollHeight-document.documentElement.clientHeight")
      .toDouble();
}

void ScrollTo(QWebEngineView* view, double fraction) {
  RunScript(view, QStringLiteral("window.scrollTo(0,%1*(document.documentElement.scrollHeight-"
                                 "document.documentElement.clientHeight))")
                      .arg(fraction));
}

// Starts the reader's set-up as the desktop entry starts the program: no
// option, no variable, no configuration file, so the built-in sample site
// serves it on a port of its own.
bool StartAsTheDesktopEntryDoes() {
  for (const char* name : {"TAVELIN_SITE_URL", "TAVELIN_NOTICE_URL", "TAVELIN_ASSET_URL"})
    unsetenv(name);
  int exitCode = -1;
  std::ostringstream out, err;
  const std::optional<AppOptions> options = ParseAppOptions({"tavelin"}, &exitCode, out, err);
  return options && options->demo &&
         ApplyAppOptions(*options, QCoreApplication::applicationDirPath().toStdString());
}

// Keeps a loopback port bound (not listening) while it lives, so that the
// next start of the built-in site cannot take it again.
class PortHeld {
 public:
  explicit PortHeld(int port) : socket_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // The old site's closed connections may still hold the port in TIME_WAIT.
    const int yes = 1;
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    bound_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~PortHeld() { close(socket_); }
  PortHeld(const PortHeld&) = delete;
  PortHeld& operator=(const PortHeld&) = delete;
  bool bound() const { return bound_; }

 private:
  int socket_;
  bool bound_ = false;
};

int PortOf(const GbkText& address) {
  return std::atoi(address.substr(address.rfind(':') + 1).c_str());
}

bool Near(double a, double b) {
  return std::abs(a - b) < 0.03;
}

std::optional<ReadingProgress> StoredProgress(int bookId) {
  const std::shared_ptr<LibraryStore> library = ProgramLibrary();
  if (!library) return std::nullopt;
  return LoadProgress(*library, {Shared().SiteBaseUrl.Get(), std::to_string(bookId)});
}

}  // namespace

class TestReadingProgress : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;
  std::vector<QPointer<ReaderWindow>> readers_;

  const sample_site::Book& Book(int id) { return *fixture_->site().catalogue().FindBook(id); }
  QString ChapterTitle(int id, int index) {
    return ToQt(fixture_->site().catalogue().ChapterAt(Book(id), index).title);
  }

  ReaderWindow& OpenLoaded(int id) {
    readers_.push_back(OpenReader(id));
    ReaderWindow& w = *readers_.back();
    [&] { QVERIFY(WaitFor([&] { return ListLoaded(w); })); }();
    return w;
  }

  // Opens the chapter at `row` as a double click does and waits for its page.
  bool ReadChapter(ReaderWindow& w, int row) {
    QListWidget* list = FormOf(w).ChapterListBox;
    LoadWatch loaded(FormOf(w).ChapterView);
    list->setCurrentRow(row);
    w.OpenSelectedChapter();
    const int number = list->item(row)->data(Qt::UserRole).toInt();
    const QUrl page = QUrl::fromLocalFile(ReadingPagePath(number));
    return WaitFor([&] { return FormOf(w).ChapterView->url() == page && loaded.Finished() > 0; });
  }

  // Scrolls the chapter page and waits until the reader has learnt where.
  bool ScrollAndWait(ReaderWindow& w, double fraction) {
    ScrollTo(FormOf(w).ChapterView, fraction);
    return WaitFor([&] { return Near(w.Progress().Fraction(), fraction); });
  }

 private slots:
  void init() {
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store);
  }
  void cleanup() {
    if (Shared().UsingSampleSite) {
      StopDemoSite();
      Shared().UsingSampleSite = false;
    }
    for (QPointer<ReaderWindow>& reader : readers_) {
      if (!reader) continue;
      reader->TrackedJob().WaitFinished(10000);
      reader->close();
    }
    readers_.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(50);
    fixture_.reset();
  }

  void theLibraryLiesInTheTestsOwnHome() {
    const QString path = ToQt(ProgramLibrary()->path());
    QVERIFY2(path.startsWith(fixture_->HomeDir() + "/data/tavelin-library/"), qPrintable(path));
  }

  void resumeGoesBackToTheChapterAndPlace_data() {
    QTest::addColumn<bool>("quit");
    QTest::addColumn<bool>("byKey");
    QTest::newRow("reader closed, resumed with the button") << false << false;
    QTest::newRow("program quit, resumed with Ctrl+R") << true << true;
  }
  void resumeGoesBackToTheChapterAndPlace() {
    QFETCH(bool, quit);
    QFETCH(bool, byKey);
    MainWindow main;
    OpenReadersFrom(&main);
    {
      ReaderWindow& w = OpenLoaded(kLongBookId);
      // Nothing read yet: no button.
      QTest::qWait(200);
      QVERIFY(w.findChild<QPushButton*>("ResumeButton")->isHidden());
      QVERIFY(ReadChapter(w, 5));
      QVERIFY(ReadChapter(w, 2));
      QVERIFY(ScrollRange(FormOf(w).ChapterView) > 100);
      QVERIFY(ScrollAndWait(w, 0.6));
      if (quit) {
        // The program's end: the main window's close ends the process at
        // once, so the place is written before, not 3 s later.
        main.close();
        QCOMPARE(fixture_->seam().EndRequests(), 1);
        const std::optional<ReadingProgress> saved = StoredProgress(kLongBookId);
        QVERIFY(saved);
        QVERIFY2(Near(saved->fraction, 0.6), qPrintable(QString::number(saved->fraction)));
      } else {
        w.close();
      }
    }
    QVERIFY(WaitFor([&] {
      const std::optional<ReadingProgress> saved = StoredProgress(kLongBookId);
      return saved && saved->chapterIndex == 2 && Near(saved->fraction, 0.6);
    }));
    const std::optional<ReadingProgress> saved = StoredProgress(kLongBookId);
    QCOMPARE(ToQt(saved->chapterTitle), ChapterTitle(kLongBookId, 2));

    ReaderWindow& again = OpenLoaded(kLongBookId);
    QPushButton* resume = again.findChild<QPushButton*>("ResumeButton");
    QVERIFY(WaitFor([&] { return resume->isVisible(); }));
    QCOMPARE(resume->text(), U("继续阅读：") + ChapterTitle(kLongBookId, 2));
    // The manual bookmark's label is not the resume button's.
    QVERIFY(FormOf(again).RecentReadingLabel->text().isEmpty());
    if (byKey) {
      again.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&again));
      QTest::keyClick(&again, Qt::Key_R, Qt::ControlModifier);
    } else {
      QTest::mouseClick(resume, Qt::LeftButton);
    }
    QWebEngineView* view = FormOf(again).ChapterView;
    const int number = FormOf(again).ChapterListBox->item(2)->data(Qt::UserRole).toInt();
    const QUrl page = QUrl::fromLocalFile(ReadingPagePath(number));
    QVERIFY(WaitFor([&] { return view->url() == page; }));
    QCOMPARE(FormOf(again).ChapterListBox->currentRow(), 2);
    QVERIFY(FormOf(again).ReadingView->isVisible());
    QVERIFY(WaitFor([&] { return Near(PageFraction(view), 0.6); }));
  }

  // Read, quit, start again: Ctrl+R on the new main window opens the book
  // read last at its chapter and place, one key from where the reader was.
  void ctrlROnTheMainWindowResumesTheBookReadLast() {
    {
      MainWindow main;
      OpenReadersFrom(&main);
      ReaderWindow& w = OpenLoaded(kLongBookId);
      QVERIFY(ReadChapter(w, 3));
      QVERIFY(ScrollRange(FormOf(w).ChapterView) > 100);
      QVERIFY(ScrollAndWait(w, 0.5));
      main.close();  // the program's end
    }
    for (QPointer<ReaderWindow>& reader : readers_) {
      if (reader) reader->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No reader of the first run is left on screen.
    QVERIFY(WaitFor([] {
      const QWidgetList windows = QApplication::topLevelWidgets();
      return std::none_of(windows.begin(), windows.end(), [](QWidget* widget) {
        return qobject_cast<ReaderWindow*>(widget) && widget->isVisible();
      });
    }));

    MainWindow main;
    OpenReadersFrom(&main);
    OpenShelfFrom(&main);
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_R, Qt::ControlModifier);
    ReaderWindow* reader = nullptr;
    QVERIFY(WaitFor([&] {
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<ReaderWindow*>(widget); r && r->isVisible()) reader = r;
      return reader != nullptr;
    }));
    readers_.push_back(reader);
    QWebEngineView* view = FormOf(*reader).ChapterView;
    QListWidget* list = FormOf(*reader).ChapterListBox;
    QVERIFY(WaitFor([&] { return list->currentRow() == 3; }));
    const int number = list->item(3)->data(Qt::UserRole).toInt();
    const QUrl page = QUrl::fromLocalFile(ReadingPagePath(number));
    QVERIFY(WaitFor([&] { return view->url() == page; }));
    QVERIFY(WaitFor([&] { return Near(PageFraction(view), 0.5); }));
  }

  // The default path: the built-in site takes a new port at every start.
  // Read, quit, start again: Ctrl+R lands on the chapter and place, and the
  // shelf lists the book once.
  void theBuiltInSiteKeepsTheBookAcrossARestart() {
    QVERIFY(StartAsTheDesktopEntryDoes());
    QVERIFY(Shared().UsingSampleSite);
    const GbkText firstAddress = Shared().SiteBaseUrl.Get();
    {
      MainWindow main;
      OpenReadersFrom(&main);
      ReaderWindow& w = OpenLoaded(kLongBookId);
      QVERIFY(ReadChapter(w, 3));
      QVERIFY(ScrollRange(FormOf(w).ChapterView) > 100);
      QVERIFY(ScrollAndWait(w, 0.5));
      main.close();  // the program's end
    }
    for (QPointer<ReaderWindow>& reader : readers_) {
      if (reader) reader->close();
    }
    readers_.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CloseProgramLibrary();
    // The run's site goes with it; the next one cannot have its port.
    StopDemoSite();
    const PortHeld oldPort(PortOf(firstAddress));
    QVERIFY(oldPort.bound());

    QVERIFY(StartAsTheDesktopEntryDoes());
    QVERIFY(Shared().SiteBaseUrl.Get() != firstAddress);
    QVERIFY(OpenProgramLibrary().store);
    MainWindow main;
    OpenReadersFrom(&main);
    OpenShelfFrom(&main);
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_R, Qt::ControlModifier);
    ReaderWindow* reader = nullptr;
    QVERIFY(WaitFor([&] {
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<ReaderWindow*>(widget); r && r->isVisible()) reader = r;
      return reader != nullptr;
    }));
    readers_.push_back(reader);
    QWebEngineView* view = FormOf(*reader).ChapterView;
    QListWidget* list = FormOf(*reader).ChapterListBox;
    QVERIFY(WaitFor([&] { return list->currentRow() == 3; }, 30000));
    const int number = list->item(3)->data(Qt::UserRole).toInt();
    const QUrl page = QUrl::fromLocalFile(ReadingPagePath(number));
    QVERIFY(WaitFor([&] { return view->url() == page; }, 30000));
    QVERIFY(WaitFor([&] { return Near(PageFraction(view), 0.5); }, 30000));
    // The list came from the site at its new address.
    QCOMPARE(FormOf(*reader).ChapterPanel->title(), U("章节列表(下载完成,双击章节阅读)"));

    emit main.shelfRequested();
    ShelfWindow* shelf = CurrentShelfWindow();
    QVERIFY(shelf);
    QTableView* table = FormOf(*shelf).ShelfTable;
    QVERIFY(WaitFor([&] { return TableRows(table) > 0 && !shelf->Busy(); }, 30000));
    QCOMPARE(TableRows(table), 1);
    QCOMPARE(CellText(table, 0, ShelfWindow::kTitle), ToQt(Book(kLongBookId).title));
    QCOMPARE(CellText(table, 0, ShelfWindow::kNewChapters), QString("0"));
    shelf->close();
  }

  // With nothing read, Ctrl+R says so and opens nothing.
  void ctrlRWithNothingReadSaysSo() {
    MainWindow main;
    OpenReadersFrom(&main);
    OpenShelfFrom(&main);
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_R, Qt::ControlModifier);
    QVERIFY(WaitFor([&] {
      for (const auto& message : fixture_->seam().Messages())
        if (message.text == U("还没有读过的书。")) return true;
      return false;
    }));
    for (QWidget* widget : QApplication::topLevelWidgets())
      QVERIFY(!qobject_cast<ReaderWindow*>(widget));
  }

  void twoReadersKeepTheirOwnProgress() {
    ReaderWindow& a = OpenLoaded(kLongBookId);
    ReaderWindow& b = OpenLoaded(kShortIntroBookId);
    // Interleaved: each reader's chapter and place go to its own book.
    QVERIFY(ReadChapter(a, 3));
    QVERIFY(ReadChapter(b, 1));
    QVERIFY(ScrollAndWait(a, 0.5));
    QVERIFY(ReadChapter(b, 0));
    a.close();
    b.close();
    auto savedAs = [&](int id, int index, double fraction) {
      const std::optional<ReadingProgress> saved = StoredProgress(id);
      return saved && saved->chapterIndex == index && Near(saved->fraction, fraction) &&
             ToQt(saved->chapterTitle) == ChapterTitle(id, index);
    };
    QVERIFY(
        WaitFor([&] { return savedAs(kLongBookId, 3, 0.5) && savedAs(kShortIntroBookId, 0, 0); }));
    // Both are on the shelf with the titles and authors their readers showed.
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    for (int id : {kLongBookId, kShortIntroBookId}) {
      const std::optional<BookRecord> book =
          FindBook(*library, {Shared().SiteBaseUrl.Get(), std::to_string(id)});
      QVERIFY(book && book->onShelf && book->lastReadAt > 0);
      QCOMPARE(book->title, Book(id).title);
      QCOMPARE(book->author, Book(id).author);
      QVERIFY(!book->coverUrl.empty());
    }
  }

  void readingWithoutALibraryStillWorks() {
    CloseProgramLibrary();
    ReaderWindow& w = OpenLoaded(kLongBookId);
    QVERIFY(ReadChapter(w, 1));
    QVERIFY(ScrollAndWait(w, 0.5));
    w.close();
    QTest::qWait(100);
    QVERIFY(!ProgramLibrary());
  }

  void theMainWindowOpensTheLibraryAtStart_data() {
    QTest::addColumn<bool>("damaged");
    QTest::newRow("fresh home") << false;
    QTest::newRow("damaged file") << true;
  }
  void theMainWindowOpensTheLibraryAtStart() {
    QFETCH(bool, damaged);
    CloseProgramLibrary();
    const QString folder = fixture_->HomeDir() + "/data/tavelin-library";
    if (damaged) {
      QDir().mkpath(folder);
      QFile file(folder + "/library.sqlite3");
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(4096, 'x'));
    }
    MainWindow main;
    QVERIFY(WaitFor([] { return ProgramLibrary() != nullptr; }));
    QCOMPARE(ToQt(ProgramLibrary()->path()), folder + "/library.sqlite3");
    if (damaged) {
      // Said through the desktop seam; the old file is kept aside.
      QVERIFY(WaitFor([&] { return !fixture_->seam().Messages().empty(); }));
      QVERIFY(QDir(folder).entryList({"library.sqlite3.damaged-*"}).size() == 1);
    } else {
      QTest::qWait(200);
      QVERIFY(fixture_->seam().Messages().empty());
    }
  }
};

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  TestReadingProgress test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_reading_progress.moc"
