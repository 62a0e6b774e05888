#pragma once

// A book's bookmark file (BookmarkFile): section "0" with the keys "书名" (the
// book's title), "章节名" (the chapter's title), "ID" (the book's id) and
// "章节数" (the chapter's position in the chapter list, counted from 0; not
// its number), in that order in a new file.

#include <string_view>

#include "base/gbk_text.h"

struct Bookmark {
  GbkText title;
  GbkText chapterTitle;
  GbkText bookId;
  int chapterPosition = 0;
};

// Writes the four keys into `file` in one whole-file write (WriteIniValues):
// the file holds all four from this save or, when the write fails or the
// program is killed part-way, all four as they were. Other sections and keys
// of the file are kept. The folder must exist. True on success.
bool SaveBookmark(std::string_view file, const Bookmark& bookmark);
