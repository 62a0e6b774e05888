// The shelf window on the real widgets against the in-process sample site:
// books read appear with their progress; chapters the site adds show as new
// after F5, a failing book shows "检查失败" with its reason; Delete asks and
// removes; Enter resumes the book in a reader; export then import on a fresh
// home brings the shelf back; without a library the shelf says so.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QWebEngineView>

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
#include "library/library_store.h"
#include "library/reading_progress.h"
#include "library/shelf_books.h"
#include "sample_site.h"
#include "site_facts.h"
#include "site_fixture.h"
#include "site_paths.h"

namespace {

using sample_site::kLongBookId;
using sample_site::kShortIntroBookId;

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

void SetCurrentBook(int id) {
  Shared().CurrentBookId.Set(std::to_string(id));
  Shared().CurrentBookUrl.Set(Shared().SiteBaseUrl.Get() + "/book/" + std::to_string(id) + ".html");
}

bool ListLoaded(ReaderWindow& w) {
  return FormOf(w).ChapterPanel->title() == U("章节列表(下载完成,双击章节阅读)") &&
         w.TrackedJob().Finished();
}

BookKey Key(int id) {
  return {Shared().SiteBaseUrl.Get(), std::to_string(id)};
}

}  // namespace

class TestShelfWindow : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;

  const sample_site::Book& Book(int id) { return *fixture_->site().catalogue().FindBook(id); }

  // Reads the chapter at `row` of book `id` in a reader, then closes it.
  void Read(int id, int row) {
    SetCurrentBook(id);
    QPointer<ReaderWindow> w = new ReaderWindow;
    QVERIFY(WaitFor([&] { return ListLoaded(*w); }));
    QSignalSpy loaded(FormOf(*w).ChapterView, &QWebEngineView::loadFinished);
    FormOf(*w).ChapterListBox->setCurrentRow(row);
    w->OpenSelectedChapter();
    QVERIFY(
        WaitFor([&] { return loaded.count() > 0 && FormOf(*w).ChapterView->url().isLocalFile(); }));
    w->close();
    QVERIFY(WaitFor([&] {
      const std::optional<ReadingProgress> p = LoadProgress(*ProgramLibrary(), Key(id));
      return p && p->chapterIndex == row;
    }));
  }

  static int RowOf(ShelfWindow& shelf, int id) {
    QTableWidget* table = FormOf(shelf).ShelfTable;
    for (int row = 0; row < table->rowCount(); ++row) {
      if (shelf.RowKey(row) == Key(id)) return row;
    }
    return -1;
  }
  static QString Cell(ShelfWindow& shelf, int id, int column) {
    const int row = RowOf(shelf, id);
    return row < 0 ? QString() : FormOf(shelf).ShelfTable->item(row, column)->text();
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
    QVERIFY(WaitFor([&] { return FormOf(*shelf).ShelfTable->rowCount() == 2 && !shelf->Busy(); }));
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
    QVERIFY(!FormOf(*shelf)
                 .ShelfTable->item(failedRow, ShelfWindow::kNewChapters)
                 ->toolTip()
                 .isEmpty());
    QCOMPARE(Cell(*shelf, kLongBookId, ShelfWindow::kProgress),
             U("第3/%1章").arg(longBook.chapterCount + 4));

    // Sorting by new chapters puts the book with new chapters first; by
    // title through its header.
    FormOf(*shelf).SortCombo->setCurrentIndex(2);
    emit FormOf(*shelf).SortCombo->activated(2);
    QCOMPARE(RowOf(*shelf, kLongBookId), 0);

    // Enter opens the selected book in a reader that goes back to its chapter.
    FormOf(*shelf).ShelfTable->setCurrentCell(RowOf(*shelf, kLongBookId), 0);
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
    QVERIFY(WaitFor([&] { return FormOf(*shelf).ShelfTable->rowCount() == 1 && !shelf->Busy(); }));
    FormOf(*shelf).ShelfTable->setCurrentCell(0, 0);
    // "No" keeps the book.
    SetNextYesNoAnswer(false);
    QTest::mouseClick(FormOf(*shelf).RemoveButton, Qt::LeftButton);
    QTest::qWait(200);
    QCOMPARE(FormOf(*shelf).ShelfTable->rowCount(), 1);
    SetNextYesNoAnswer(true);
    QTest::mouseClick(FormOf(*shelf).RemoveButton, Qt::LeftButton);
    QVERIFY(WaitFor([&] { return FormOf(*shelf).ShelfTable->rowCount() == 0; }));
    const std::optional<BookRecord> book = FindBook(*ProgramLibrary(), Key(kLongBookId));
    QVERIFY(book && !book->onShelf);
    // The progress stays for when the book comes back.
    QVERIFY(LoadProgress(*ProgramLibrary(), Key(kLongBookId)));
  }

  void exportThenImportOnAFreshHome() {
    Read(kLongBookId, 2);
    Read(kShortIntroBookId, 1);
    const QString file = fixture_->HomeDir() + "/shelf.json";
    {
      auto* shelf = new ShelfWindow;
      shelf->show();
      QVERIFY(WaitFor([&] { return FormOf(*shelf).ShelfTable->rowCount() == 2; }));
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
    QCOMPARE(FormOf(*shelf).ShelfTable->rowCount(), 0);
    SetNextFileName(copy);
    QTest::mouseClick(FormOf(*shelf).ImportButton, Qt::LeftButton);
    QVERIFY(WaitFor([&] { return FormOf(*shelf).ShelfTable->rowCount() == 2; }));
    QTableWidget* table = FormOf(*shelf).ShelfTable;
    QStringList progress;
    for (int row = 0; row < 2; ++row) progress << table->item(row, ShelfWindow::kProgress)->text();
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

  void withoutALibraryTheShelfSaysSo() {
    CloseProgramLibrary();
    auto* shelf = new ShelfWindow;
    shelf->show();
    QVERIFY(WaitFor([&] { return FormOf(*shelf).StateLabel->text().startsWith(U("书库不可用")); }));
    QVERIFY(!FormOf(*shelf).CheckButton->isEnabled());
    QCOMPARE(FormOf(*shelf).ShelfTable->rowCount(), 0);
  }
};

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  TestShelfWindow test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_shelf_window.moc"
