// The reading page made ahead: nothing of the web engine is made before the
// main window's first list shows; then a page is made ahead, the next reader
// shows its chapters in that very page, and another is made ahead after it.

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#include "base/shared_state.h"
#include "form_seam.h"
#include "gui/main/main_window.h"
#include "gui/reader/open_reader.h"
#include "gui/reader/reader_window.h"
#include "gui/reader/reading_profile.h"
#include "library/library_store.h"
#include "sample_site.h"
#include "site_facts.h"
#include "site_fixture.h"
#include "site_paths.h"
#include "window_test_kit.h"

class TestReadingPageAhead : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store != nullptr);
  }
  void cleanupTestCase() { fixture_.reset(); }

  void thePageMadeAheadAfterTheFirstListServesTheNextReader() {
    auto* main = new MainWindow;
    OpenReadersFrom(main);
    main->show();
    // Not while the program starts: the first list comes first.
    QTreeWidget* list = FormOf(*main).BookListView;
    QVERIFY(WaitFor([&] { return list->topLevelItemCount() > 0 || ReadingPageAhead(); }));
    QVERIFY(list->topLevelItemCount() > 0);
    QVERIFY(WaitFor([&] { return !main->ListLoadRunning(); }));
    QVERIFY(WaitFor([&] { return ReadingPageAhead() != nullptr; }));
    const QPointer<QWebEnginePage> ahead = ReadingPageAhead();

    // The reader a click on a book opens takes it, and reads in it.
    Shared().CurrentBookId.Set(std::to_string(sample_site::kFirstBookId));
    Shared().CurrentBookUrl.Set(Shared().SiteBaseUrl.Get() +
                                sample_site::BookInfoPath(sample_site::kFirstBookId));
    emit main->bookOpened();
    QPointer<ReaderWindow> reader;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* r = qobject_cast<ReaderWindow*>(top)) reader = r;
    }
    QVERIFY(reader);
    QWebEngineView* view = FormOf(*reader).ChapterView;
    QCOMPARE(view->page(), ahead.data());
    QCOMPARE(ReadingPageAhead(), nullptr);
    QVERIFY(WaitFor([&] { return ListLoaded(*reader); }));
    FormOf(*reader).ChapterListBox->setCurrentRow(0);
    reader->OpenSelectedChapter();
    const int number = FormOf(*reader).ChapterListBox->item(0)->data(Qt::UserRole).toInt();
    QVERIFY(WaitFor([&] {
      return view->url().adjusted(QUrl::RemoveFragment) ==
                 QUrl::fromLocalFile(ReadingPagePath(number)) &&
             !view->page()->isLoading();
    }));

    // Another is made ahead for the reader after it, not the same one.
    QVERIFY(WaitFor([&] { return ReadingPageAhead() != nullptr; }));
    QVERIFY(ReadingPageAhead() != ahead.data());
    QVERIFY(ahead);  // still the reader's

    reader->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!ahead);  // gone with its reader
    delete main;
  }

 private:
  std::unique_ptr<SiteFixture> fixture_;
};

QTEST_MAIN(TestReadingPageAhead)
#include "test_reading_page_ahead.moc"
