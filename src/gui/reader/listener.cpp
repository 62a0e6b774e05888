/*
 * Reads the reader's shown chapter aloud and keeps a bar of controls over the reading view. Toggle
 * fetches the chapter's kept text and, when needed, opens the speech service on a job; the reply
 * on the window thread goes to Begin, which starts the listening_ state. Every action changes
 * listening_ and then calls Carry, which carries out the orders listening_ hands back (cancel,
 * speak, step the reader, ask for the next chapter) and updates the bar. The drain_ timer feeds
 * the service's mark events back into listening_, and ShowSentence marks the current sentence in
 * the page. generation_ is raised by Toggle and Stop, so job replies that arrive after either are
 * dropped.
 */
#include "gui/reader/listener.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>

#include "base/charset.h"
#include "base/job.h"
#include "gui/kit/window_calls.h"
#include "gui/reader/reader_controller.h"
#include "gui/reader/reading_progress.h"
#include "gui/reader/reading_time.h"
#include "library/library_store.h"
#include "listen/listening_choices.h"
#include "reader/offline_chapters.h"
#include "scrape/chapter_plain_text.h"

namespace {

// The plain text of chapter `index` of `book` as the library keeps it (the
// reader keeps every chapter it shows or reads ahead); none when it is not
// kept.

// The speech rates offered, on the service's scale.
struct RateChoice {
  const char* caption;
  int rate;
};
constexpr RateChoice kRates[] = {{"很慢", -60}, {"慢", -30},  {"正常", 0},
                                 {"快", 30},    {"很快", 60}, {"最快", 90}};

// The sleep timer's choices.
struct SleepChoice {
  const char* caption;
  Listening::Sleep rule;
  int amount;
};
// ApplySleepChoice indexes this table by the box's row, so the rows are added in this same order
// and the two must stay in step.
constexpr SleepChoice kSleeps[] = {
    {"不定时", Listening::Sleep::kNone, 0},
    {"15 分钟后停止", Listening::Sleep::kAfterMinutes, 15},
    {"30 分钟后停止", Listening::Sleep::kAfterMinutes, 30},
    {"60 分钟后停止", Listening::Sleep::kAfterMinutes, 60},
    {"本章结束时停止", Listening::Sleep::kEndOfChapter, 0},
    {"2 章后停止", Listening::Sleep::kAfterChapters, 2},
    {"5 章后停止", Listening::Sleep::kAfterChapters, 5},
};

// Marks a sentence of the page: the text `sentence` nearest the place
// `fraction` of the way through the page's text is covered by an overlay of
// boxes (one per line it covers), and the page scrolls to show it when it is
// out of view. An empty sentence takes the mark away. The page's own
// elements stay as they are.
QString MarkSentenceScript(const QString& sentence, double fraction) {
  // The JSON array, stripped of its brackets below, gives an escaped JavaScript argument list; for
  // example ["abc",0.5] becomes ("abc",0.5);.
  const QString arguments = QString::fromUtf8(
      QJsonDocument(QJsonArray{sentence, fraction}).toJson(QJsonDocument::Compact));
  // The script removes any earlier overlay and joins the body's text nodes, recording where each
  // starts. It picks the occurrence of the sentence nearest hint times the text's length, maps
  // both ends back to nodes, and draws one box per client rect of that range. When the range is
  // off screen it scrolls so the sentence starts a third of the way down. It returns false when
  // there is no sentence, no body or no match.
  return QStringLiteral(
             "(function(t,hint){"
             "var box=document.getElementById('tavelin-listening');if(box)box.remove();"
             "if(!t||!document.body)return false;"
             "var "
             "w=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT),nodes=[],text='',n;"
             "while((n=w.nextNode())){nodes.push([n,text.length]);text+=n.data;}"
             "var target=hint*text.length,best=-1,at=text.indexOf(t);"
             "while(at>=0){if(best<0||Math.abs(at-target)<Math.abs(best-target))best=at;"
             "at=text.indexOf(t,at+1);}"
             "if(best<0)return false;"
             "function point(o){for(var i=nodes.length-1;i>=0;--i)"
             "if(nodes[i][1]<=o)return[nodes[i][0],o-nodes[i][1]];}"
             "var r=document.createRange(),a=point(best),b=point(best+t.length);"
             "r.setStart(a[0],a[1]);r.setEnd(b[0],Math.min(b[1],b[0].data.length));"
             "box=document.createElement('div');box.id='tavelin-listening';"
             "box.style.cssText='position:absolute;left:0;top:0;pointer-events:none;z-index:9';"
             "var rs=r.getClientRects(),top=1e9,bottom=-1e9;"
             "for(var k=0;k<rs.length;++k){var q=rs[k],d=document.createElement('div');"
             "d.style.cssText='position:absolute;background:rgba(240,180,0,.32);border-radius:2px;"
             "left:'+(q.left+scrollX)+'px;top:'+(q.top+scrollY)+'px;width:'+q.width+'px;"
             "height:'+q.height+'px';box.appendChild(d);"
             "top=Math.min(top,q.top);bottom=Math.max(bottom,q.bottom);}"
             "document.body.appendChild(box);"
             "if(top<0||bottom>innerHeight)scrollTo(scrollX,scrollY+top-innerHeight/3);"
             "return true;})") +
         arguments.mid(1, arguments.size() - 2).prepend('(').append(");");
}

}  // namespace

