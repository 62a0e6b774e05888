// Auto-scroll on a real reader and page, on clocks the test drives: the
// distance scrolled matches the pace, input holds the page for a moment,
// the last screen is read and the next chapter goes on by itself; the boss
// key pauses it and showing the windows leaves it paused; its time is
// recorded as auto-scroll; at the book's last chapter it stops and says so.
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QWebEngineView>

#include <atomic>

#include "form_seam.h"
#include "gui/reader/auto_scroller.h"
#include "gui/reader/reader_window.h"
#include "gui/reader/reading_progress.h"
#include "gui/reader/reading_time.h"
#include "library/library_store.h"
#include "site_facts.h"
#include "stats/auto_scroll_pace.h"
#include "stats/reading_events.h"
#include "window_test_kit.h"

namespace {

struct PageMeasure {
  double top = 0;
  double range = 0;
};

PageMeasure Measure(QWebEngineView* view) {
  const QVariantList m = RunScript(view,
                                   "(function(){var r=document.documentElement;"
                                   "return [r.scrollTop, r.scrollHeight - r.clientHeight];})()")
                             .toList();
  if (m.size() != 2) return {};
  return {m[0].toDouble(), m[1].toDouble()};
}

}  // namespace

class TestAutoScroll : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;
  std::shared_ptr<std::atomic<std::int64_t>> ms_;
  std::shared_ptr<std::atomic<std::int64_t>> seconds_;

  // Moves the auto-scroll clock on by `ms` in steps of half a second, each
  // taken by a frame before the next: the machine's speed never decides.
  bool Pass(AutoScroller& scroller, std::int64_t ms) {
    for (std::int64_t done = 0; done < ms; done += 500) {
      *ms_ += std::min<std::int64_t>(500, ms - done);
      if (!WaitFor([&] { return scroller.LastFrameAt() == *ms_ || !scroller.Running(); }))
        return false;
    }
    return WaitFor([&] { return scroller.Settled(); });
  }

  // A reader of the long book on chapter row `row` (the last for -1), its
  // page loaded.
  QPointer<ReaderWindow> ReadAt(int row) {
    QPointer<ReaderWindow> w = OpenReader(sample_site::kLongBookId);
    if (!WaitFor([&] { return ListLoaded(*w); })) return nullptr;
    QWebEngineView* view = FormOf(*w).ChapterView;
    LoadWatch loaded(view);
    QListWidget* list = FormOf(*w).ChapterListBox;
    list->setCurrentRow(row < 0 ? list->count() - 1 : row);
    w->OpenSelectedChapter();
    if (!WaitFor([&] {
          return loaded.Finished() > 0 && view->url().isLocalFile() &&
                 w->Progress().ShownLength() > 0;
        }))
      return nullptr;
    return w;
  }

  static bool Started(ReaderWindow& w) {
    w.ToggleAutoScroll();
    return WaitFor([&] { return w.Scroller().Running(); });
  }

 private slots:
  void init() {
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store);
    ms_ = std::make_shared<std::atomic<std::int64_t>>(5'000'000);
    seconds_ = std::make_shared<std::atomic<std::int64_t>>(1'700'000'000);
    AutoScroller::SetClock([ms = ms_] { return ms->load(); });
    ReadingTimeRecorder::SetClock([s = seconds_] { return s->load(); });
  }
  void cleanup() {
    CloseTopLevels();
    AutoScroller::SetClock({});
    ReadingTimeRecorder::SetClock({});
    fixture_.reset();
  }

  void scrollsAtThePaceHoldsForInputAndGoesOnIntoTheNextChapter() {
    QVERIFY(KeepAutoScrollPace(*ProgramLibrary(), 600));
    QPointer<ReaderWindow> w = ReadAt(1);
    QVERIFY(w);
    QWebEngineView* view = FormOf(*w).ChapterView;
    AutoScroller& scroller = w->Scroller();
    const double length = static_cast<double>(w->Progress().ShownLength());
    QVERIFY(Started(*w));
    QCOMPARE(scroller.Pace(), 600);
    QVERIFY(scroller.Note().isVisible());
    QVERIFY(scroller.Note().text().contains("600"));

    // Ten seconds at 600 characters a minute: 100 characters, by the same
    // measure the reading progress keeps (the fraction of the page's range).
    QVERIFY(Pass(scroller, 10'000));
    const PageMeasure after = Measure(view);
    QVERIFY2(after.range > 0, "the chapter is longer than one screen");
    const double chars = after.top / after.range * length;
    QVERIFY2(std::abs(chars - 100) <= 10, qPrintable(QString::number(chars)));

    // A key holds the page for a while; then it moves on.
    QTest::keyClick(view->focusProxy() ? view->focusProxy() : view, Qt::Key_Shift);
    QCOMPARE(scroller.State(), AutoScroll::State::kWaitingForInput);
    QVERIFY(Pass(scroller, AutoScroll::kInputPauseMs - 500));
    QCOMPARE(Measure(view).top, after.top);
    QVERIFY(Pass(scroller, 3000));
    QVERIFY(Measure(view).top > after.top);

    // At the end of the page the last screen is read, then the next chapter
    // opens by itself and moves once it has stood at its top a moment.
    const int before = w->Book().current;
    LoadWatch loaded(view);
    RunScript(view, "window.scrollTo(0, document.documentElement.scrollHeight); 1");
    QVERIFY(Pass(scroller, 1000));
    QCOMPARE(scroller.State(), AutoScroll::State::kAtEnd);
    // Half a second at a time until the next chapter is asked for: no
    // later than the longest time a last screen is given.
    for (std::int64_t waited = 0; scroller.State() == AutoScroll::State::kAtEnd; waited += 500) {
      QVERIFY(waited <= AutoScroll::kLongestEndHoldMs);
      QVERIFY(Pass(scroller, 500));
    }
    QVERIFY(WaitFor([&] { return w->Book().current == before + 1 && loaded.Finished() > 0; }));
    QVERIFY(WaitFor([&] { return scroller.State() == AutoScroll::State::kRunning; }));
    QCOMPARE(Measure(view).top, 0.0);
    QVERIFY(Pass(scroller, AutoScroll::kChapterStartHoldMs + 3000));
    QVERIFY(Measure(view).top > 0);
    QVERIFY(scroller.Running());

    // Back to the book's information: it stops.
    w->ShowInfoView();
    QVERIFY(!scroller.Running());
    QCOMPARE(scroller.State(), AutoScroll::State::kOff);
  }

  void theBossKeyPausesItAndItsTimeIsRecordedAsAutoScroll() {
    QPointer<ReaderWindow> w = ReadAt(1);
    QVERIFY(w);
    AutoScroller& scroller = w->Scroller();
    QVERIFY(Started(*w));
    // The pace: the default while nothing was chosen or measured; then the
    // faster key (a key the page gives up) steps it and it is kept.
    QCOMPARE(scroller.Pace(), AutoScroll::kDefaultPace);
    QWebEngineView* view = FormOf(*w).ChapterView;
    QTest::keyClick(view->focusProxy() ? view->focusProxy() : view, Qt::Key_BracketRight);
    QCOMPARE(scroller.Pace(), 345);
    QCOMPARE(scroller.State(), AutoScroll::State::kRunning);
    QVERIFY(WaitFor([] { return StartingAutoScrollPace(*ProgramLibrary()) == 345; }));

    *seconds_ += 40;
    w->hide();  // as the boss key hides it
    QCOMPARE(scroller.State(), AutoScroll::State::kPaused);
    QVERIFY(scroller.Note().text().contains(U("暂停")));
    QVERIFY(WaitFor([] {
      const std::vector<RecordedStretch> stored = LoadReadingStretches(*ProgramLibrary());
      return !stored.empty() && stored.back().stretch.kind == ReadingKind::kAutoScroll;
    }));
    const ReadingStretch stretch = LoadReadingStretches(*ProgramLibrary()).back().stretch;
    QCOMPARE(stretch.endedAt - stretch.startedAt, std::int64_t{40});

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(Pass(scroller, 5000));
    QCOMPARE(scroller.State(), AutoScroll::State::kPaused);
    QVERIFY(scroller.Note().isVisible());
    // The menu shows it off; F9 starts it again.
    QVERIFY(!w->AutoScrolling());
    QVERIFY(Started(*w));
  }

  void atTheLastChapterItStopsAndSaysSo() {
    QPointer<ReaderWindow> w = ReadAt(-1);
    QVERIFY(w);
    AutoScroller& scroller = w->Scroller();
    QVERIFY(Started(*w));
    QWebEngineView* view = FormOf(*w).ChapterView;
    RunScript(view, "window.scrollTo(0, document.documentElement.scrollHeight); 1");
    QVERIFY(Pass(scroller, AutoScroll::kLongestEndHoldMs + 1000));
    QVERIFY(WaitFor([&] { return scroller.State() == AutoScroll::State::kOff; }));
    QVERIFY(scroller.Note().text().contains(U("最后一章")));
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TestAutoScroll test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_auto_scroll.moc"
