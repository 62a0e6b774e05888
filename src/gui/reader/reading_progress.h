#pragma once

// Where the reader is in its book, kept in the library: the chapter opened
// last, its place in the chapter list and how far into its text the reader
// has scrolled; and going back there ("继续阅读", Ctrl+R).
//
// The reading core decides where a resume lands and what to record when;
// the recorder feeds it what the controller and the page say, runs the
// writes on jobs and the timer between two writes while the reader scrolls.
// Each reader has its own recorder: two readers never write each other's
// progress. It also feeds the reader's stretches of reading
// (reading_time.h) with the chapters shown and the places scrolled to.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

#include "library/reading_progress.h"
#include "reader/resume.h"
#include "shelf/shelf_books.h"

class QWebEngineView;
class ReaderController;
class ReadingTimeRecorder;

class ReadingProgressRecorder final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReadingProgressRecorder)

 public:
  // Ms between two writes of the position while the reader scrolls.
  static constexpr int kSaveDelayMs = 3000;

  // For the book of `controller`, whose chapters `view` shows. Looks the
  // book's progress up on a job.
  ReadingProgressRecorder(ReaderController& controller, QWebEngineView& view, QObject* parent);
  ~ReadingProgressRecorder() override;

  // How far down its page the chapter shown now is read, as last learnt
  // from the page (0 before any chapter).
  double Fraction() const;
  // The length in characters of the chapter shown now (0 before any).
  qint64 ShownLength() const { return readyLength_; }
  // The reader's stretches of reading.
  ReadingTimeRecorder& Time() const { return *time_; }
  // Whether the book has stored progress to go back to.
  bool HasProgress() const { return stored_.has_value(); }

  // Opens the chapter of the stored progress and scrolls to the stored place
  // once it has loaded. Before the progress or the chapter is known, it
  // happens as soon as they are.
  void ResumeReading();

  // Writes the reader's place now, on a job.
  void SaveSoon();

  // Listening: while it is on, the place is the sentence being read, given
  // as a character offset into the chapter shown, and the page's scrolling
  // (which follows the voice) is not taken for the reader's own.
  void SetListening(bool on);
  void ListenedAt(qint64 offset);
  // "加入书架": puts the book on the shelf, on a job.
  void AddBookToShelf();

  // Writes the place of every open reader before returning: the program is
  // about to end and no job would live to do it.
  static void SaveAllNow();

 signals:
  // The book's progress was found: the chapter it names.
  void progressFound(const QString& chapterTitle);
  // A resume asks for chapter `index` of the book to be opened.
  void openChapter(int index);
  // A chapter's page has loaded and is shown (at its stored place when a
  // resume opened it).
  void chapterPageShown();

 private:
  struct Pending;

  void ShowProgress(const std::optional<ReadingProgress>& progress);
  // Another computer read the book further (or elsewhere): asks whether to
  // go there; yes takes that place and goes to it, no declines it.
  void OfferOtherPlace(const GbkText& chapterTitle);
  void ChapterReady(int index, const QString& pagePath, qint64 textLength);
  void PageLoaded(bool ok);
  void ScrollChanged();
  BookRecord CurrentBook() const;
  // Hands the reader's current place to the writer; false when no chapter
  // has been shown in this reader.
  bool StagePlace();
  void Follow(ProgressRecording::Action action);

  ReaderController& controller_;
  QWebEngineView& view_;
  std::shared_ptr<Pending> pending_;
  ReadingTimeRecorder* time_;  // the stretches of reading (a child)
  QTimer saveTimer_;
  ProgressRecording recording_;

  std::optional<ReadingProgress> stored_;  // as found when the reader opened
  bool resumeWanted_ = false;
  bool listComplete_ = false;

  // The page the controller handed to the view last, and its chapter.
  QString readyPage_;
  int readyIndex_ = -1;
  qint64 readyLength_ = 0;
  int pageGeneration_ = 0;  // counts chapter pages; a late answer of an old page is dropped
  // Where to land when the chapter a resume opened has loaded.
  std::optional<ResumeDecision> restore_;
  bool queryRunning_ = false;
  bool queryAgain_ = false;
  bool listening_ = false;
};

// Makes the program's end (the close of `mainWindow`, which ends the
// process at once) write every reader's place first.
void SaveReadingProgressAtQuit(QWidget* mainWindow);
