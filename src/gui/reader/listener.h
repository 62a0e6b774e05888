#pragma once

// "朗读": the chapter read aloud through the speech service. The listening
// core (listen/listening.h) decides what is said and which sentence is being
// read; this connects it to the service (listen/speech_engine.h), takes the
// service's reports on the window thread, marks the sentence being read in
// the page (an overlay drawn by our page script; the page file is never
// changed) and keeps it in view, and takes the next chapter from the reader
// (read ahead, else loaded) before the voice reaches the end of this one. A
// small bar under the page holds its controls. Listening pauses when the
// window is hidden (the boss key) and stops when the reader closes; its time
// is recorded as listening; the rate and the voice are kept in the library.

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "listen/listening.h"
#include "listen/speech_engine.h"

class QComboBox;
class QLabel;
class QToolButton;
class QWebEngineView;
class ReaderController;
class ReadingProgressRecorder;

class Listener final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(Listener)

 public:
  // How often the service's reports are taken, and how often a service that
  // says nothing is asked whether it is still there.
  static constexpr int kDrainMs = 30;
  static constexpr int kAliveCheckMs = 1500;

  Listener(ReaderController& controller, QWebEngineView& view, QWidget& readingView,
           QWidget& window, ReadingProgressRecorder& progress);
  ~Listener() override;

  // F8: starts at the place read in the chapter shown, or stops.
  void Toggle();
  void Stop();
  void PlayPause();
  void PreviousSentence();
  void NextSentence();
  bool On() const { return listening_.On(); }

  // Testing.
  const Listening& Logic() const { return listening_; }
  QWidget& Bar() const { return *bar_; }
  const QString& LastMessage() const { return message_; }
  int Rate() const { return rate_; }

 signals:
  // A plain message for the reader (the service is missing or gone).
  void failed(const QString& message);
  // The sentence being read changed (testing and the window's caption).
  void sentenceChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildBar();
  // Begins listening to chapter `chapter` (its plain text `text`) with
  // `engine` (null: the one already connected).
  void Begin(int chapter, const GbkText& text, std::shared_ptr<SpeechEngine> engine);
  // Reads chapter `index`'s kept text on a job and hands it (nothing when
  // the chapter is not kept) to `then` on the window thread, unless
  // listening was stopped or started again meanwhile.
  void WithChapterText(int index,
                       std::function<void(Listener&, const std::optional<GbkText>&)> then);
  void Carry();
  void Drain();
  void CheckAlive();
  void Fail(const QString& message);
  void Follow(bool wasSpeaking);
  void ShowSentence();
  void ChapterAvailable(int index);
  void GiveNextChapter();
  // The rate on the service (the bar's box follows), kept in the library
  // when the reader chose it.
  void SetRate(int rate, bool keep);
  void ChooseVoice(const QString& name);
  void FillVoices();
  void ApplySleepChoice(int row);
  std::int64_t Now() const;

  ReaderController& controller_;
  QWebEngineView& view_;
  QWidget& readingView_;
  QPointer<QWidget> window_;
  ReadingProgressRecorder& progress_;
  Listening listening_;
  std::shared_ptr<SpeechEngine> engine_;
  QTimer drain_;
  QTimer aliveCheck_;
  QFrame* bar_;
  QToolButton* playPause_;
  QComboBox* rateBox_;
  QComboBox* voiceBox_;
  QComboBox* sleepBox_;
  QLabel* note_;
  QString message_;
  int rate_ = 0;
  std::string voice_;
  int wantedChapter_ = -1;  // the next chapter asked for and not given yet
  bool speaking_ = false;   // what the reading statistics were told last
  bool voicesAsked_ = false;
  bool starting_ = false;  // the chapter and the service are being fetched
  int generation_ = 0;     // counts starts and stops: a late answer of an old one is dropped
};