// Parented to the window, so the Listener lives as long as the window does.
Listener::Listener(ReaderController& controller, QWebEngineView& view, QWidget& readingView,
                   QWidget& window, ReadingProgressRecorder& progress)
    : QObject(&window),
      controller_(controller),
      view_(view),
      readingView_(readingView),
      window_(&window),
      progress_(progress) {
  BuildBar();
  drain_.setInterval(kDrainMs);
  connect(&drain_, &QTimer::timeout, this, &Listener::Drain);
  aliveCheck_.setInterval(kAliveCheckMs);
  connect(&aliveCheck_, &QTimer::timeout, this, &Listener::CheckAlive);
  // A chapter read ahead and a chapter shown both reach ChapterAvailable, which either hands the
  // next chapter to listening_ or follows the reader to another chapter.
  connect(&controller_, &ReaderController::chapterPreparedAhead, this, &Listener::ChapterAvailable);
  connect(&controller_, &ReaderController::chapterReady, this,
          [this](int index, const QString&, qint64) { ChapterAvailable(index); });
  // A page load wipes the overlay, so the sentence is marked again once the new page is ready.
  connect(&view_, &QWebEngineView::loadFinished, this, [this] {
    if (On()) ShowSentence();
  });
  // Watching the window lets eventFilter pause the speech when the window hides.
  window.installEventFilter(this);

  // The kept rate and voice.
  StartJob([listener = QPointer<Listener>(this)] {
    ListeningChoices choices;
    if (const std::shared_ptr<LibraryStore> library = ProgramLibrary())
      choices = KeptListeningChoices(*library);
    PostToWindowThread(listener, [choices](Listener& l) {
      l.voice_ = choices.voice;
      l.SetRate(choices.rate, /*keep=*/false);
    });
  });
}

Listener::~Listener() {
  // The window's views may be gone already: only the service is silenced
  // (Stop ran at the window's close).
  if (engine_ && listening_.On()) engine_->Cancel();
}

