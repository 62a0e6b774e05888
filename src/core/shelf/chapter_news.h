#pragma once

// News of new chapters for the desktop's notifications: which books on the
// shelf gained chapters that the reader has not been told of, whether each
// book is followed (a new book is), and when not to speak (quiet hours).
//
// A book's news is the chapters beyond both the count the reader last had
// (ChapterCheckState::countAtRead) and the count the last notification told
// of, so a chapter is told of once, and never when the reader has read the
// list since. What was told is kept per book as a library setting.

#include <vector>

#include "library/library_store.h"

struct QuietHours {
  bool on = false;
  int startMinute = 22 * 60;  // minutes after local midnight
  int endMinute = 7 * 60;     // the first minute that is no longer quiet
};

struct NewsSettings {
  bool notify = true;  // notifications at all
  QuietHours quiet;
};

struct ChapterNews {
  BookKey key;
  GbkText title;          // the book's title as stored
  int newChapters = 0;    // chapters not told of before
  GbkText latestChapter;  // the title of the last chapter in the stored list
};

// Whether `minuteOfDay` (0..1439, local time) falls in the quiet hours. A
// stretch may run across midnight (22:00-07:00); equal ends mean none.
bool InQuietHours(const QuietHours& quiet, int minuteOfDay);

// The settings as stored (the defaults when none are).
NewsSettings LoadNewsSettings(LibraryStore& store);
bool SaveNewsSettings(LibraryStore& store, const NewsSettings& settings,
                      GbkText* error = nullptr);

// Whether the book's new chapters are told of (true for a book never set).
bool BookFollowed(LibraryStore& store, const BookKey& key);
bool SetBookFollowed(LibraryStore& store, const BookKey& key, bool followed,
                     GbkText* error = nullptr);

// The followed books on the shelf with chapters not told of yet, in shelf
// order; each is marked told (its chapter count now) before it is given.
std::vector<ChapterNews> TakeChapterNews(LibraryStore& store, GbkText* error = nullptr);

// The notification's summary: "3 本书有新章节：《甲》、《乙》、《丙》" (titles
// after the fourth are left to "等").
GbkText NewsSummary(const std::vector<ChapterNews>& news);
// Its body: a line per book, "《甲》新增 2 章：<latest chapter>".
GbkText NewsBody(const std::vector<ChapterNews>& news);

// The quiet hours as stored: "22:00-07:00", or "off".
GbkText QuietHoursText(const QuietHours& quiet);
// The same read back; the defaults, off, for a malformed text.
QuietHours ParseQuietHours(const GbkText& text);
