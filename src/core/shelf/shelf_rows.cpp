/*
 * Builds the shelf's display rows from the library. ShelfRows reads the shelf's books and counts
 * how many share each title, then asks ShelfRowOf for each row. ShelfRowOf gathers the book's
 * check state, follow flag, progress and kept chapters, and turns them into GBK texts through the
 * helpers below. Rows depend on each other only through the shared-title count. NewChapterRank and
 * ReadBefore give the keys for sorting rows by column.
 */
#include "shelf/shelf_rows.h"

#include "shelf/chapter_news.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "base/gbk_literal.h"
#include "base/job.h"
#include "library/kept_chapters.h"
#include "library/site_identity.h"

namespace {

GbkText ProgressText(const std::optional<ReadingProgress>& progress, int chapterCount) {
  if (!progress) return "未读"_gbk;
  // chapterIndex counts from 0: index 11 with a list of 40 gives "第12/40章", and with a list of 10
  // gives "第12章".
  const int k = progress->chapterIndex + 1;
  // A list that shrank on the site may end before the chapter read: then
  // there is no total to read it against.
  if (chapterCount >= k)
    return "第"_gbk + NumberToText(k) + "/" + NumberToText(chapterCount) + "章"_gbk;
  return "第"_gbk + NumberToText(k) + "章"_gbk;
}

// Local time, to the minute.
GbkText TimeText(std::int64_t seconds) {
  // Zero or less stands for never read and shows as empty. strftime returns 0 when the text does
  // not fit, which also gives an empty text.
  if (seconds <= 0) return {};
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&time, &local)) return {};
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return GbkText(text, length);
}

// "已离线" for a book kept whole, "已离线 k/n" for one partly kept, nothing
// for one with no chapter kept.
GbkText OfflineText(int kept, bool whole, int chapterCount) {
  if (whole) return "已离线"_gbk;
  if (kept <= 0) return {};
  // The total is never below the kept count: 5 kept of a list counted as 0 reads "已离线 5/5".
  return "已离线 "_gbk + NumberToText(kept) + "/" + NumberToText(std::max(kept, chapterCount));
}

}  // namespace

GbkText ShelfSiteLabel(const GbkText& site) {
  if (site == kBuiltInSiteIdentity) return "示例站点"_gbk;
  return site;
}

ShelfRow ShelfRowOf(LibraryStore& store, const BookRecord& book, bool nameSite) {
  ShelfRow row;
  row.book = book;
  row.siteNamed = nameSite;
  row.check = ChapterCheck(store, book.key);
  row.followed = BookFollowed(store, book.key);
  const std::optional<ReadingProgress> progress = LoadProgress(store, book.key);
  const int kept = KeptChapterCount(store, book.key);
  // WholeListKept is asked only when some chapter is kept.
  const bool wholeKept = kept > 0 && WholeListKept(store, book.key);

  row.title = book.title;
  if (nameSite) row.title += "（"_gbk + ShelfSiteLabel(book.key.site) + "）"_gbk;
  row.author = book.author;
  if (progress) row.chapter = progress->chapterTitle;
  row.progress = ProgressText(progress, row.check.chapterCount);
  row.readAt = TimeText(book.lastReadAt);
  switch (row.check.state) {
    case ChapterCheckState::State::kChecked:
      row.newChapters = NumberToText(row.check.newChapters);
      break;
    case ChapterCheckState::State::kFailed:
      row.newChapters = "检查失败"_gbk;
      row.newChaptersTip = row.check.failure;
      break;
    case ChapterCheckState::State::kNeverChecked:
      row.newChapters = "未检查"_gbk;
      break;
  }
  // A failure reason set above keeps the tip, taking precedence over the not-followed note.
  if (!row.followed && row.newChaptersTip.empty())
    row.newChaptersTip = "新章节不提醒"_gbk;
  row.offline = OfflineText(kept, wholeKept, row.check.chapterCount);
  row.titleTip = "站点："_gbk + ShelfSiteLabel(book.key.site) + "\n书号："_gbk + book.key.bookId;
  return row;
}

std::vector<ShelfRow> ShelfRows(LibraryStore& store, GbkText* error) {
  const std::vector<BookRecord> books = ShelfBooks(store, error);
  // Books that share a title say which site each is from.
  std::map<GbkText, int> titles;
  // Titles are counted over all books before any row is made, so every book of a shared title is
  // named, the first one as well.
  for (const BookRecord& book : books) ++titles[book.title];
  std::vector<ShelfRow> rows;
  rows.reserve(books.size());
  for (const BookRecord& book : books) {
    // A stop returns the rows made so far, still in ShelfBooks order.
    if (StopRequested()) break;
    rows.push_back(ShelfRowOf(store, book, titles[book.title] > 1));
  }
  return rows;
}

int NewChapterRank(const ChapterCheckState& check) {
  switch (check.state) {
    case ChapterCheckState::State::kChecked:
      return check.newChapters;
    case ChapterCheckState::State::kFailed:
      // -1 and -2 put a failed check below a checked book with no new chapters, and a
      // never-checked book below both.
      return -1;
    case ChapterCheckState::State::kNeverChecked:
      break;
  }
  return -2;
}

bool ReadBefore(const BookRecord& a, const BookRecord& b) {
  if (a.lastReadAt != b.lastReadAt) return a.lastReadAt > b.lastReadAt;
  return a.addedAt > b.addedAt;
}