void Listener::BuildBar() {
  // The bar is a child of the reading view, laid over the web view's bottom edge; eventFilter
  // places it on each resize.
  bar_ = new QFrame(&readingView_);
  bar_->setObjectName("ListeningBar");
  bar_->setFrameShape(QFrame::StyledPanel);
  bar_->setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(bar_);
  layout->setContentsMargins(6, 2, 6, 2);
  const auto button = [&](const char* name, const QString& text, const QString& tip,
                          void (Listener::*run)()) {
    auto* b = new QToolButton(bar_);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    connect(b, &QToolButton::clicked, this, run);
    layout->addWidget(b);
    return b;
  };
  button("ListenPreviousButton", "⏮", "上一句", &Listener::PreviousSentence);
  playPause_ = button("ListenPlayPauseButton", "⏸", "暂停 / 继续", &Listener::PlayPause);
  button("ListenNextButton", "⏭", "下一句", &Listener::NextSentence);
  button("ListenStopButton", "⏹", "停止朗读", &Listener::Stop);
  rateBox_ = new QComboBox(bar_);
  rateBox_->setObjectName("ListenRateBox");
  rateBox_->setToolTip("语速");
  for (const RateChoice& r : kRates) rateBox_->addItem(r.caption, r.rate);
  // activated fires only on a user's choice, so only those choices are kept in the library.
  connect(rateBox_, &QComboBox::activated, this,
          [this](int row) { SetRate(rateBox_->itemData(row).toInt(), /*keep=*/true); });
  layout->addWidget(rateBox_);
  voiceBox_ = new QComboBox(bar_);
  voiceBox_->setObjectName("ListenVoiceBox");
  voiceBox_->setToolTip("声音");
  voiceBox_->setMinimumContentsLength(12);
  voiceBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  connect(voiceBox_, &QComboBox::activated, this,
          [this](int row) { ChooseVoice(voiceBox_->itemData(row).toString()); });
  layout->addWidget(voiceBox_);
  sleepBox_ = new QComboBox(bar_);
  sleepBox_->setObjectName("ListenSleepBox");
  sleepBox_->setToolTip("定时停止");
  for (const SleepChoice& s : kSleeps) sleepBox_->addItem(s.caption);
  connect(sleepBox_, &QComboBox::activated, this, &Listener::ApplySleepChoice);
  layout->addWidget(sleepBox_);
  note_ = new QLabel(bar_);
  note_->setObjectName("ListenNote");
  layout->addWidget(note_, 1);
  // Hidden until Begin or Fail shows it.
  bar_->hide();
  readingView_.installEventFilter(this);
}

std::int64_t Listener::Now() const {
  using namespace std::chrono;
  // A steady clock, so wall-clock changes do not disturb listening_'s sleep timing.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Listener::FillVoices() {
  // The list is asked for once; an empty answer clears the flag so that a later Begin asks again.
  if (voicesAsked_) return;
  voicesAsked_ = true;
  // The voice list takes seconds (espeak-ng lists every variant): it is read
  // on a job, over a connection of its own.
  StartJob([listener = QPointer<Listener>(this)] {
    std::string error;
    std::vector<SpeechVoice> voices;
    if (std::unique_ptr<SpeechEngine> engine = SpeechEngine::Open({}, &error))
      voices = engine->Voices();
    PostToWindowThread(listener, [voices](Listener& l) {
      l.voiceBox_->clear();
      if (voices.empty()) {
        l.voicesAsked_ = false;
        if (l.On()) l.Fail(kNoVoiceMessage);
        return;
      }
      const std::string fallback = DefaultVoice(voices);
      for (const SpeechVoice& v : voices) {
        // The voices themselves; espeak-ng's variants would make the list
        // thousands long.
        if (!v.variant.empty() && v.variant != "none" && v.name != l.voice_) continue;
        l.voiceBox_->addItem(QString::fromStdString(v.name + " (" + v.language + ")"),
                             QString::fromStdString(v.name));
      }
      const std::string chosen = l.voice_.empty() ? fallback : l.voice_;
      // When the chosen voice is not in the box, findData's -1 becomes row 0.
      l.voiceBox_->setCurrentIndex(
          std::max(0, l.voiceBox_->findData(QString::fromStdString(chosen))));
      // With no kept voice, the engine is given the same fallback the box shows.
      if (l.voice_.empty() && l.engine_) l.engine_->SetVoice(fallback);
    });
  });
}

