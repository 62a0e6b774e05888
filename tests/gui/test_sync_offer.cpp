// A place read on another computer, offered when the book opens: the
// question names the chapter; yes takes the place and goes to it, no
// declines it and leaves this computer's place.
#include <QListWidget>
#include <QTest>
#include <QWebEngineView>

#include "base/shared_state.h"
#include "form_seam.h"
#include "gui/kit/dialog_seam.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "gui/reader/open_reader.h"
#include "gui/reader/reader_window.h"
#include "library/library_store.h"
#include "library/reading_progress.h"
#include "sample_site.h"
#include "scrape/reading_page.h"
#include "sync/sync_library.h"
#include "window_test_kit.h"

namespace {

using sample_site::kLongBookId;

// Builds the key the library files a book under: the site base URL from shared state plus the id
// as decimal text, so an id of 42 gives the base URL and "42".
BookKey KeyOf(int id) {
  return {Shared().SiteBaseUrl.Get(), std::to_string(id)};
}

}  // namespace

class TestSyncOffer : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;
  QPointer<ReaderWindow> reader_;

 private slots:
  void init() {
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store);
  }
  // The reader's tracked job is given up to 10000 ms to finish before the window closes. Deferred
  // deletes are then flushed, so nothing from the reader still runs when the fixture is removed.
  void cleanup() {
    if (reader_) {
      reader_->TrackedJob().WaitFinished(10000);
      reader_->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(50);
    fixture_.reset();
  }

  // Each row runs the test once, once answering yes and once answering no.
  void anotherComputersPlaceIsOfferedWhenTheBookOpens_data() {
    QTest::addColumn<bool>("take");
    QTest::newRow("yes: the reader goes there") << true;
    QTest::newRow("no: this computer's place stays") << false;
  }
  void anotherComputersPlaceIsOfferedWhenTheBookOpens() {
    QFETCH(bool, take);
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    const sample_site::Book& book = *fixture_->site().catalogue().FindBook(kLongBookId);
    const sample_site::Chapter chapter = fixture_->site().catalogue().ChapterAt(book, 4);
    const BookKey key = KeyOf(kLongBookId);
    // This computer's place is chapter index 1, and the other computer's offer is chapter index 4
    // at the halfway point. This lets the answer's effect be told apart.
    QVERIFY(SaveProgress(*library, key, {"0", "", 1, 0.0, 0, -1}));
    SyncMergeResult merge;
    merge.offers.push_back(
        {key,
         {std::to_string(chapter.number), chapter.title, 4, 0.5, 1'700'000'000, -1},
         {1'700'000'000'000, 0},
         "0123456789abcdef"});
    // Applying the merge stores the offer in the library, where the reader looks for it when the
    // book opens.
    QVERIFY(ApplySyncMerge(*library, merge));

    MainWindow main;
    OpenReadersFrom(&main);
    // The answer must be set before the reader opens, because the question is asked while the book
    // opens.
    SetNextYesNoAnswer(take);
    reader_ = OpenReader(kLongBookId);
    const QString question = U("另一台电脑读到：") + ToQt(chapter.title) + U("，跳过去？");
    QVERIFY(WaitFor([&] { return LastYesNoQuestion() == question; }));
    // Whichever answer is given, the offer is removed from the library once the question is
    // answered.
    QVERIFY(WaitFor([&] { return !FindSyncOffer(*library, key).has_value(); }));
    if (take) {
      QVERIFY(WaitFor([&] {
        const std::optional<ReadingProgress> stored = LoadProgress(*library, key);
        return stored && stored->chapterIndex == 4;
      }));
      const QUrl page = QUrl::fromLocalFile(ReadingPagePath(chapter.number));
      // Taking the offer moves the stored place, the loaded page and the selected row in the
      // chapter list to chapter index 4.
      QVERIFY(WaitFor([&] { return FormOf(*reader_).ChapterView->url() == page; }));
      QCOMPARE(FormOf(*reader_).ChapterListBox->currentRow(), 4);
    } else {
      // A refusal has no event to await, so a short wait gives a wrongly taken offer time to show
      // before the test checks that the place is still index 1.
      QTest::qWait(200);
      QCOMPARE(LoadProgress(*library, key)->chapterIndex, 1);
    }
  }
};

QTEST_MAIN(TestSyncOffer)
#include "test_sync_offer.moc"
