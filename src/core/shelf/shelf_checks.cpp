/*
 * Runs new-chapter checks over shelf books. For each book it finds the chapter list address,
 * either remembered or cut from the book's information page, and then passes the ready books to
 * CheckBooksForNewChapters. A process-wide timed mutex lets one run go at a time, and the wait for
 * it is taken in 50 ms steps so that a stop is noticed. Books without an address are skipped or
 * reported as failures before the batch starts, through the same onChecked callback.
 */
#include "shelf/shelf_checks.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "base/gbk_literal.h"
#include "base/job.h"
#include "library/chapter_lists.h"
#include "library/library_settings.h"
#include "library/site_identity.h"
#include "net/page_fetch.h"
#include "net/request_turns.h"
#include "scrape/book_info_page.h"

namespace {

// Held by the run in progress.
std::timed_mutex& CheckRunMutex() {
  // A function-local static, created on first use and shared by every run in the process.
  static std::timed_mutex mutex;
  return mutex;
}

}  // namespace

GbkText BookInfoAddress(const BookKey& key) {
  return SiteAddress(key.site) + "/book/" + key.bookId + ".html";
}

GbkText ResolveChapterListAddress(LibraryStore& store, const BookKey& key, GbkText* failure) {
  GbkText url = ChapterListAddress(store, key);
  if (!url.empty()) return url;
  const PageFetch fetch = FetchPage(BookInfoAddress(key));
  // A stop gives "" with no failure text, so the caller has nothing to record.
  if (fetch.stopped || StopRequested()) return {};
  if (!fetch.ok()) {
    if (failure) *failure = fetch.failure;
    return {};
  }
  url = ScrapeBookInfoPage(fetch.page, SiteAddress(key.site)).chapterListUrl;
  if (url.empty()) {
    if (failure) *failure = "页面中没有章节列表地址"_gbk;
    return {};
  }
  // Remembered so that the next run needs no information page request for this book.
  SaveChapterListAddress(store, key, url);
  return url;
}

bool CheckShelfBooks(
    LibraryStore& store, const std::vector<BookRecord>& books,
    const ChapterCheckRunOptions& options,
    const std::function<void(const BookKey&, const ChapterCheckOutcome&)>& onChecked) {
  std::unique_lock<std::timed_mutex> run(CheckRunMutex(), std::defer_lock);
  // try_lock_for rather than lock keeps the wait stoppable.
  while (!run.try_lock_for(std::chrono::milliseconds(50))) {
    if (StopRequested()) return false;
  }
  // The checks are background work: their requests yield to the user's.
  const BackgroundRequests background;
  // A book without a known chapter list address is looked up first (one
  // request); a book checked within the interval needs none.
  std::vector<ChapterCheckRequest> requests;
  for (const BookRecord& book : books) {
    if (StopRequested()) return false;
    GbkText url = ChapterListAddress(store, book.key);
    if (url.empty()) {
      const std::int64_t last = LastCheckTime(store, book.key);
      // The interval is tested here too, so a recently checked book without an address costs no
      // lookup request. Books that already have an address are tested later by
      // CheckBooksForNewChapters.
      const bool recent = last > 0 && store.Now() - last < options.minIntervalSeconds;
      GbkText failure;
      if (!options.force && recent) {
        ChapterCheckOutcome skipped;
        skipped.skipped = true;
        if (onChecked) onChecked(book.key, skipped);
        continue;
      }
      url = ResolveChapterListAddress(store, book.key, &failure);
      if (StopRequested()) return false;
      if (url.empty()) {
        // Recorded as a failed check, so the missing address never shows as "no new chapters".
        RecordCheckFailure(store, book.key, failure);
        ChapterCheckOutcome failed;
        failed.failure = failure;
        if (onChecked) onChecked(book.key, failed);
        continue;
      }
    }
    requests.push_back({book.key, url});
  }
  CheckBooksForNewChapters(
      store, requests, options,
      [&](const ChapterCheckRequest& request, const ChapterCheckOutcome& outcome) {
        if (onChecked) onChecked(request.key, outcome);
      });
  // Outcomes reach the caller only through onChecked. The result only says whether the run ended
  // without a stop.
  return !StopRequested();
}
