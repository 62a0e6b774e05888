// The stretches of reading a real reader records, on a clock the test
// drives: a chapter shown and read with keys and a scroll until the window
// is hidden makes one stretch with the characters passed; after the window
// is shown again, an idle reader's stretch ends at its last input.
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include <atomic>

#include "form_seam.h"
#include "gui/reader/reader_window.h"
#include "gui/reader/reading_progress.h"
#include "gui/reader/reading_time.h"
#include "library/library_store.h"
#include "site_facts.h"
#include "stats/reading_events.h"
#include "window_test_kit.h"

class TestReadingTime : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;
  std::shared_ptr<std::atomic<std::int64_t>> now_;

  static std::vector<RecordedStretch> Stored() {
    return ProgramLibrary() ? LoadReadingStretches(*ProgramLibrary())
                            : std::vector<RecordedStretch>();
  }

 private slots:
  void init() {
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store);
    now_ = std::make_shared<std::atomic<std::int64_t>>(1'700'000'000);
    ReadingTimeRecorder::SetClock([now = now_] { return now->load(); });
  }
  void cleanup() {
    CloseTopLevels();
    ReadingTimeRecorder::SetClock({});
    fixture_.reset();
  }

  void readingUntilHiddenAndThenIdle() {
    using sample_site::kLongBookId;
    QPointer<ReaderWindow> w = OpenReader(kLongBookId);
    QVERIFY(WaitFor([&] { return ListLoaded(*w); }));
    QWebEngineView* view = FormOf(*w).ChapterView;
    LoadWatch loaded(view);
    FormOf(*w).ChapterListBox->setCurrentRow(1);
    w->OpenSelectedChapter();
    QVERIFY(WaitFor([&] { return loaded.Finished() > 0 && view->url().isLocalFile(); }));
    auto* time = w->findChild<ReadingTimeRecorder*>();
    QVERIFY(time);
    const std::int64_t start = *now_;

    // A minute on, a key; half a minute more, a scroll down the page.
    *now_ += 60;
    QTest::keyClick(view->focusProxy() ? view->focusProxy() : view, Qt::Key_Down);
    *now_ += 30;
    RunScript(view, "window.scrollBy(0, 300); 1");
    QVERIFY(WaitFor([&] { return w->Progress().Fraction() > 0; }));
    // Hidden at start + 100 (the boss key hides it the same way).
    *now_ += 10;
    w->hide();
    QVERIFY(WaitFor([] { return Stored().size() == 1; }));
    const ReadingStretch first = Stored().front().stretch;
    QCOMPARE(first.book, Key(kLongBookId));
    QCOMPARE(first.kind, ReadingKind::kReading);
    QCOMPARE(first.startedAt, start);
    QCOMPARE(first.endedAt, start + 100);
    QVERIFY(first.chars > 0);
    QVERIFY(!first.chapterId.empty());

    // Shown again; a key at +60; then ten idle minutes: the stretch ends at
    // that key, the idle time not counted.
    *now_ += 5;
    w->show();
    const std::int64_t shown = *now_;
    *now_ += 60;
    QTest::keyClick(view->focusProxy() ? view->focusProxy() : view, Qt::Key_Down);
    *now_ += 600;
    time->Tick();
    QVERIFY(WaitFor([] { return Stored().size() == 2; }));
    const ReadingStretch second = Stored().back().stretch;
    QCOMPARE(second.startedAt, shown);
    QCOMPARE(second.endedAt, shown + 60);

    // Closing while idle adds nothing.
    w->close();
    QTest::qWait(200);
    QCOMPARE(Stored().size(), std::size_t{2});
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TestReadingTime test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_reading_time.moc"
