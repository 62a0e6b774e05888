#pragma once

// The reader's book and its loads. The controller owns the book (the reading
// core's ReaderBook) and the jobs that fill it; it tells the window what
// changed through its signals, all sent on the window thread. The window
// draws and forwards input: it keeps no part of the book itself.
//
// Of several loads of one kind, the newest wins: an overtaken load changes
// nothing and says nothing.
//
// While a chapter is read, the controller reads its neighbour ahead (the next
// chapter, and first the previous one when the reader went back): one
// background request, only while no load the user asked for runs, the
// chapter kept in the library and its page written. Stepping to a prepared
// chapter shows it at once, with no request; stepping to the chapter being
// read ahead waits for that request instead of sending another.

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

#include "base/job.h"
#include "reader/newest_load.h"
#include "reader/read_ahead.h"
#include "reader/reader_book.h"
#include "scrape/book_info_page.h"

class ReaderController final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReaderController)

 public:
  explicit ReaderController(ReaderBook book, QObject* parent = nullptr);
  ~ReaderController() override;

  const ReaderBook& Book() const { return book_; }

  // The book's page, then its chapter list (the tracked job). When the page
  // does not come, what the library keeps of the book fills in.
  void LoadBook();
  // The chapter list alone (the tracked job).
  void LoadChapterList();
  // The chapter the window has selected (a row of the list), without loading it.
  void Select(int index);
  // Loads chapter `index` (the selected one for -1) and shows it. A kept
  // chapter shows at once; the site is asked afterwards.
  void OpenChapter(int index = -1);
  // The selected chapter's neighbour (`step` -1 or +1); false at either end,
  // where nothing is loaded.
  bool StepChapter(int step);
  // The chapter that failed last, again (else the selected one).
  void RetryChapter();
  // Reads again which chapters the library keeps (a download has ended).
  void MarkKeptChapters();
  // Asks the running loads to stop: the reader is closing.
  void Stop();

  // The chapter the page shows (-1: none yet).
  int ShownChapter() const { return shownChapter_; }
  // Whether the newest chapter load has shown its page already (a kept
  // chapter, while the site is still asked).
  bool NewestChapterShown() const {
    return shownTicket_ != 0 && shownTicket_ == newestChapter_.generation;
  }

  // Whether the newest chapter load still runs and has shown nothing yet
  // (the site is asked, or the chapter being read ahead is waited for).
  bool ChapterLoading() const { return chapterRunning_ && !NewestChapterShown(); }

  // The chapter load started last.
  int NewestChapterLoad() const { return newestChapter_.generation; }

  // The job whose handle the reader keeps: the book's page and its list.
  const JobHandle& TrackedJob() const { return trackedJob_; }
  // The newest chapter load.
  const JobHandle& ChapterJob() const { return chapterJob_; }
  // No chapter load runs and nothing is read ahead: the reader's chapters
  // are settled (tests, benchmarks).
  bool ChaptersSettled() const {
    return !chapterRunning_ && aheadIndex_ < 0 && trackedRunning_ == 0;
  }
  // The chapter being read ahead (-1: none), and its job.
  int ReadingAhead() const { return aheadIndex_; }
  const JobHandle& ReadAheadJob() const { return aheadJob_; }
  // Whether chapter `index` is read ahead and waits to be shown.
  bool PreparedAhead(int index) const { return ahead_.IsPrepared(index); }

 signals:
  void bookLoading();
  // The book's page came: its fields, its cover (null without one) and the
  // title of the chapter its bookmark names (empty without one).
  void bookShown(const BookInfo& info, const QImage& cover, const QString& recentChapter);
  void bookFailed(const QString& failure);
  // The library's title and author stand in for a page that did not come.
  void storedBookShown();
  void listLoading();
  // Chapters [first, first + count) were added to the book.
  void rowsAppended(int first, int count);
  // The list load ended: whole (`failure` empty), the library's list shown
  // instead (`offline`), or failed.
  void listLoaded(const QString& failure, bool offline);
  // The chapters' kept marks changed.
  void keptChanged();
  // The chapter list is whole and kept in the library.
  void listKept();
  void selectionChanged(int index);
  // A chapter load started (the request is on its way).
  void chapterRequested(int index);
  // The chapter's page is about to be written: it is coming.
  void chapterComing(int index);
  // The chapter's reading page is written at `pagePath`: the view shows it.
  void chapterReady(int index, const QString& pagePath, qint64 textLength);
  // The chapter did not come; the selection went back to the shown chapter.
  void chapterFailed(int index, const QString& failure);
  // Chapter `index` was read ahead: its page is written, and stepping to it
  // shows it at once.
  void chapterPreparedAhead(int index);

 private:
  // Starts the book's or the list's load as the tracked job.
  void StartTracked(std::function<void()> load);
  void RunChapterLoad(int index);
  // Shows chapter `index` from its written page, for the chapter load `generation`.
  void ShowPage(int generation, int index, const QString& pagePath, qint64 textLength, bool kept);
  void ShowPrepared(int index, const PreparedChapter& chapter);
  // Reads the next chapter ahead, when nothing the user asked for runs.
  void StartReadAhead();
  void StopReadAhead();
  void ReadAheadEnded(int index, const AheadChapter& ahead);
  void AppendChapters(const std::vector<ChapterEntry>& entries);
  void SetKept(const std::vector<long long>& numbers);

  ReaderBook book_;
  NewestLoad listLoads_;
  NewestLoad chapterLoads_;
  JobHandle trackedJob_;
  JobHandle chapterJob_;
  int shownChapter_ = -1;
  int failedChapter_ = -1;
  LoadTicket newestList_;     // the list load started last
  LoadTicket newestChapter_;  // the chapter load started last
  int shownTicket_ = 0;       // the chapter load whose page the view shows
  bool chapterRunning_ = false;  // the newest chapter load still runs
  int trackedRunning_ = 0;       // loads of the book's page or list still running

  ReadAheadPlan ahead_;
  NewestLoad aheadLoads_;
  JobHandle aheadJob_;
  LoadTicket newestAhead_;
  int aheadIndex_ = -1;     // the chapter being read ahead
  int waitingForAhead_ = -1;  // the user asked for the chapter being read ahead
  int lastStep_ = 0;        // how the reader came to its chapter: -1, +1, 0 for a jump
};
