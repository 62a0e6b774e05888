/*
 * Saves a bookmark by turning its chapter position into text and passing all four keys to
 * WriteIniValues under section "0" in one call, so they are written together.
 */
#include "store/bookmark_file.h"

#include "base/gbk_literal.h"
#include "store/ini_file.h"

bool SaveBookmark(std::string_view file, const Bookmark& bookmark) {
  const GbkText position = NumberToText(bookmark.chapterPosition);
  return WriteIniValues(file, "0",
                        {{"书名"_gbk, bookmark.title},
                         {"章节名"_gbk, bookmark.chapterTitle},
                         {"ID", bookmark.bookId},
                         {"章节数"_gbk, position}});
}
