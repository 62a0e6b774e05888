// The shelf window on the real widgets against the in-process sample site:
// books read appear with their progress; chapters the site adds show as new
// after F5, a failing book shows "检查失败" with its reason; Delete asks and
// removes; Enter resumes the book in a reader; export then import on a fresh
// home brings the shelf back; without a library the shelf says so;
// "加入书架" from the reader menu and from the main window's list puts an
// unread book on the shelf; the headers sort; a chapter list that shrank
// on the site gives no negative count.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineView>

#include <sqlite3.h>

#include <atomic>

#include "base/shared_state.h"
#include "form_seam.h"
#include "gui/kit/dialog_seam.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "gui/reader/open_reader.h"
#include "gui/reader/reader_window.h"
#include "gui/shelf/open_shelf.h"
#include "gui/shelf/shelf_window.h"
#include "library/chapter_lists.h"
#include "library/library_settings.h"
#include "library/library_store.h"
#include "library/reading_progress.h"
#include "library/site_identity.h"
#include "pages.h"
#include "sample_site.h"
#include "shelf/shelf_books.h"
#include "shelf/shelf_checks.h"
#include "site_facts.h"
#include "site_paths.h"
#include "window_test_kit.h"

namespace {

using sample_site::kLongBookId;
using sample_site::kShortIntroBookId;

// `count` chapter rows, as a chapter list of that length is stored.
std::vector<ChapterRow> Rows(int count) {
  std::vector<ChapterRow> rows(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    rows[static_cast<std::size_t>(i)].chapterId = std::to_string(1000 + i);
    rows[static_cast<std::size_t>(i)].title = "chapter " + std::to_string(i);
  }
  return rows;
}

// The book's titles down the table.
QStringList Titles(ShelfWindow& shelf) {
  QStringList titles;
  QTableView* table = FormOf(shelf).ShelfTable;
  for (int row = 0; row < TableRows(table); ++row)
    titles << CellText(table, row, ShelfWindow::kTitle);
  return titles;
}

// Opens a shelf window and waits until its first read and check are over.
ShelfWindow* OpenShelf(int rows) {
  auto* shelf = new ShelfWindow;
  shelf->show();
  if (!WaitFor([&] { return TableRows(FormOf(*shelf).ShelfTable) == rows && !shelf->Busy(); }))
    return nullptr;
  return shelf;
}

}  // namespace

