#pragma once

// What each row of the shelf shows, read from the library one book at a
// time: the title (followed by the book's site when more than one book on
// the shelf has that title), the author, the chapter read last, how far into
// the book, when, how many chapters came since the reader last had the list,
// and how much of the book is kept for reading offline. The texts are the
// window's, in GBK; a window only draws them.

#include <cstdint>
#include <optional>
#include <vector>

#include "library/chapter_lists.h"
#include "library/reading_progress.h"
#include "shelf/shelf_books.h"

struct ShelfRow {
  BookRecord book;
  ChapterCheckState check;  // the stored state of the book's new-chapter checks
  bool siteNamed = false;   // the title is followed by the site
  bool followed = true;     // its new chapters are told of in a notification

  // Shown texts. title, author and chapter are the site's text as it came
  // (its character references are decoded when shown).
  GbkText title;           // 书名, with "（site）" when siteNamed
  GbkText author;          // 作者
  GbkText chapter;         // 最近阅读章节: the title of the chapter read last
  GbkText progress;        // 进度: "未读", "第k/n章", or "第k章" when the list is shorter
  GbkText readAt;          // 最近阅读: "yyyy-mm-dd hh:mm" local time, "" when never read
  GbkText newChapters;     // 新章节: the number, "检查失败" or "未检查"
  GbkText offline;         // 离线: "已离线", "已离线 k/n" or ""
  GbkText titleTip;        // "站点：<site>\n书号：<id>"
  GbkText newChaptersTip;  // why the last check failed; "" otherwise
};

// How the shelf names a site: "示例站点" for the built-in sample site, any
// other by its identity.
GbkText ShelfSiteLabel(const GbkText& site);

// The row of `book`, read from the library (progress, check state, kept
// chapters). `nameSite`: another book on the shelf has the same title.
ShelfRow ShelfRowOf(LibraryStore& store, const BookRecord& book, bool nameSite);

// Every book on the shelf in ShelfBooks order (the most recently read
// first), titles shared by several books naming their site. Stops early,
// with the rows read so far, when the calling job is asked to stop.
std::vector<ShelfRow> ShelfRows(LibraryStore& store, GbkText* error = nullptr);

// The order of "新章节": the most new chapters first, a failed check after
// every book that was checked, one never checked last. Higher comes first.
int NewChapterRank(const ChapterCheckState& check);

// The order of "最近阅读": the most recently read first, then the most
// recently added. True when `a` comes before `b`.
bool ReadBefore(const BookRecord& a, const BookRecord& b);
