#pragma once

// Checking books for new chapters: fetch a book's chapter list page, store
// the list, and record the outcome. A failed check is recorded as a failure
// (chapter_lists.h), never as "no new chapters".

#include <cstdint>
#include <functional>
#include <vector>

#include "library/library_store.h"

struct ChapterCheckOutcome {
  bool ok = false;       // the list came and was stored
  bool stopped = false;  // the job was asked to stop: nothing was recorded
  bool skipped = false;  // (runner) checked less than an hour ago, not forced
  int chapterCount = 0;  // chapters in the list that came
  int newChapters = 0;   // since the reader last had the list
  GbkText failure;       // why the check failed, in the user's words
};

// Fetches `chapterListUrl` (the plain GET, as the reader fetches chapter
// lists), cuts its chapters and stores them for `key` (ListSeenBy::kCheck).
// A fetch that fails, or a page without chapters, is recorded with
// RecordCheckFailure and gives ok false with the reason. Blocks on the
// network: call it from a job.
ChapterCheckOutcome CheckNewChapters(LibraryStore& store, const BookKey& key,
                                     const GbkText& chapterListUrl);

struct ChapterCheckRequest {
  BookKey key;
  GbkText chapterListUrl;
};

struct ChapterCheckRunOptions {
  bool force = false;                      // check even books checked recently
  std::int64_t minIntervalSeconds = 3600;  // a book is checked at most once in this time
  int parallel = 2;                        // requests at once (1 or 2; more are not polite)
};

// Checks the books, at most `parallel` at a time, skipping a book whose last
// check (by the store's clock) is younger than the interval unless forced.
// `onChecked` is called for each book as it is done, skipped ones too, from
// the runner's worker threads (one call at a time). Stoppable: when the
// calling job is asked to stop, no further book is started, the transfers in
// progress end, and the call returns. Gives the outcomes in the order of
// `books`; a book never started (stopped) has stopped set.
std::vector<ChapterCheckOutcome> CheckBooksForNewChapters(
    LibraryStore& store, const std::vector<ChapterCheckRequest>& books,
    const ChapterCheckRunOptions& options = {},
    const std::function<void(const ChapterCheckRequest&, const ChapterCheckOutcome&)>& onChecked =
        {});
