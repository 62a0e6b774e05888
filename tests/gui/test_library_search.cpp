// The full-text search window on the real widgets against the in-process
// sample site: chapters read are kept and found, results are grouped by book
// with their counts, and choosing a hit opens the reader at that chapter with
// the hit marked by the find bar.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWebEngineView>

#include "find/library_search.h"
#include "form_seam.h"
#include "gui/find/library_search_window.h"
#include "gui/find/open_library_search.h"
#include "gui/kit/click_label.h"
#include "gui/kit/library_search_entry.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "gui/reader/open_reader.h"
#include "gui/reader/page_find.h"
#include "gui/reader/reader_window.h"
#include "gui/shelf/shelf_window.h"
#include "library/chapter_index.h"
#include "library/kept_chapters.h"
#include "sample_site.h"
#include "shelf/shelf_books.h"
#include "site_fixture.h"
#include "window_test_kit.h"

namespace {

using sample_site::kLongBookId;

// A piece of three characters that `text` holds exactly twice, without
// blanks or punctuation; empty when there is none.
QString PieceShownTwice(const std::string& text) {
  const QString all = QString::fromStdString(text);
  for (qsizetype at = 0; at + 3 <= all.size(); ++at) {
    const QString piece = all.mid(at, 3);
    bool letters = true;
    for (const QChar c : piece) letters = letters && c.isLetter();
    if (letters && FindOccurrences(text, piece.toStdString()).size() == 2) return piece;
  }
  return QString();
}

}  // namespace

