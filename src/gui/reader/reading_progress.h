#pragma once

// Where the reader is in its book, kept in the library: the chapter opened
// last, its place in the chapter list and how far down its page the reader
// has scrolled, and the "继续阅读：<chapter>" button that goes back there.
//
// Each reader has its own recorder for its own book: two readers never write
// each other's progress. Writes go through jobs; the position is written at
// most every few seconds while the reader scrolls, at once when another
// chapter opens or the reader closes, and before the program ends.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

#include "base/gbk_text.h"
#include "library/reading_progress.h"
#include "shelf/shelf_books.h"

class QPushButton;
class QWebEngineView;
class ReaderWindow;

class ReadingProgressRecorder final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReadingProgressRecorder)

 public:
  // Ms between two writes of the position while the reader scrolls.
  static constexpr int kSaveDelayMs = 3000;

  // For `reader`'s book (the site read now and the reader's book id): adds
  // the resume button (hidden until the book's progress is found, looked up
  // on a job), Ctrl+R, and "加入书架" at the end of the reader menu.
  explicit ReadingProgressRecorder(ReaderWindow* reader);
  ~ReadingProgressRecorder() override;

  const BookKey& Key() const { return key_; }
  // How far down its page the chapter shown now is read, as last learnt
  // from the page (0 before any chapter).
  double Fraction() const { return place_.fraction; }
  QPushButton* ResumeButton() const { return resumeButton_; }

  // Opens the chapter of the stored progress through the reader's own
  // chapter opening, and scrolls to the stored place once it has loaded.
  // Before the progress or the chapter is known, it happens as soon as they
  // are.
  void ResumeReading();

  // The reader's chapter list has come whole (and was kept in the library).
  void ChapterListStored();

  // Writes the reader's place now, on a job.
  void SaveSoon();
  // "加入书架": puts the book on the shelf, on a job.
  void AddBookToShelf();

  // Writes the place of every open reader before returning: the program is
  // about to end and no job would live to do it.
  static void SaveAllNow();

 private:
  struct Pending;

  void ShowProgress(const std::optional<ReadingProgress>& progress);
  void ChapterPageLoaded(bool ok);
  void ScrollChanged();
  BookRecord CurrentBook() const;
  // Hands the reader's current place to the writer; false when no chapter
  // has been opened in this reader.
  bool StagePlace();

  ReaderWindow* reader_;
  QWebEngineView* view_;
  BookKey key_;
  std::shared_ptr<Pending> pending_;
  QPushButton* resumeButton_ = nullptr;
  QTimer saveTimer_;

  std::optional<ReadingProgress> stored_;  // as found when the reader opened
  bool resumeWanted_ = false;
  bool listComplete_ = false;

  // The chapter shown now.
  bool haveChapter_ = false;
  ReadingProgress place_;
  int pageGeneration_ = 0;  // counts chapter pages; a late answer of an old page is dropped
  // A place to scroll to when the chapter `restoreChapterId_` has loaded.
  GbkText restoreChapterId_;
  double restoreFraction_ = 0;
  bool queryRunning_ = false;
  bool queryAgain_ = false;
};

// The loader's success path, after the list the window showed is kept in the
// library (StoreReaderChapterList): tells the window's recorder, so a resume
// waiting for the list goes on. Called from the loader's job.
void TellChapterListKept(const QPointer<ReaderWindow>& window);

// Makes the program's end (the close of `mainWindow`, which ends the
// process at once) write every reader's place first.
void SaveReadingProgressAtQuit(QWidget* mainWindow);
