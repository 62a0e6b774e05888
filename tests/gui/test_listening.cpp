// Listening on a real reader and page with a real speech-dispatcher and
// espeak-ng (a private one whose sound goes nowhere, so the voice runs as
// fast as it is made): F8 starts it at the chapter shown, the sentence the
// service reports is marked in the page, the voice goes on into the next
// chapter, the boss key pauses it, the rate is kept, its time is recorded
// as listening and closing the reader stops it. Every wait is for a
// condition, with a generous bound.
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <QWebEngineView>

#include <atomic>
#include <cmath>

#include "form_seam.h"
#include "gui/reader/listener.h"
#include "gui/reader/reader_window.h"
#include "gui/reader/reading_progress.h"
#include "gui/reader/reading_time.h"
#include "library/library_store.h"
#include "listen/listening_choices.h"
#include "service/private_speech_service.h"
#include "site_facts.h"
#include "stats/reading_events.h"
#include "window_test_kit.h"

class TestListening : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;
  std::unique_ptr<PrivateSpeechService> service_;
  std::shared_ptr<std::atomic<std::int64_t>> seconds_;

  // A reader of the long book on chapter row `row`, its page loaded.
  QPointer<ReaderWindow> ReadAt(int row) {
    QPointer<ReaderWindow> w = OpenReader(sample_site::kLongBookId);
    if (!WaitFor([&] { return ListLoaded(*w); })) return nullptr;
    QWebEngineView* view = FormOf(*w).ChapterView;
    LoadWatch loaded(view);
    FormOf(*w).ChapterListBox->setCurrentRow(row);
    w->OpenSelectedChapter();
    if (!WaitFor([&] {
          return loaded.Finished() > 0 && view->url().isLocalFile() &&
                 w->Progress().ShownLength() > 0;
        }))
      return nullptr;
    return w;
  }

  static bool SentenceMarked(ReaderWindow& w) {
    return RunScript(FormOf(w).ChapterView,
                     "(function(){var b=document.getElementById('tavelin-listening');"
                     "return !!b && b.children.length > 0;})()")
        .toBool();
  }

 private slots:
  void init() {
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store);
    service_ = std::make_unique<PrivateSpeechService>();
    QVERIFY(service_->Start());
    qputenv("SPEECHD_ADDRESS", service_->Address().c_str());
    seconds_ = std::make_shared<std::atomic<std::int64_t>>(1'700'000'000);
    ReadingTimeRecorder::SetClock([s = seconds_] { return s->load(); });
  }
  void cleanup() {
    CloseTopLevels();
    ReadingTimeRecorder::SetClock({});
    service_.reset();
    fixture_.reset();
  }

  void readsTheChapterMarksTheSentenceAndGoesOnIntoTheNextChapter() {
    QPointer<ReaderWindow> w = ReadAt(1);
    QVERIFY(w);
    QCOMPARE(w->Controller().ShownChapter(), 1);
    w->ToggleListening();
    QVERIFY(WaitFor([&] { return w->Listening(); }));
    QVERIFY(w->Listener().Bar().isVisible());
    // The service reports the sentences as the voice reaches them.
    QVERIFY(WaitFor([&] { return w->Listener().Logic().SentenceIndex() >= 2; }, 60'000));
    QVERIFY(WaitFor([&] { return SentenceMarked(*w); }, 60'000));
    // On into the next chapter, which the reader shows.
    QVERIFY2(WaitFor([&] { return w->Listener().Logic().Chapter() == 2; }, 120'000),
             qPrintable(w->Listener().LastMessage()));
    QVERIFY(WaitFor([&] { return w->Controller().ShownChapter() == 2; }, 60'000));
    QVERIFY(w->Listening());

    // A few sentences in and two minutes on by the statistics' clock,
    // paused; the page shows the chapter being read.
    const Listening& logic = w->Listener().Logic();
    QVERIFY(WaitFor([&] { return logic.Chapter() > 2 || logic.SentenceIndex() >= 3; }, 120'000));
    *seconds_ += 120;
    w->Listener().PlayPause();
    QCOMPARE(logic.CurrentState(), Listening::State::kPaused);
    QVERIFY(WaitFor(
        [&] { return w->Controller().ShownChapter() == logic.Chapter() && SentenceMarked(*w); },
        60'000));
    QVERIFY(logic.Offset() > 10);

    // F8 again stops it; the mark goes.
    w->ToggleListening();
    QVERIFY(!w->Listening());
    QVERIFY(WaitFor([&] { return !SentenceMarked(*w); }));

    // The place read is the reading progress: the sentence the voice was at.
    const qint64 place =
        std::llround(w->Progress().Fraction() * static_cast<double>(w->Progress().ShownLength()));
    QVERIFY2(std::abs(place - w->Listener().Logic().Offset()) <= 1,
             qPrintable(QString("%1 %2").arg(place).arg(w->Listener().Logic().Offset())));

    // Its time is recorded as listening.
    w->close();
    QVERIFY(WaitFor([] {
      for (const RecordedStretch& r : LoadReadingStretches(*ProgramLibrary())) {
        if (r.stretch.kind == ReadingKind::kListening &&
            r.stretch.endedAt - r.stretch.startedAt >= 120)
          return true;
      }
      return false;
    }));
  }

  void theBossKeyPausesAndTheRateIsKept() {
    QPointer<ReaderWindow> w = ReadAt(3);
    QVERIFY(w);
    w->ToggleListening();
    QVERIFY(WaitFor([&] { return w->Listening(); }));
    auto* rate = w->Listener().Bar().findChild<QComboBox*>("ListenRateBox");
    QVERIFY(rate);
    const int fast = rate->findText("很快");
    QVERIFY(fast >= 0);
    rate->setCurrentIndex(fast);
    emit rate->activated(fast);
    QCOMPARE(w->Listener().Rate(), 60);
    QVERIFY(WaitFor([] { return KeptListeningChoices(*ProgramLibrary()).rate == 60; }));

    w->hide();
    QCOMPARE(w->Listener().Logic().CurrentState(), Listening::State::kPaused);
    w->show();
    QCOMPARE(w->Listener().Logic().CurrentState(), Listening::State::kPaused);
    w->Listener().PlayPause();
    QCOMPARE(w->Listener().Logic().CurrentState(), Listening::State::kSpeaking);

    // The voices come (espeak-ng lists thousands: it takes a while), the
    // Mandarin one chosen; another choice is kept.
    auto* voice = w->Listener().Bar().findChild<QComboBox*>("ListenVoiceBox");
    QVERIFY(voice);
    QVERIFY(WaitFor([&] { return voice->count() > 1; }, 120'000));
    QVERIFY2(voice->currentText().endsWith("(cmn)"), qPrintable(voice->currentText()));
    const int other = voice->currentIndex() == 0 ? 1 : 0;
    voice->setCurrentIndex(other);
    emit voice->activated(other);
    const std::string chosen = voice->itemData(other).toString().toStdString();
    QVERIFY(WaitFor([&] { return KeptListeningChoices(*ProgramLibrary()).voice == chosen; }));

    // Closing the reader stops it.
    QPointer<::Listener> listener = &w->Listener();
    w->close();
    QVERIFY(!listener || !listener->On());

    // The next reader starts at the kept rate.
    QPointer<ReaderWindow> next = ReadAt(1);
    QVERIFY(next);
    QVERIFY(WaitFor([&] { return next->Listener().Rate() == 60; }));
  }

  void aMissingServiceGivesAMessage() {
    QPointer<ReaderWindow> w = ReadAt(1);
    QVERIFY(w);
    service_->Kill();
    w->ToggleListening();
    QVERIFY(WaitFor([&] { return !w->Listening() && !w->Listener().LastMessage().isEmpty(); }));
    QVERIFY(w->Listener().LastMessage().contains("speech-dispatcher"));
    QVERIFY(w->Listener().Bar().isVisible());
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TestListening test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_listening.moc"