class TestLibrarySearch : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;

 private slots:
  void init() {
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store != nullptr);
  }
  void cleanup() {
    CloseTopLevels();
    QTest::qWait(50);
    CloseProgramLibrary();
    fixture_.reset();
  }

  void aHitOpensTheReaderAtThatPlaceMarked() {
    MainWindow main;
    OpenReadersFrom(&main);
    OpenLibrarySearchFrom(&main);

    // A chapter read is kept (and the one after it, read ahead).
    QPointer<ReaderWindow> reader = OpenReader(kLongBookId, &main);
    QVERIFY(WaitFor([&] { return ListLoaded(*reader); }));
    QListWidget* list = FormOf(*reader).ChapterListBox;
    list->setCurrentRow(2);
    reader->OpenSelectedChapter();
    const GbkText chapterId = std::to_string(list->item(2)->data(Qt::UserRole).toInt());
    const QString chapterTitle = list->item(2)->text();
    QVERIFY(WaitFor([&] {
      return FindKeptChapter(*ProgramLibrary(), Key(kLongBookId), chapterId).has_value();
    }));
    QVERIFY(WaitForJob(reader->ChapterJob()));
    const QUrl readPage = QUrl::fromLocalFile(ReadingPagePath(std::stoi(chapterId)));
    QVERIFY(WaitFor([&] { return FormOf(*reader).ChapterView->url() == readPage; }));
    QVERIFY(WaitFor([&] { return !FormOf(*reader).ReaderLoadingPanel->isVisible(); }));
    reader->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing wrote the place, and with it the book's title and author.
    QVERIFY(WaitFor([&] { return FindBook(*ProgramLibrary(), Key(kLongBookId)).has_value(); }));

    const std::string text =
        ChapterIndexText(FindKeptChapter(*ProgramLibrary(), Key(kLongBookId), chapterId)->text);
    const QString query = PieceShownTwice(text);
    QVERIFY2(!query.isEmpty(), "no piece of the chapter shown twice");
    // What every kept chapter holds of it, counted here.
    std::size_t expected = 0;
    for (const GbkText& id : KeptChapterIds(*ProgramLibrary(), Key(kLongBookId))) {
      const auto kept = FindKeptChapter(*ProgramLibrary(), Key(kLongBookId), id);
      expected += FindOccurrences(ChapterIndexText(kept->text), query.toStdString()).size();
    }

    // Ctrl+Shift+F on the main window opens the search; Enter searches.
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QPointer<LibrarySearchWindow> search = FindTopLevel<LibrarySearchWindow>();
    QVERIFY(search);
    QVERIFY(WaitFor([&] { return search->isVisible(); }));
    QCOMPARE(search->windowTitle(), U("全文搜索"));
    auto* edit = search->findChild<QLineEdit*>("SearchQueryEdit");
    auto* status = search->findChild<QLabel*>("SearchStatusLabel");
    auto* tree = search->findChild<QTreeWidget*>("SearchResultTree");
    QVERIFY(edit && status && tree);
    edit->setText(query);
    QTest::keyClick(edit, Qt::Key_Return);
    const QString done = U("找到 %1 处，1 本书").arg(expected);
    QVERIFY2(WaitFor([&] { return status->text() == done; }), qPrintable(status->text()));

    // One book, with its title and hit count; a row per hit, the hit marked.
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* book = tree->topLevelItem(0);
    QCOMPARE(book->text(0), ToQt(fixture_->site().catalogue().FindBook(kLongBookId)->title));
    QVERIFY2(book->text(1).endsWith(U("%1 处").arg(expected)), qPrintable(book->text(1)));
    QCOMPARE(static_cast<std::size_t>(book->childCount()), expected);
    QTreeWidgetItem* second = nullptr;
    for (int i = 0; i < book->childCount(); ++i) {
      QVERIFY(book->child(i)->text(1).contains(U("【") + query + U("】")));
      if (book->child(i)->text(0) == chapterTitle && second == nullptr &&
          i + 1 < book->childCount() && book->child(i + 1)->text(0) == chapterTitle)
        second = book->child(i + 1);
    }
    QVERIFY(second);

    // Enter on the chapter's second hit: a reader on that chapter, the find
    // bar on the query at its second match.
    tree->setFocus();
    tree->setCurrentItem(second);
    QTest::keyClick(tree, Qt::Key_Return);
    ReaderWindow* opened = nullptr;
    QVERIFY(WaitFor([&] {
      opened = FindTopLevel<ReaderWindow>();
      return opened != nullptr && opened->isVisible();
    }));
    const QUrl page = QUrl::fromLocalFile(ReadingPagePath(std::stoi(chapterId)));
    QVERIFY(WaitFor([&] { return FormOf(*opened).ChapterView->url() == page; }));
    auto* bar = opened->findChild<PageFindBar*>();
    QVERIFY(bar);
    auto* count = bar->findChild<QLabel*>("FindCount");
    QVERIFY2(WaitFor([&] { return bar->isVisible() && count->text() == "2/2"; }),
             qPrintable(count->text()));
    QCOMPARE(bar->findChild<QLineEdit*>("FindEdit")->text(), query);
  }

  void aQueryNotKeptAnywhereSaysSo() {
    MainWindow main;
    OpenLibrarySearchFrom(&main);
    // The shelf's button searches the shelf's books, the main window's
    // label every kept book.
    ShelfWindow shelf;
    shelf.findChild<QPushButton*>("SearchButton")->click();
    QPointer<LibrarySearchWindow> search = FindTopLevel<LibrarySearchWindow>();
    QVERIFY(search);
    auto* scope = search->findChild<QComboBox*>("SearchScopeCombo");
    QCOMPARE(scope->currentText(), U("书架"));
    auto* label = main.findChild<ClickLabel*>("LibrarySearchLabel");
    QVERIFY(label);
    QCOMPARE(label->text(), U("全文搜索"));
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(FindTopLevel<LibrarySearchWindow>(), search.data());
    QCOMPARE(scope->currentText(), U("全部书籍"));
    auto* edit = search->findChild<QLineEdit*>("SearchQueryEdit");
    edit->setText(U("并无此句"));
    QTest::keyClick(edit, Qt::Key_Return);
    auto* status = search->findChild<QLabel*>("SearchStatusLabel");
    QVERIFY(WaitFor([&] { return status->text() == U("没有找到“并无此句”"); }));
    QCOMPARE(search->findChild<QTreeWidget*>("SearchResultTree")->topLevelItemCount(), 0);
  }
};

QTEST_MAIN(TestLibrarySearch)
#include "test_library_search.moc"