class TestShelfWindow : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;

  const sample_site::Book& Book(int id) { return *fixture_->site().catalogue().FindBook(id); }

  // Reads the chapter at `row` of book `id` in a reader, then closes it.
  void Read(int id, int row) {
    QPointer<ReaderWindow> w = OpenReader(id);
    QVERIFY(WaitFor([&] { return ListLoaded(*w); }));
    LoadWatch loaded(FormOf(*w).ChapterView);
    FormOf(*w).ChapterListBox->setCurrentRow(row);
    w->OpenSelectedChapter();
    QVERIFY(WaitFor(
        [&] { return loaded.Finished() > 0 && FormOf(*w).ChapterView->url().isLocalFile(); }));
    w->close();
    QVERIFY(WaitFor([&] {
      const std::optional<ReadingProgress> p = LoadProgress(*ProgramLibrary(), Key(id));
      return p && p->chapterIndex == row;
    }));
  }

  static int RowOf(ShelfWindow& shelf, int id) {
    QTableView* table = FormOf(shelf).ShelfTable;
    for (int row = 0; row < TableRows(table); ++row) {
      if (shelf.RowKey(row) == Key(id)) return row;
    }
    return -1;
  }
  static QString Cell(ShelfWindow& shelf, int id, int column) {
    const int row = RowOf(shelf, id);
    return row < 0 ? QString() : CellText(FormOf(shelf).ShelfTable, row, column);
  }

  // A fresh home with its own library, whose clock moves one second a call:
  // books read one after the other have distinct read times.
  void NewHome() {
    // The old home (and its desktop seam) goes first.
    fixture_.reset();
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store);
    ProgramLibrary()->SetClock([seconds = std::make_shared<std::atomic<std::int64_t>>(
                                    1'700'000'000)] { return ++*seconds; });
  }

  // Three books on the shelf, read in this order (the clock moves a second
  // a call): Alpha 10011, whose check failed, Bravo 10012 with five new
  // chapters, Charlie 10013 with none. Every book was checked just now, so
  // opening the shelf asks the site for nothing.
  static void ShelveCheckedBooks() {
    LibraryStore& library = *ProgramLibrary();
    const struct {
      int id;
      const char* title;
      int newChapters;  // -1: the check failed
    } books[] = {{10011, "Alpha", -1}, {10012, "Bravo", 5}, {10013, "Charlie", 0}};
    for (const auto& book : books) {
      BookRecord record;
      record.key = Key(book.id);
      record.title = book.title;
      record.author = "someone";
      QVERIFY(NoteBookRead(library, record));
      QVERIFY(StoreChapterList(library, record.key, Rows(10), ListSeenBy::kReader));
      if (book.newChapters < 0) {
        QVERIFY(RecordCheckFailure(library, record.key, "timeout"));
      } else {
        QVERIFY(
            StoreChapterList(library, record.key, Rows(10 + book.newChapters), ListSeenBy::kCheck));
      }
    }
  }

 private slots:
  void init() { NewHome(); }

  void cleanup() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<ShelfWindow*>(widget) || qobject_cast<ReaderWindow*>(widget))
        widget->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(50);
    fixture_.reset();
  }

  // Two books of one title, from two sites: each row says which site.
  void booksThatShareATitleSayWhichSiteTheyAreFrom() {
    const GbkText title = Book(kLongBookId).title;
    const GbkText builtIn(kBuiltInSiteIdentity);
    const GbkText site = Shared().SiteBaseUrl.Get();
    for (const BookKey& key : {Key(kLongBookId), BookKey{builtIn, std::to_string(kLongBookId)}}) {
      BookRecord book;
      book.key = key;
      book.title = title;
      QVERIFY(AddToShelf(*ProgramLibrary(), book));
    }
    BookRecord other;
    other.key = Key(kShortIntroBookId);
    other.title = Book(kShortIntroBookId).title;
    QVERIFY(AddToShelf(*ProgramLibrary(), other));

    QPointer<ShelfWindow> shelf = OpenShelf(3);
    QVERIFY(shelf);
    QTableView* table = FormOf(*shelf).ShelfTable;
    QStringList expected{ToQt(title) + U("（%1）").arg(ToQt(site)), ToQt(title) + U("（示例站点）"),
                         ToQt(other.title)};
    QStringList titles = Titles(*shelf);
    expected.sort();
    titles.sort();
    QCOMPARE(titles, expected);
    // A title of its own stays as it is; its tool tip still names the site.
    const int row = RowOf(*shelf, kShortIntroBookId);
    QVERIFY(row >= 0);
    QCOMPARE(CellTip(table, row, ShelfWindow::kTitle),
             U("站点：%1\n书号：%2").arg(ToQt(site)).arg(kShortIntroBookId));

    // With one copy off the shelf, the other's title is its own again.
    SetCurrentCell(table, RowOf(*shelf, kLongBookId), 0);
    SetNextYesNoAnswer(true);
    shelf->RemoveSelectedBook();
    QStringList left{ToQt(title), ToQt(other.title)};
    left.sort();
    QVERIFY(WaitFor([&] {
      QStringList now = Titles(*shelf);
      now.sort();
      return now == left;
    }));
  }

  void booksReadAppearAndNewChaptersAreCounted() {
    Read(kLongBookId, 2);
    Read(kShortIntroBookId, 0);
    MainWindow main;
    OpenReadersFrom(&main);
    OpenShelfFrom(&main);
    // One click on the main window opens the shelf.
    QTest::mouseClick(main.findChild<QWidget*>("ShelfLabel"), Qt::LeftButton);
    QPointer<ShelfWindow> shelf = CurrentShelfWindow();
    QVERIFY(shelf);
    QCOMPARE(shelf->windowTitle(), U("书架"));
    QStringList captions;
    for (int column = 0; column < ShelfWindow::kColumnCount; ++column)
      captions << FormOf(*shelf).ShelfTable->model()->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(captions, QStringList({U("书名"), U("作者"), U("最近阅读章节"), U("进度"),
                                    U("最近阅读"), U("新章节"), U("离线")}));
    QVERIFY(WaitFor([&] { return TableRows(FormOf(*shelf).ShelfTable) == 2 && !shelf->Busy(); }));
    const sample_site::Book& longBook = Book(kLongBookId);
    // The book read last comes first.
    QCOMPARE(RowOf(*shelf, kShortIntroBookId), 0);
    QCOMPARE(Cell(*shelf, kLongBookId, ShelfWindow::kTitle), ToQt(longBook.title));
    QCOMPARE(Cell(*shelf, kLongBookId, ShelfWindow::kAuthor), ToQt(longBook.author));
    QCOMPARE(Cell(*shelf, kLongBookId, ShelfWindow::kChapter),
             ToQt(fixture_->site().catalogue().ChapterAt(longBook, 2).title));
    QCOMPARE(Cell(*shelf, kLongBookId, ShelfWindow::kProgress),
             U("第3/%1章").arg(longBook.chapterCount));
    QVERIFY(!Cell(*shelf, kLongBookId, ShelfWindow::kReadAt).isEmpty());
    QCOMPARE(Cell(*shelf, kLongBookId, ShelfWindow::kNewChapters), U("0"));

    // The site adds chapters to one book and fails the other's list; F5.
    fixture_->site().AddChapters(kLongBookId, 4);
    sample_site::Misbehaviour broken;
    broken.status = 500;
    fixture_->site().SetMisbehaviour(sample_site::ChapterListPath(kShortIntroBookId), broken);
    shelf->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shelf));
    QTest::keyClick(shelf, Qt::Key_F5);
    QVERIFY(WaitFor([&] { return Cell(*shelf, kLongBookId, ShelfWindow::kNewChapters) == "4"; }));
    QVERIFY(WaitFor([&] {
      return Cell(*shelf, kShortIntroBookId, ShelfWindow::kNewChapters) == U("检查失败");
    }));
    const int failedRow = RowOf(*shelf, kShortIntroBookId);
    QVERIFY(!CellTip(FormOf(*shelf).ShelfTable, failedRow, ShelfWindow::kNewChapters).isEmpty());
    QCOMPARE(Cell(*shelf, kLongBookId, ShelfWindow::kProgress),
             U("第3/%1章").arg(longBook.chapterCount + 4));

    // Sorting by new chapters puts the book with new chapters first; by
    // title through its header.
    FormOf(*shelf).SortCombo->setCurrentIndex(2);
    emit FormOf(*shelf).SortCombo->activated(2);
    QCOMPARE(RowOf(*shelf, kLongBookId), 0);

    // Enter opens the selected book in a reader that goes back to its chapter.
    SetCurrentCell(FormOf(*shelf).ShelfTable, RowOf(*shelf, kLongBookId), 0);
    FormOf(*shelf).ShelfTable->setFocus();
    QTest::keyClick(FormOf(*shelf).ShelfTable, Qt::Key_Return);
    QPointer<ReaderWindow> reader;
    QVERIFY(WaitFor([&] {
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<ReaderWindow*>(widget)) reader = r;
      return reader && FormOf(*reader).ChapterListBox->currentRow() == 2 &&
             FormOf(*reader).ChapterView->url().isLocalFile();
    }));
    QCOMPARE(reader->Book().id, std::to_string(kLongBookId));
  }

  void removeAsksFirst() {
    Read(kLongBookId, 0);
    auto* shelf = new ShelfWindow;
    shelf->show();
    QVERIFY(WaitFor([&] { return TableRows(FormOf(*shelf).ShelfTable) == 1 && !shelf->Busy(); }));
    SetCurrentCell(FormOf(*shelf).ShelfTable, 0, 0);
    // "No" keeps the book.
    SetNextYesNoAnswer(false);
    QTest::mouseClick(FormOf(*shelf).RemoveButton, Qt::LeftButton);
    QTest::qWait(200);
    QCOMPARE(TableRows(FormOf(*shelf).ShelfTable), 1);
    SetNextYesNoAnswer(true);
    QTest::mouseClick(FormOf(*shelf).RemoveButton, Qt::LeftButton);
    QVERIFY(WaitFor([&] { return TableRows(FormOf(*shelf).ShelfTable) == 0; }));
    const std::optional<BookRecord> book = FindBook(*ProgramLibrary(), Key(kLongBookId));
    QVERIFY(book && !book->onShelf);
    // The progress stays for when the book comes back.
    QVERIFY(LoadProgress(*ProgramLibrary(), Key(kLongBookId)));
  }

  void theDeleteKeyAsksBeforeItRemoves() {
    Read(kLongBookId, 0);
    Read(kShortIntroBookId, 0);
    ShelfWindow* shelf = OpenShelf(2);
    QVERIFY(shelf);
    shelf->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shelf));
    QTableView* table = FormOf(*shelf).ShelfTable;
    table->setFocus();
    SetCurrentCell(table, RowOf(*shelf, kLongBookId), ShelfWindow::kAuthor);
    // "No" keeps the book.
    SetNextYesNoAnswer(false);
    QTest::keyClick(table, Qt::Key_Delete);
    QTest::qWait(200);
    QCOMPARE(TableRows(table), 2);
    QVERIFY(FindBook(*ProgramLibrary(), Key(kLongBookId))->onShelf);
    // "Yes" takes only the selected book off.
    SetNextYesNoAnswer(true);
    QTest::keyClick(table, Qt::Key_Delete);
    QVERIFY(WaitFor([&] { return TableRows(table) == 1; }));
    QCOMPARE(shelf->RowKey(0), Key(kShortIntroBookId));
    QVERIFY(!FindBook(*ProgramLibrary(), Key(kLongBookId))->onShelf);
    QVERIFY(FindBook(*ProgramLibrary(), Key(kShortIntroBookId))->onShelf);
    // Without a selected row the key asks nothing (a box that came up
    // anyway is closed and noted, so the test does not wait on it).
    SetCurrentCell(table, -1, -1);
    bool asked = false;
    QTimer::singleShot(300, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible()) {
          asked = true;
          box->reject();
        }
      }
    });
    QTest::keyClick(table, Qt::Key_Delete);
    QTest::qWait(400);
    QVERIFY(!asked);
    QCOMPARE(TableRows(table), 1);
  }

  void theHeadersSort_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("comboIndex");
    // Charlie was read last and has nothing new, Bravo has five new
    // chapters, Alpha's check failed: each sort gives its own order.
    QTest::newRow("title") << int(ShelfWindow::kTitle) << QStringList({"Alpha", "Bravo", "Charlie"})
                           << int(ShelfSort::kTitle);
    QTest::newRow("new chapters, a failed check after a count")
        << int(ShelfWindow::kNewChapters) << QStringList({"Bravo", "Charlie", "Alpha"})
        << int(ShelfSort::kNewChapters);
    QTest::newRow("last read, the latest first")
        << int(ShelfWindow::kReadAt) << QStringList({"Charlie", "Bravo", "Alpha"})
        << int(ShelfSort::kLastRead);
  }

  void theHeadersSort() {
    QFETCH(int, column);
    QFETCH(QStringList, titles);
    QFETCH(int, comboIndex);
    ShelveCheckedBooks();
    if (QTest::currentTestFailed()) return;
    fixture_->ClearRequestLog();
    ShelfWindow* shelf = OpenShelf(3);
    QVERIFY(shelf);
    QCOMPARE(fixture_->RequestedPaths(), QStringList());
    QCOMPARE(Titles(*shelf), QStringList({"Charlie", "Bravo", "Alpha"}));
    QCOMPARE(Cell(*shelf, 10012, ShelfWindow::kNewChapters), U("5"));

    // The author's header does not sort; a click elsewhere first, so that
    // the click below has an order to change.
    QHeaderView* header = FormOf(*shelf).ShelfTable->horizontalHeader();
    auto clickHeader = [&](int section) {
      const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    clickHeader(ShelfWindow::kAuthor);
    QCOMPARE(Titles(*shelf), QStringList({"Charlie", "Bravo", "Alpha"}));
    const int other =
        column == ShelfWindow::kTitle ? ShelfWindow::kNewChapters : ShelfWindow::kTitle;
    clickHeader(other);
    QVERIFY(Titles(*shelf) != titles);
    clickHeader(column);
    QCOMPARE(Titles(*shelf), titles);
    QCOMPARE(FormOf(*shelf).SortCombo->currentIndex(), comboIndex);
    // The rows keep their own cells when they move.
    QCOMPARE(Cell(*shelf, 10012, ShelfWindow::kNewChapters), U("5"));
    QCOMPARE(Cell(*shelf, 10011, ShelfWindow::kNewChapters), U("检查失败"));
  }

  // The line under the table counts the rows it stands under, says when a
  // check failed, and says when the shelf has become empty.
  void theStateLineFollowsTheRows() {
    ShelveCheckedBooks();
    if (QTest::currentTestFailed()) return;
    ShelfWindow* shelf = OpenShelf(3);
    QVERIFY(shelf);
    QLabel* state = FormOf(*shelf).StateLabel;
    QCOMPARE(state->text(), U("共 3 本书，1 本检查新章节失败"));
    // Taking the failed book off leaves two books, both checked.
    const struct {
      int id;
      const char* after;
    } removals[] = {{10011, "共 2 本书，新章节已检查"},
                    {10012, "共 1 本书，新章节已检查"},
                    {10013, "书架上还没有书。"}};
    for (const auto& removal : removals) {
      SetCurrentCell(FormOf(*shelf).ShelfTable, RowOf(*shelf, removal.id), 0);
      SetNextYesNoAnswer(true);
      shelf->RemoveSelectedBook();
      QVERIFY(WaitFor([&] { return RowOf(*shelf, removal.id) < 0; }));
      QCOMPARE(state->text(), U(removal.after));
      QCOMPARE(TableRows(FormOf(*shelf).ShelfTable),
               static_cast<int>(ShelfBooks(*ProgramLibrary()).size()));
    }
  }

  void aChapterListThatShrankCountsNoNewChapters() {
    const sample_site::Book& book = Book(kLongBookId);
    const int last = book.chapterCount - 1;
    // The book was read to its last chapter.
    Read(kLongBookId, last);
    // The site took three chapters down.
    sample_site::Book shorter = book;
    shorter.chapterCount -= 3;
    sample_site::Misbehaviour shrunk;
    shrunk.body = sample_site::ChapterListPage(fixture_->site().catalogue(), shorter,
                                               fixture_->site().BaseUrl());
    fixture_->site().SetMisbehaviour(sample_site::ChapterListPath(kLongBookId), shrunk);
    ShelfWindow* shelf = OpenShelf(1);
    QVERIFY(shelf);
    shelf->CheckNow();
    QVERIFY(WaitFor([&] {
      return !shelf->Busy() &&
             ChapterCheck(*ProgramLibrary(), Key(kLongBookId)).chapterCount == shorter.chapterCount;
    }));
    const ChapterCheckState check = ChapterCheck(*ProgramLibrary(), Key(kLongBookId));
    QCOMPARE(check.state, ChapterCheckState::State::kChecked);
    QCOMPARE(check.newChapters, 0);
    QCOMPARE(Cell(*shelf, kLongBookId, ShelfWindow::kNewChapters), U("0"));
    // The chapter read is beyond the list's end now: no "of" a smaller total.
    QCOMPARE(Cell(*shelf, kLongBookId, ShelfWindow::kProgress), U("第%1章").arg(last + 1));
    // The site puts them back with one more: one new chapter since the read.
    fixture_->site().ClearMisbehaviour(sample_site::ChapterListPath(kLongBookId));
    fixture_->site().AddChapters(kLongBookId, 1);
    shelf->CheckNow();
    QVERIFY(WaitFor([&] { return Cell(*shelf, kLongBookId, ShelfWindow::kNewChapters) == "1"; }));
    QCOMPARE(Cell(*shelf, kLongBookId, ShelfWindow::kProgress),
             U("第%1/%2章").arg(last + 1).arg(book.chapterCount + 1));
  }

  void addToShelfFromTheReaderMenu() {
    QPointer<ReaderWindow> reader = OpenReader(kLongBookId);
    QVERIFY(WaitFor([&] { return ListLoaded(*reader); }));
    QVERIFY(!FindBook(*ProgramLibrary(), Key(kLongBookId)));
    QAction* add = nullptr;
    for (QAction* action : reader->ReaderMenu().actions())
      if (action->text() == U("加入书架")) add = action;
    QVERIFY(add);
    add->trigger();
    QVERIFY(WaitFor([&] {
      const std::optional<BookRecord> b = FindBook(*ProgramLibrary(), Key(kLongBookId));
      return b && b->onShelf;
    }));
    const BookRecord added = *FindBook(*ProgramLibrary(), Key(kLongBookId));
    QCOMPARE(ToQt(added.title), ToQt(Book(kLongBookId).title));
    QCOMPARE(ToQt(added.author), ToQt(Book(kLongBookId).author));
    QCOMPARE(added.lastReadAt, std::int64_t(0));
    // The reader knew the chapter list: the shelf's checks need no lookup.
    QCOMPARE(ChapterListAddress(*ProgramLibrary(), Key(kLongBookId)),
             Shared().SiteBaseUrl.Get() + sample_site::ChapterListPath(kLongBookId));
    reader->close();

    ShelfWindow* shelf = OpenShelf(1);
    QVERIFY(shelf);
    QCOMPARE(Cell(*shelf, kLongBookId, ShelfWindow::kTitle), ToQt(Book(kLongBookId).title));
    QCOMPARE(Cell(*shelf, kLongBookId, ShelfWindow::kProgress), U("未读"));
    QCOMPARE(Cell(*shelf, kLongBookId, ShelfWindow::kChapter), QString());
    QCOMPARE(Cell(*shelf, kLongBookId, ShelfWindow::kReadAt), QString());
  }

  void addToShelfFromTheMainWindowsList() {
    MainWindow main;
    main.show();
    QTreeWidget* list = FormOf(main).BookListView;
    QVERIFY(WaitFor([&] {
      return list->topLevelItemCount() > 2 && FormOf(main).LoadingPanel->isHidden() &&
             FormOf(main).BookIdListView->topLevelItemCount() == list->topLevelItemCount();
    }));
    list->setCurrentItem(list->topLevelItem(0));
    // A right click on the third row chooses it and opens the menu there.
    const QPoint at = list->visualItemRect(list->topLevelItem(2)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &click);
    auto* menu = main.findChild<QMenu*>("BookListMenu");
    QVERIFY(menu);
    QVERIFY(WaitFor([&] { return menu->isVisible(); }));
    QCOMPARE(list->currentItem(), list->topLevelItem(2));
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions()[0]->text(), U("加入书架"));
    menu->actions()[0]->trigger();
    menu->hide();
    const int id = FormOf(main).BookIdListView->topLevelItem(2)->text(0).toInt();
    QVERIFY(WaitFor([&] {
      const std::optional<BookRecord> b = FindBook(*ProgramLibrary(), Key(id));
      return b && b->onShelf;
    }));
    const BookRecord added = *FindBook(*ProgramLibrary(), Key(id));
    QCOMPARE(ToQt(added.title), ToQt(Book(id).title));
    QCOMPARE(ToQt(added.author), ToQt(Book(id).author));
    QCOMPARE(added.lastReadAt, std::int64_t(0));
    // Only that book.
    QCOMPARE(ShelfBooks(*ProgramLibrary()).size(), std::size_t(1));
    // On the shelf, unread; the check found its chapter list from the
    // book's page.
    ShelfWindow* shelf = OpenShelf(1);
    QVERIFY(shelf);
    QCOMPARE(Cell(*shelf, id, ShelfWindow::kProgress), U("未读"));
    QCOMPARE(Cell(*shelf, id, ShelfWindow::kNewChapters), U("0"));
    QCOMPARE(ChapterListAddress(*ProgramLibrary(), Key(id)),
             Shared().SiteBaseUrl.Get() + sample_site::ChapterListPath(id));
  }

  void exportThenImportOnAFreshHome() {
    Read(kLongBookId, 2);
    Read(kShortIntroBookId, 1);
    const QString file = fixture_->HomeDir() + "/shelf.json";
    {
      auto* shelf = new ShelfWindow;
      shelf->show();
      QVERIFY(WaitFor([&] { return TableRows(FormOf(*shelf).ShelfTable) == 2; }));
      SetNextFileName(file);
      QTest::mouseClick(FormOf(*shelf).ExportButton, Qt::LeftButton);
      QVERIFY(WaitFor([&] { return fixture_->seam().Messages().size() == 1; }));
      QVERIFY(QFile::exists(file));
      shelf->close();
    }
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray json = saved.readAll();

    // A fresh home: a new library, empty.
    QTest::qWait(50);
    NewHome();
    const QString copy = fixture_->HomeDir() + "/carried.json";
    QFile carried(copy);
    QVERIFY(carried.open(QIODevice::WriteOnly));
    carried.write(json);
    carried.close();
    // The site's port changed with the new fixture: the books keep the
    // address they were read at.
    auto* shelf = new ShelfWindow;
    shelf->show();
    QVERIFY(WaitFor([&] { return !shelf->Busy(); }));
    QCOMPARE(TableRows(FormOf(*shelf).ShelfTable), 0);
    SetNextFileName(copy);
    QTest::mouseClick(FormOf(*shelf).ImportButton, Qt::LeftButton);
    QVERIFY(WaitFor([&] { return TableRows(FormOf(*shelf).ShelfTable) == 2; }));
    QTableView* table = FormOf(*shelf).ShelfTable;
    QStringList progress;
    for (int row = 0; row < 2; ++row) progress << CellText(table, row, ShelfWindow::kProgress);
    progress.sort();
    QCOMPARE(progress, QStringList({U("第2章"), U("第3章")}));
    QVERIFY(WaitFor([&] { return fixture_->seam().Messages().size() >= 1; }));
    QCOMPARE(fixture_->seam().Messages()[0].text, U("已导入 2 本书"));
    // A cancelled choice does nothing.
    SetNextFileName(QString());
    QTest::mouseClick(FormOf(*shelf).ImportButton, Qt::LeftButton);
    QTest::qWait(100);
    QCOMPARE(fixture_->seam().Messages().size(), std::size_t(1));
  }

  // The file questions start in the folder chosen last, in a later run too
  // (the library keeps it); the dialog itself is the one a user sees.
  void theFileQuestionsStartWhereTheLastChoiceWas() {
    ShelveCheckedBooks();
    if (QTest::currentTestFailed()) return;
    const QString chosen = fixture_->HomeDir() + "/chosen place";
    QVERIFY(QDir().mkpath(chosen));
    {
      ShelfWindow* shelf = OpenShelf(3);
      QVERIFY(shelf);
      SetNextFileName(chosen + "/mine.json");
      QTest::mouseClick(FormOf(*shelf).ExportButton, Qt::LeftButton);
      QVERIFY(WaitFor([&] { return fixture_->seam().Messages().size() == 1; }));
      shelf->close();
    }
    QVERIFY(WaitFor([&] {
      const std::optional<GbkText> kept = FindSetting(*ProgramLibrary(), kFileFolderSetting);
      return kept && QString::fromStdString(*kept) == chosen;
    }));

    // The next run: the library opened again by the main window's start.
    CloseProgramLibrary();
    MainWindow main;
    QVERIFY(WaitFor([&] { return RememberedFileFolder() == chosen; }, 30000));
    auto* shelf = new ShelfWindow;
    shelf->show();
    const bool listed = WaitFor([&] { return TableRows(FormOf(*shelf).ShelfTable) == 3; });
    QVERIFY2(listed, qPrintable(FormOf(*shelf).StateLabel->text()));
    const struct {
      QPushButton* button;
      QString file;  // the name the question suggests, "" for none
    } questions[] = {{FormOf(*shelf).ExportButton, "tavelin-shelf.json"},
                     {FormOf(*shelf).ImportButton, QString()}};
    for (const auto& question : questions) {
      // The dialog is answered (cancelled) once it is up.
      QString shownFolder;
      QStringList shownFiles;
      std::function<void()> answer = [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          auto* dialog = qobject_cast<QFileDialog*>(widget);
          if (dialog && dialog->isVisible()) {
            shownFolder = dialog->directory().absolutePath();
            shownFiles = dialog->selectedFiles();
            dialog->reject();
            return;
          }
        }
        QTimer::singleShot(50, answer);
      };
      QTimer::singleShot(0, answer);
      QTest::mouseClick(question.button, Qt::LeftButton);
      QCOMPARE(shownFolder, chosen);
      if (!question.file.isEmpty())
        QCOMPARE(shownFiles, QStringList({chosen + "/" + question.file}));
    }
  }

  void withoutALibraryTheShelfSaysSo() {
    CloseProgramLibrary();
    auto* shelf = new ShelfWindow;
    shelf->show();
    QVERIFY(WaitFor([&] { return FormOf(*shelf).StateLabel->text().startsWith(U("书库不可用")); }));
    QVERIFY(!FormOf(*shelf).CheckButton->isEnabled());
    QCOMPARE(TableRows(FormOf(*shelf).ShelfTable), 0);
  }

  // Another program locks the library as the program starts, for longer
  // than a statement waits for a lock: the shelf says it is waiting, and
  // once the lock ends the library opens and the shelf shows its books,
  // with no box saying the library could not be opened.
  void aLockedLibraryIsWaitedOutAtStart() {
    BookRecord book;
    book.key = Key(kLongBookId);
    book.title = Book(kLongBookId).title;
    QVERIFY(NoteBookRead(*ProgramLibrary(), book));
    CloseProgramLibrary();
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open((LibraryFolder() + "/library.sqlite3").c_str(), &other), SQLITE_OK);
    // Jobs of earlier cases may still be letting go of the library.
    sqlite3_busy_timeout(other, 60000);
    QCOMPARE(sqlite3_exec(other,
                          "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                          " INSERT INTO settings VALUES (x'61', x'62')",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    MainWindow main;
    OpenShelfFrom(&main);
    QTest::mouseClick(main.findChild<QWidget*>("ShelfLabel"), Qt::LeftButton);
    QPointer<ShelfWindow> shelf = CurrentShelfWindow();
    QVERIFY(shelf);
    QVERIFY(WaitFor(
        [&] { return FormOf(*shelf).StateLabel->text().startsWith(U("书库正被另一个程序占用")); },
        30000));
    QTest::qWait(kLibraryBusyTimeoutMs + 500);
    QVERIFY(!ProgramLibrary());
    QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    const bool shown = WaitFor([&] { return TableRows(FormOf(*shelf).ShelfTable) == 1; }, 30000);
    QString seen = FormOf(*shelf).StateLabel->text();
    for (const RecordingSeam::Message& message : fixture_->seam().Messages())
      seen += " | " + message.text;
    QVERIFY2(shown, qPrintable(seen));
    QVERIFY(ProgramLibrary());
    for (const RecordingSeam::Message& message : fixture_->seam().Messages())
      QVERIFY2(message.icon != MessageIcon::kError, qPrintable(message.text));
  }
};

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  TestShelfWindow test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_shelf_window.moc"
