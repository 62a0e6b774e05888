#include "store/bookmark_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/gbk_literal.h"
#include "store/ini_file.h"
#include "store_test_env.h"

namespace {

using BookmarkFileTest = StoreTest;

// The bookmark as the reader used to write it: one write per key, in order.
void SaveKeyByKey(const std::string& file, const Bookmark& bookmark) {
  ASSERT_TRUE(WriteIniValue(file, "0", "书名"_gbk, bookmark.title));
  ASSERT_TRUE(WriteIniValue(file, "0", "章节名"_gbk, bookmark.chapterTitle));
  ASSERT_TRUE(WriteIniValue(file, "0", "ID", bookmark.bookId));
  ASSERT_TRUE(WriteIniValue(file, "0", "章节数"_gbk, NumberToText(bookmark.chapterPosition)));
}

// A saved bookmark is byte for byte what the four single writes made, for a
// new file and over an existing one with other sections and keys.
TEST_F(BookmarkFileTest, SaveWritesTheBytesOfFourSingleWrites) {
  const Bookmark first{"斗破苍穹"_gbk, "第三章 云岚"_gbk, "1234", 2};
  const Bookmark second{"斗破苍穹"_gbk, " 第一章 "_gbk, "1234", 0};
  const std::string existing =
      "[notes]\r\nnote=" + "好书"_gbk + "\r\n[0]\r\nid=1234\r\nextra=x\r\n" + "[after]\r\nk=v\r\n";
  for (const std::optional<std::string>& before :
       {std::optional<std::string>(), std::optional(existing)}) {
    const std::string reference = root_ + "/reference.ini", saved = root_ + "/1234.ini";
    std::filesystem::remove(reference);
    std::filesystem::remove(saved);
    if (before) {
      WriteFile(reference, *before);
      WriteFile(saved, *before);
    }
    for (const Bookmark& bookmark : {first, second}) {
      SaveKeyByKey(reference, bookmark);
      ASSERT_TRUE(SaveBookmark(saved, bookmark));
      EXPECT_EQ(ReadFile(saved), ReadFile(reference)) << (before ? "existing file" : "new file");
    }
  }
  EXPECT_EQ(ReadIniValue(root_ + "/1234.ini", "0", "章节名"_gbk), " 第一章 "_gbk);
  EXPECT_EQ(ReadIniValue(root_ + "/1234.ini", "notes", "note"), "好书"_gbk);
}

TEST_F(BookmarkFileTest, SaveFailsWithoutItsFolderAndWritesNothing) {
  EXPECT_FALSE(SaveBookmark(root_ + "/tvmarks/1.ini", {"t", "c", "1", 0}));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/tvmarks"));
  EXPECT_FALSE(SaveBookmark("", {"t", "c", "1", 0}));
}

}  // namespace
