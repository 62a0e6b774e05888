/*
 * Reads one chapter ahead and keeps the prepared chapters until they are shown. ReadChapterAhead
 * fetches a chapter on a job thread, keeps it and writes its reading page, and StampOfPage records
 * which file that page is by its device and inode. The reader hands the result to
 * ReadAheadPlan::Prepared. Next picks the following chapter from the asked and prepared indexes,
 * and Take hands a chapter back, writing its page again first when the file at its path has
 * changed.
 */
#include "reader/read_ahead.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/job.h"
#include "reader/book_loads.h"
#include "reader/text_position.h"

AheadChapter ReadChapterAhead(const BookKey& key, const GbkText& listUrl, long long number,
                              const GbkText& title) {
  AheadChapter ahead;
  // The kept text goes to FetchChapter, so that a chapter which fails to come does not replace the
  // kept copy.
  const std::optional<GbkText> kept = KeptChapterText(key, number);
  // FetchChapter with the kept copy (if any) keeps a chapter that came and
  // differs, and never replaces a kept chapter with a failed fetch.
  const ChapterLoad load = FetchChapter(key, listUrl, number, title, kept);
  // A stop asked for during the fetch also counts, so a chapter whose job is ending is never
  // prepared.
  if (load.stopped || StopRequested()) {
    ahead.stopped = true;
    return ahead;
  }
  // This is set before the empty check: the chapter may be kept even when nothing is prepared.
  ahead.keptNow = load.keptNow;
  if (load.text.empty()) return ahead;
  PreparedChapter chapter;
  chapter.key = key;
  chapter.number = number;
  chapter.text = load.text;
  chapter.textLength = ChapterTextLength(chapter.text);
  chapter.pagePath = WriteShownPage(key, number, chapter.text);
  chapter.stamp = StampOfPage(chapter.pagePath);
  // A zero stamp means the page is missing or is not a regular file. The chapter may still be
  // kept, but it is not prepared.
  if (chapter.stamp == PageStamp{}) return ahead;  // the page could not be written
  ahead.prepared = std::move(chapter);
  return ahead;
}

PageStamp StampOfPage(const GbkText& path) {
  struct stat info {};
  // A missing path, a failed stat or a file that is not regular all give the zero stamp that
  // callers test for.
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

int ReadAheadPlan::Next(int shown, int step, int count) const {
  if (shown < 0 || shown >= count) return -1;
  // With step -1 the chapter before is tried first, then the one after. Otherwise both entries are
  // shown + 1. Example: shown 4, step -1, count 10, asked {3} gives 5.
  const int candidates[] = {step < 0 ? shown - 1 : shown + 1, shown + 1};
  for (int index : candidates) {
    if (index < 0 || index >= count) continue;
    if (asked_.count(index) > 0 || prepared_.count(index) > 0) continue;
    return index;
  }
  return -1;
}

void ReadAheadPlan::Asked(int index) {
  asked_.insert(index);
}

void ReadAheadPlan::Prepared(int index, PreparedChapter chapter) {
  // A prepared chapter also counts as asked, so Next never chooses it again after Take removes it.
  asked_.insert(index);
  prepared_[index] = std::move(chapter);
  preparedOrder_[index] = nextOrder_++;
  // The order numbers only grow, so the smallest one is the chapter prepared first. With a fourth
  // chapter prepared, that first one is dropped.
  while (prepared_.size() > kMaxPrepared) {
    const auto oldest = std::min_element(
        preparedOrder_.begin(), preparedOrder_.end(),
        [](const auto& a, const auto& b) { return a.second < b.second; });
    prepared_.erase(oldest->first);
    preparedOrder_.erase(oldest);
  }
}

std::optional<PreparedChapter> ReadAheadPlan::Take(int index) {
  const auto found = prepared_.find(index);
  if (found == prepared_.end()) return std::nullopt;
  PreparedChapter chapter = std::move(found->second);
  prepared_.erase(found);
  preparedOrder_.erase(index);
  // The stamp is compared with the file now at the path, since another chapter's page may have
  // replaced it there.
  if (StampOfPage(chapter.pagePath) != chapter.stamp) {
    // Another page took the name (another book's chapter of the same
    // number, or a load of this one): the chapter's own page again.
    chapter.pagePath = WriteShownPage(chapter.key, chapter.number, chapter.text);
    chapter.stamp = StampOfPage(chapter.pagePath);
    if (chapter.stamp == PageStamp{}) return std::nullopt;
  }
  return chapter;
}

void ReadAheadPlan::Forget() {
  asked_.clear();
  prepared_.clear();
  preparedOrder_.clear();
}
