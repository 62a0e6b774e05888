// Reading ahead in the reader: the next chapter is asked of the site once,
// kept, and shows at once on the step; a step to the chapter being read
// ahead waits for that request; going back reads the previous chapter
// ahead; a load the user asks for stops the read-ahead, and so does closing
// the reader; "read-ahead = off" asks for nothing ahead.

#include <QCoreApplication>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QWebEngineView>

#include <chrono>
#include <memory>

#include "base/shared_state.h"
#include "form_seam.h"
#include "gui/reader/reader_controller.h"
#include "gui/reader/reader_window.h"
#include "library/library_store.h"
#include "reader/offline_chapters.h"
#include "sample_site.h"
#include "site_paths.h"
#include "site_fixture.h"
#include "window_test_kit.h"

using sample_site::kLongBookId;

class TestReadAhead : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;
  QPointer<ReaderWindow> reader_;

  ReaderWindow& OpenLoaded() {
    reader_ = OpenReader(kLongBookId);
    ReaderWindow& w = *reader_;
    [&] { QVERIFY(WaitFor([&] { return ListLoaded(w) && FormOf(w).ChapterListBox->count() > 12; })); }();
    return w;
  }

  static int Number(ReaderWindow& w, int row) {
    return FormOf(w).ChapterListBox->item(row)->data(Qt::UserRole).toInt();
  }

  static bool Shows(ReaderWindow& w, int row) {
    return FormOf(w).ChapterView->url().adjusted(QUrl::RemoveFragment) ==
           QUrl::fromLocalFile(ReadingPagePath(Number(w, row)));
  }

  // The chapter at `row` opened from the list, as a double click opens it.
  static bool Jump(ReaderWindow& w, int row) {
    FormOf(w).ChapterListBox->setCurrentRow(row);
    w.OpenSelectedChapter();
    return WaitFor([&] { return Shows(w, row); });
  }

  // How often the site was asked for chapter `row`.
  int Asked(ReaderWindow& w, int row) const {
    const QString page = "/" + QString::number(Number(w, row)) + ".html";
    int count = 0;
    for (const QString& path : fixture_->RequestedPaths()) count += path.endsWith(page);
    return count;
  }

  static bool Kept(ReaderWindow& w, int row) {
    return FindReadChapter(Key(kLongBookId), std::to_string(Number(w, row))).has_value();
  }

  // The site holds its answer for chapter `row` for minutes (until the
  // request is stopped), or `delay`.
  void Hold(ReaderWindow& w, int row, std::chrono::milliseconds delay = std::chrono::minutes(5)) {
    sample_site::Misbehaviour held;
    held.delay = delay;
    fixture_->site().SetMisbehaviour(sample_site::ChapterPath(kLongBookId, Number(w, row)), held);
  }

 private slots:
  void init() {
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store != nullptr);
  }
  void cleanup() {
    Shared().ReadAhead = true;
    if (reader_) {
      const JobHandle ahead = reader_->Controller().ReadAheadJob();
      reader_->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      WaitForJob(ahead);
    }
    fixture_.reset();
  }

  void theNextChapterIsAskedOnceKeptAndShowsAtOnce() {
    ReaderWindow& w = OpenLoaded();
    QVERIFY(Jump(w, 1));
    QVERIFY(WaitFor([&] { return w.Controller().PreparedAhead(2); }));
    QCOMPARE(Asked(w, 2), 1);
    QVERIFY(Kept(w, 2));
    QVERIFY(!Kept(w, 3));

    // The next-chapter label shows it from its page, the site not asked
    // again; then the chapter after it is read ahead.
    Release(FormOf(w).NextChapterLabel);
    QVERIFY(Shows(w, 2));
    QCOMPARE(FormOf(w).ChapterListBox->currentRow(), 2);
    QVERIFY(WaitFor([&] { return w.Controller().PreparedAhead(3); }));
    QCOMPARE(Asked(w, 2), 1);
    QCOMPARE(Asked(w, 3), 1);
    QVERIFY(WaitFor([&] { return w.Controller().ChaptersSettled(); }));
    QVERIFY(!w.Controller().PreparedAhead(4));
    QCOMPARE(Asked(w, 4), 0);

    // Back: chapter 1 loads as a chapter read before does; the chapter
    // before it is read ahead now.
    Release(FormOf(w).PrevChapterLabel);
    QVERIFY(WaitFor([&] { return Shows(w, 1); }));
    QVERIFY(WaitFor([&] { return w.Controller().PreparedAhead(0); }));
    QCOMPARE(Asked(w, 0), 1);
  }

  void aStepToTheChapterBeingReadAheadWaitsForThatRequest() {
    ReaderWindow& w = OpenLoaded();
    Hold(w, 2, std::chrono::milliseconds(1500));
    QVERIFY(Jump(w, 1));
    QVERIFY(WaitFor([&] { return w.Controller().ReadingAhead() == 2 && Asked(w, 2) == 1; }));
    Release(FormOf(w).NextChapterLabel);
    QCOMPARE(FormOf(w).ChapterListBox->currentRow(), 2);
    QVERIFY(WaitFor([&] { return Shows(w, 2); }));
    QCOMPARE(Asked(w, 2), 1);
  }

  void theUsersLoadAndClosingTheReaderStopTheReadAhead() {
    ReaderWindow& w = OpenLoaded();
    Hold(w, 2);
    Hold(w, 11);
    QVERIFY(Jump(w, 1));
    QVERIFY(WaitFor([&] { return w.Controller().ReadingAhead() == 2 && Asked(w, 2) == 1; }));
    const JobHandle held = w.Controller().ReadAheadJob();

    // A jump goes first: the held read-ahead stops, the jump's chapter shows
    // and the chapter after it is read ahead next.
    QVERIFY(Jump(w, 10));
    QVERIFY(WaitForJob(held));
    QVERIFY(!Kept(w, 2));
    QVERIFY(WaitFor([&] { return w.Controller().ReadingAhead() == 11 && Asked(w, 11) == 1; }));

    // Closing the reader stops the read-ahead it left running.
    const JobHandle last = w.Controller().ReadAheadJob();
    reader_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(WaitForJob(last));
  }

  void readAheadOffAsksForNothingAhead() {
    Shared().ReadAhead = false;
    ReaderWindow& w = OpenLoaded();
    QVERIFY(Jump(w, 1));
    QVERIFY(WaitFor([&] { return w.Controller().ChaptersSettled(); }));
    QCOMPARE(Asked(w, 2), 0);
    QVERIFY(!w.Controller().PreparedAhead(2));
  }
};

QTEST_MAIN(TestReadAhead)
#include "test_read_ahead.moc"
