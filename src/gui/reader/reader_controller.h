#pragma once

// The reader's book and its loads. The controller owns the book (the reading
// core's ReaderBook) and the jobs that fill it; it tells the window what
// changed through its signals, all sent on the window thread. The window
// draws and forwards input: it keeps no part of the book itself.
//
// Of several loads of one kind, the newest wins: an overtaken load changes
// nothing and says nothing.

#include <QImage>
#include <QObject>
#include <QString>

#include "base/job.h"
#include "reader/newest_load.h"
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

  // The chapter load started last.
  int NewestChapterLoad() const { return newestChapter_.generation; }

  // The job whose handle the reader keeps: the book's page and its list.
  const JobHandle& TrackedJob() const { return trackedJob_; }
  // The newest chapter load.
  const JobHandle& ChapterJob() const { return chapterJob_; }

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

 private:
  void RunChapterLoad(int index);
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
};