void Listener::Toggle() {
  // A second Toggle while starting also stops, and Stop's generation bump drops the pending start.
  if (On() || starting_) return Stop();
  const int chapter = controller_.ShownChapter();
  const ReaderBook& book = controller_.Book();
  if (chapter < 0 || chapter >= static_cast<int>(book.chapters.size())) {
    Fail("这一章还没有打开，无法朗读。");
    return;
  }
  // The chapter's text comes from the library and the service may have to
  // be started: both on a job, so that the window never waits for either.
  starting_ = true;
  const int generation = ++generation_;
  // A live engine is reused. The job then opens none, and Begin keeps the current one when it
  // receives null.
  const bool connected = engine_ && engine_->Alive();
  StartJob([listener = QPointer<Listener>(this), generation, chapter, connected,
            key = LibraryKeyOf(book), id = std::to_string(book.chapters[chapter].number)] {
    std::optional<GbkText> text;
    if (const std::optional<KeptChapter> kept = FindReadChapter(key, id))
      text = ChapterBodyText(kept->text);
    std::shared_ptr<SpeechEngine> engine;
    std::string error;
    // The user's own service (SPEECHD_ADDRESS when set), started when it is
    // not running; every wait bounded.
    if (text && !connected) engine = SpeechEngine::Open({}, &error);
    PostToWindowThread(listener, [=](Listener& l) {
      if (generation != l.generation_) return;
      l.starting_ = false;
      if (!text) return l.Fail("这一章还没有打开，无法朗读。");
      if (!connected && !engine) return l.Fail(QString::fromStdString(error));
      l.Begin(chapter, *text, engine);
    });
  });
}

void Listener::Begin(int chapter, const GbkText& text, std::shared_ptr<SpeechEngine> engine) {
  if (engine) {
    engine_ = std::move(engine);
    engine_->SetRate(rate_);
    if (!voice_.empty()) engine_->SetVoice(voice_);
    FillVoices();
  }
  message_.clear();
  wantedChapter_ = -1;
  // The start place is the reading progress scaled to the shown length; for example 0.25 of a
  // length of 8000 gives 2000.
  const std::int64_t place = static_cast<std::int64_t>(
      progress_.Fraction() * static_cast<double>(progress_.ShownLength()));
  listening_.Start(Now(), chapter, text, place);
  // The sleep choice is set again with the current time, because listening_ was just restarted.
  ApplySleepChoice(sleepBox_->currentIndex());
  Carry();
  drain_.start();
  aliveCheck_.start();
  bar_->show();
  bar_->raise();
  readingView_.updateGeometry();
  // A resize event is sent through the filter so the bar is placed at once, without waiting for a
  // real resize.
  QEvent resize(QEvent::Resize);
  eventFilter(&readingView_, &resize);
  ShowSentence();
}

void Listener::WithChapterText(
    int index, std::function<void(Listener&, const std::optional<GbkText>&)> then) {
  const ReaderBook& book = controller_.Book();
  if (index < 0 || index >= static_cast<int>(book.chapters.size())) return;
  // The generation is taken at the call, so the answer is dropped if Stop or Toggle ran in the
  // meantime or listening has ended.
  StartJob([listener = QPointer<Listener>(this), generation = generation_, then = std::move(then),
            key = LibraryKeyOf(book), id = std::to_string(book.chapters[index].number)] {
    std::optional<GbkText> text;
    if (const std::optional<KeptChapter> kept = FindReadChapter(key, id))
      text = ChapterBodyText(kept->text);
    PostToWindowThread(listener, [then, text, generation](Listener& l) {
      if (generation == l.generation_ && l.On()) then(l, text);
    });
  });
}

void Listener::Stop() {
  // The state before the stop, compared in Follow to end the listening time.
  const bool was = speaking_;
  starting_ = false;
  ++generation_;
  if (listening_.On()) listening_.Stop();
  Carry();
  drain_.stop();
  aliveCheck_.stop();
  bar_->hide();
  // An empty sentence only removes the overlay.
  view_.page()->runJavaScript(MarkSentenceScript({}, 0));
  Follow(was);
}

void Listener::PlayPause() {
  if (listening_.CurrentState() == Listening::State::kPaused) {
    listening_.Resume(Now());
  } else {
    listening_.Pause();
  }
  Carry();
}

void Listener::PreviousSentence() {
  listening_.PreviousSentence();
  Carry();
  ShowSentence();
}

void Listener::NextSentence() {
  listening_.NextSentence();
  Carry();
  ShowSentence();
}

