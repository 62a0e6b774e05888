/*
 * Decides which shelf books get a new-chapter notification and formats that notification. All of
 * its state lives in library settings: two global keys (the on/off switch and the quiet-hours
 * text) and two per-book keys (muting, and the chapter count last told). TakeChapterNews walks
 * ShelfBooks and reads each book's ChapterCheck state. It reports only chapters beyond both the
 * told count and the count at the last read, and writes the new told count before adding the item.
 * NewsSummary and NewsBody render the items. The quiet-hours functions convert between minutes and
 * the stored "hh:mm-hh:mm" text.
 */
#include "shelf/chapter_news.h"

#include <algorithm>
#include <cstdio>

#include "base/gbk_literal.h"
#include "library/chapter_lists.h"
#include "library/library_settings.h"
#include "shelf/shelf_books.h"

namespace {

const GbkText kNotifyKey = "news-notify";
const GbkText kQuietKey = "news-quiet";

// Per-book keys carry the site and the book, tab-separated, as every
// per-book setting does (a site's identity moves them along).
GbkText MutedKey(const BookKey& key) {
  // The tab keeps site and id apart. For example, site "s" and book "12" give "news-muted\ts\t12".
  return "news-muted\t" + key.site + "\t" + key.bookId;
}
GbkText ToldKey(const BookKey& key) {
  return "news-told\t" + key.site + "\t" + key.bookId;
}

// "hh:mm" to minutes after midnight; -1 when malformed.
int ParseClock(const GbkText& text) {
  int hours = 0;
  int minutes = 0;
  char tail = 0;
  // The length test and the trailing %c reject anything extra. "7:30" has length 4 and is refused,
  // and a count of exactly 2 means nothing followed the minutes. "07:30" gives 450.
  if (text.size() != 5 || std::sscanf(text.c_str(), "%2d:%2d%c", &hours, &minutes, &tail) != 2)
    return -1;
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return -1;
  return hours * 60 + minutes;
}

GbkText ClockText(int minute) {
  char text[8];
  // The modulo keeps the hour within one day. 1439 gives "23:59".
  std::snprintf(text, sizeof text, "%02d:%02d", (minute / 60) % 24, minute % 60);
  return text;
}

// A missing or unparsable setting counts as 0, which means nothing has been told yet.
int StoredNumber(LibraryStore& store, const GbkText& key) {
  const std::optional<GbkText> value = FindSetting(store, key);
  if (!value) return 0;
  try {
    return std::stoi(*value);
  } catch (...) {
    return 0;
  }
}

}  // namespace

bool InQuietHours(const QuietHours& quiet, int minuteOfDay) {
  // Equal ends mean no quiet stretch at all, not a full day.
  if (!quiet.on || quiet.startMinute == quiet.endMinute) return false;
  if (quiet.startMinute < quiet.endMinute)
    return minuteOfDay >= quiet.startMinute && minuteOfDay < quiet.endMinute;
  // Handles a stretch across midnight. With 22:00-07:00 (1320, 420), 1380 (23:00) and 419 (06:59)
  // are quiet, while 420 (07:00) is not.
  return minuteOfDay >= quiet.startMinute || minuteOfDay < quiet.endMinute;
}

GbkText QuietHoursText(const QuietHours& quiet) {
  if (!quiet.on) return "off";
  return ClockText(quiet.startMinute) + "-" + ClockText(quiet.endMinute);
}

QuietHours ParseQuietHours(const GbkText& text) {
  QuietHours quiet;
  // Accepts exactly "hh:mm-hh:mm": 11 bytes with the dash at index 5. Anything else leaves the
  // defaults, switched off.
  if (text.size() != 11 || text[5] != '-') return quiet;
  const int start = ParseClock(text.substr(0, 5));
  const int end = ParseClock(text.substr(6));
  if (start < 0 || end < 0) return quiet;
  quiet = {true, start, end};
  return quiet;
}

NewsSettings LoadNewsSettings(LibraryStore& store) {
  NewsSettings settings;
  // No stored value means on, and so does any stored text other than "off".
  settings.notify = FindSetting(store, kNotifyKey).value_or("on") != "off";
  settings.quiet = ParseQuietHours(FindSetting(store, kQuietKey).value_or("off"));
  return settings;
}

bool SaveNewsSettings(LibraryStore& store, const NewsSettings& settings, GbkText* error) {
  // The && stops at the first failed save, so the quiet hours are not written when the switch
  // fails. A switch already written is not undone.
  return SaveSetting(store, kNotifyKey, settings.notify ? "on" : "off", error) &&
         SaveSetting(store, kQuietKey, QuietHoursText(settings.quiet), error);
}

bool BookFollowed(LibraryStore& store, const BookKey& key) {
  // Following is the absence of the muted key, so unfollowing stores "1" and following drops the
  // key.
  return !FindSetting(store, MutedKey(key)).has_value();
}

bool SetBookFollowed(LibraryStore& store, const BookKey& key, bool followed, GbkText* error) {
  return followed ? DropSetting(store, MutedKey(key), error)
                  : SaveSetting(store, MutedKey(key), "1", error);
}

std::vector<ChapterNews> TakeChapterNews(LibraryStore& store, GbkText* error) {
  std::vector<ChapterNews> news;
  for (const BookRecord& book : ShelfBooks(store, error)) {
    if (!BookFollowed(store, book.key)) continue;
    const ChapterCheckState check = ChapterCheck(store, book.key);
    // Only books whose last check succeeded and found new chapters are considered.
    if (check.state != ChapterCheckState::State::kChecked || check.newChapters <= 0) continue;
    const int told = StoredNumber(store, ToldKey(book.key));
    // For example, count 120, read at 110 and told 115 give fresh = 120 - 115 = 5. If the reader
    // had read at 118, fresh would be 2.
    const int fresh = check.chapterCount - std::max(told, check.countAtRead);
    if (fresh <= 0) continue;
    // Marked first: a failure to mark would tell of the same chapters again
    // at every check, which is worse than not telling once.
    if (!SaveSetting(store, ToldKey(book.key), NumberToText(check.chapterCount), error)) continue;
    ChapterNews item;
    item.key = book.key;
    item.title = book.title;
    item.newChapters = fresh;
    const std::vector<ChapterRow> rows = StoredChapterList(store, book.key);
    // Walks from the end and skips volume rows, so latestChapter is the last real chapter. It
    // stays empty when the stored list has none.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
      if (row->volume) continue;
      item.latestChapter = row->title;
      break;
    }
    news.push_back(std::move(item));
  }
  return news;
}

GbkText NewsSummary(const std::vector<ChapterNews>& news) {
  constexpr std::size_t kNamed = 4;
  GbkText text = NumberToText(static_cast<long long>(news.size())) + " 本书有新章节："_gbk;
  // The first title gets no separator; each later title is preceded by 、.
  for (std::size_t i = 0; i < news.size() && i < kNamed; ++i)
    text += (i > 0 ? "、"_gbk : GbkText()) + "《"_gbk + news[i].title + "》"_gbk;
  // For example, with 6 books the first four titles are named and then 等 follows.
  if (news.size() > kNamed) text += "等"_gbk;
  return text;
}

GbkText NewsBody(const std::vector<ChapterNews>& news) {
  GbkText text;
  for (const ChapterNews& item : news) {
    // Lines are joined with \n, and there is no trailing line end.
    if (!text.empty()) text += "\n";
    text += "《"_gbk + item.title + "》新增 "_gbk + NumberToText(item.newChapters) + " 章"_gbk;
    if (!item.latestChapter.empty()) text += "："_gbk + item.latestChapter;
  }
  return text;
}
