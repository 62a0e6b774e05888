/*
 * Fetches chapter list pages and stores what they hold, either for one book or as a stoppable run
 * over many. CheckNewChapters turns every chapter link of every volume into a numbered row and
 * stores the list as seen by a check. It then reads ChapterCheck back for the counts.
 * CheckBooksForNewChapters hands books out to at most two worker jobs through a shared atomic
 * index. Each outcome is written into the book's own slot under a mutex.
 */
#include "shelf/new_chapter_check.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "base/gbk_literal.h"
#include "base/job.h"
#include "library/chapter_lists.h"
#include "net/page_fetch.h"
#include "net/request_turns.h"
#include "scrape/chapter_list_page.h"

ChapterCheckOutcome CheckNewChapters(LibraryStore& store, const BookKey& key,
                                     const GbkText& chapterListUrl) {
  ChapterCheckOutcome outcome;
  const PageFetch fetch = FetchPage(chapterListUrl, /*plainGet=*/true);
  // A stop returns before anything is recorded, so a stopped check never counts as a failure.
  if (fetch.stopped || StopRequested()) {
    outcome.stopped = true;
    return outcome;
  }
  std::vector<ChapterRow> rows;
  if (fetch.ok()) {
    for (const GbkText& volume : ChapterListVolumes(fetch.page)) {
      for (ChapterLink& link : CutChapterLinks(volume)) {
        ChapterRow row;
        row.chapterId = NumberToText(link.number);
        row.title = std::move(link.title);
        // chapterIndex is the row's 0-based position across all volumes. For example, volumes of 3
        // and 2 links give 0 to 4.
        row.chapterIndex = static_cast<int>(rows.size());
        rows.push_back(std::move(row));
      }
    }
  }
  GbkText error;
  if (!fetch.ok() || rows.empty()) {
    // A page that arrived but held no links is recorded as a failure; an empty list is never
    // stored.
    outcome.failure = !fetch.ok() ? fetch.failure : "页面中没有章节列表"_gbk;
    RecordCheckFailure(store, key, outcome.failure, &error);
    return outcome;
  }
  if (!StoreChapterList(store, key, rows, ListSeenBy::kCheck, &error)) {
    outcome.failure = error;
    return outcome;
  }
  // The counts are read back from the store rather than taken from rows, so newChapters follows
  // what the store holds as the reader's last list.
  const ChapterCheckState state = ChapterCheck(store, key);
  outcome.ok = true;
  outcome.chapterCount = state.chapterCount;
  outcome.newChapters = state.newChapters;
  return outcome;
}

std::vector<ChapterCheckOutcome> CheckBooksForNewChapters(
    LibraryStore& store, const std::vector<ChapterCheckRequest>& books,
    const ChapterCheckRunOptions& options,
    const std::function<void(const ChapterCheckRequest&, const ChapterCheckOutcome&)>& onChecked) {
  std::vector<ChapterCheckOutcome> outcomes(books.size());
  // Every slot starts as stopped, and a book no worker reaches keeps that mark.
  for (ChapterCheckOutcome& outcome : outcomes) outcome.stopped = true;
  std::atomic<std::size_t> next{0};
  std::mutex reportMutex;
  // Each worker is a job of its own, so that a stop reaches its transfer.
  auto work = [&] {
    // A check is background work: its requests yield to the user's.
    const BackgroundRequests background;
    for (;;) {
      if (StopRequested()) return;
      // The atomic post-increment hands each index to exactly one worker.
      const std::size_t index = next++;
      if (index >= books.size()) return;
      const ChapterCheckRequest& book = books[index];
      ChapterCheckOutcome outcome;
      const std::int64_t last = LastCheckTime(store, book.key);
      if (!options.force && last > 0 && store.Now() - last < options.minIntervalSeconds) {
        outcome.skipped = true;
      } else {
        outcome = CheckNewChapters(store, book.key, book.chapterListUrl);
      }
      std::lock_guard<std::mutex> lock(reportMutex);
      outcomes[index] = outcome;
      // Stopped outcomes are stored in their slot but not reported.
      if (onChecked && !outcome.stopped) onChecked(book, outcome);
    }
  };
  // For example, parallel 5 gives 2 workers and parallel 0 gives 1.
  const int workers = std::clamp(options.parallel, 1, 2);
  std::vector<JobHandle> jobs;
  for (int i = 0; i < workers; ++i) jobs.push_back(StartJob(work));
  for (;;) {
    // Waits on each job for 50 ms at a time so that a stop of the caller can be passed on to the
    // workers in the same loop.
    const bool allDone = std::all_of(jobs.begin(), jobs.end(),
                                     [](const JobHandle& job) { return job.WaitFinished(50); });
    if (allDone) break;
    if (StopRequested())
      for (const JobHandle& job : jobs) job.RequestStop();
  }
  return outcomes;
}