// Everything that changes listening_ calls Carry next. TakeOrders hands over pending orders, so
// each order is carried out once.
void Listener::Carry() {
  const bool was = speaking_;
  Listening::Orders orders = listening_.TakeOrders();
  if (engine_) {
    if (orders.cancel) engine_->Cancel();
    for (const std::string& document : orders.speak) {
      std::string error;
      // A Speak that returns 0 fails the session, and the documents after it are not sent.
      if (engine_->Speak(document, &error) == 0) {
        Fail(QString::fromStdString(error));
        return;
      }
    }
  }
  if (orders.chapterEntered) {
    // The voice went on into the next chapter: the reader shows it.
    if (controller_.ShownChapter() != listening_.Chapter()) controller_.StepChapter(+1);
  }
  if (orders.askNextChapter) {
    wantedChapter_ = static_cast<int>(listening_.Chapter()) + 1;
    GiveNextChapter();
  }
  // The chapter was asked for but is not read ahead. The reader loads it, and its chapterReady
  // then reaches ChapterAvailable and GiveNextChapter.
  if (listening_.CurrentState() == Listening::State::kWaitingForChapter && wantedChapter_ >= 0 &&
      controller_.ShownChapter() != wantedChapter_ && !controller_.ChapterLoading()) {
    // Not read ahead: load it the ordinary way.
    controller_.StepChapter(+1);
  }
  playPause_->setText(listening_.CurrentState() == Listening::State::kPaused ? "▶" : "⏸");
  if (!listening_.On()) {
    drain_.stop();
    aliveCheck_.stop();
    switch (listening_.WhyOff()) {
      case Listening::Ending::kSleep:
        note_->setText("定时停止。");
        break;
      case Listening::Ending::kEndOfBook:
        note_->setText("全书读完了。");
        break;
      default:
        break;
    }
    // After a sleep stop or the book's end, the bar stays up to show its note; any other ending
    // hides it.
    if (listening_.WhyOff() != Listening::Ending::kSleep &&
        listening_.WhyOff() != Listening::Ending::kEndOfBook)
      bar_->hide();
  }
  Follow(was);
}

void Listener::GiveNextChapter() {
  if (wantedChapter_ < 0) return;
  // Past the last chapter, listening_ is told that nothing follows, and Carry then handles the end
  // of the book.
  if (wantedChapter_ >= static_cast<int>(controller_.Book().chapters.size())) {
    wantedChapter_ = -1;
    listening_.NoNextChapter();
    Carry();
    return;
  }
  const int wanted = wantedChapter_;
  WithChapterText(wanted, [wanted](Listener& l, const std::optional<GbkText>& text) {
    // Not kept yet: it is given when the reader has it (ChapterAvailable).
    if (!text || l.wantedChapter_ != wanted) return;
    l.wantedChapter_ = -1;
    l.listening_.NextChapter(wanted, *text);
    l.Carry();
  });
}

void Listener::ChapterAvailable(int index) {
  if (!On()) return;
  // The chapter listening waits for has arrived. Any other chapter the reader now shows starts
  // listening over from its beginning.
  if (index == wantedChapter_) {
    GiveNextChapter();
  } else if (index != listening_.Chapter() && index != wantedChapter_ &&
             index == controller_.ShownChapter()) {
    // The reader went to another chapter: listening follows from its start.
    WithChapterText(index, [index](Listener& l, const std::optional<GbkText>& text) {
      // Dropped if the reader moved on again before the text arrived.
      if (!text || l.controller_.ShownChapter() != index) return;
      l.wantedChapter_ = -1;
      l.listening_.Start(l.Now(), index, *text, 0);
      l.Carry();
    });
  }
}

void Listener::Drain() {
  if (!engine_) return;
  bool moved = false;
  // Carry runs after each mark, so orders caused by one mark are carried out before the next is
  // taken. A lost service ends the drain at once.
  for (const SpeechEvent& event : engine_->TakeEvents()) {
    if (event.kind == SpeechEvent::Kind::kLost) {
      Fail(kSpeechServiceLostMessage);
      return;
    }
    if (event.kind != SpeechEvent::Kind::kMark) continue;
    listening_.MarkReached(Now(), event.mark);
    moved = true;
    Carry();
  }
  if (moved) ShowSentence();
}

void Listener::CheckAlive() {
  if (engine_ && !engine_->Alive()) Fail(kSpeechServiceLostMessage);
}

void Listener::Fail(const QString& message) {
  const bool was = speaking_;
  message_ = message;
  if (listening_.On()) listening_.Failed(message.toStdString());
  // Pending orders are thrown away, so nothing more is spoken after a failure.
  listening_.TakeOrders();
  drain_.stop();
  aliveCheck_.stop();
  note_->setText(message);
  bar_->show();
  bar_->raise();
  Follow(was);
  emit failed(message);
}

void Listener::Follow(bool wasSpeaking) {
  progress_.SetListening(listening_.On());
  // Waiting for the next chapter still counts as speaking, so the listening time keeps running
  // across a chapter change.
  speaking_ = listening_.CurrentState() == Listening::State::kSpeaking ||
              listening_.CurrentState() == Listening::State::kWaitingForChapter;
  if (speaking_ == wasSpeaking) return;
  if (speaking_) {
    progress_.Time().ListeningStarted();
  } else {
    progress_.Time().ListeningStopped();
  }
}

void Listener::ShowSentence() {
  const std::optional<Sentence> sentence = listening_.CurrentSentence();
  // The mark is drawn only on the chapter being listened to; another chapter on screen gets none.
  if (!sentence || controller_.ShownChapter() != listening_.Chapter()) return;
  progress_.ListenedAt(sentence->start);
  // The length is at least 1, so an empty chapter does not divide by zero.
  const double length = static_cast<double>(std::max<qint64>(progress_.ShownLength(), 1));
  view_.page()->runJavaScript(MarkSentenceScript(QString::fromStdString(GbkToUtf8(sentence->text)),
                                                 static_cast<double>(sentence->start) / length));
  emit sentenceChanged();
}

void Listener::SetRate(int rate, bool keep) {
  rate_ = std::clamp(rate, SpeechEngine::kSlowestRate, SpeechEngine::kFastestRate);
  // The box shows the offered rate nearest the clamped value; for example 40 is 10 from 30 and 20
  // from 60, so the 30 row is chosen.
  int nearest = 0;
  for (int i = 0; i < rateBox_->count(); ++i) {
    if (std::abs(rateBox_->itemData(i).toInt() - rate_) <
        std::abs(rateBox_->itemData(nearest).toInt() - rate_))
      nearest = i;
  }
  rateBox_->setCurrentIndex(nearest);
  if (engine_) engine_->SetRate(rate_);
  // The sentence being read is said again at the new rate.
  if (listening_.CurrentState() == Listening::State::kSpeaking) {
    listening_.Pause();
    listening_.Resume(Now());
    Carry();
  }
  if (!keep) return;
  StartJob([rate = rate_] {
    if (const std::shared_ptr<LibraryStore> library = ProgramLibrary())
      KeepListeningRate(*library, rate);
  });
}

void Listener::ChooseVoice(const QString& name) {
  voice_ = name.toStdString();
  if (engine_) engine_->SetVoice(voice_);
  StartJob([voice = voice_] {
    if (const std::shared_ptr<LibraryStore> library = ProgramLibrary())
      KeepListeningVoice(*library, voice);
  });
}

void Listener::ApplySleepChoice(int row) {
  // A row out of range, such as -1 from an empty box, is ignored.
  if (row < 0 || row >= static_cast<int>(std::size(kSleeps))) return;
  listening_.SetSleep(Now(), kSleeps[row].rule, kSleeps[row].amount);
}

bool Listener::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_.data()) {
    // Hidden (the boss key too): paused; shown again it stays paused.
    if (event->type() == QEvent::Hide && listening_.CurrentState() == Listening::State::kSpeaking) {
      listening_.Pause();
      Carry();
    }
  } else if (watched == &readingView_ && event->type() == QEvent::Resize) {
    const QRect area = view_.geometry();
    bar_->adjustSize();
    // QRect's bottom is inclusive, hence the +1; the bar spans the web view's full width at its
    // bottom edge.
    bar_->setGeometry(area.left(), area.bottom() - bar_->sizeHint().height() + 1, area.width(),
                      bar_->sizeHint().height());
  }
  // Events always pass on, so the window and the reading view handle them as usual.
  return false;
}
