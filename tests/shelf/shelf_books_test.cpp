// The books of the shelf: adding, reading, taking off, and what stays.

#include "shelf/shelf_books.h"
#include "library/library_test_env.h"
#include "library/reading_progress.h"

namespace {

BookRecord Book(const BookKey& key, const GbkText& title) {
  BookRecord book;
  book.key = key;
  book.title = title;
  book.author = "作者"_gbk;
  book.coverUrl = key.site + "/files/article/image/10/" + key.bookId + "/" + key.bookId + "s.png";
  return book;
}

}  // namespace

TEST_F(LibraryTest, ReadingAddingAndRemovingBooks) {
  ASSERT_TRUE(AddToShelf(*store_, Book(kBookA, "青灯夜雨录"_gbk)));
  now_ += 10;
  ASSERT_TRUE(NoteBookRead(*store_, Book(kBookB, "石上听泉"_gbk)));
  ASSERT_TRUE(NoteBookRead(*store_, Book(kBookOtherSite, "别站的书"_gbk)));

  auto a = FindBook(*store_, kBookA);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->title, "青灯夜雨录"_gbk);
  EXPECT_TRUE(a->onShelf);
  EXPECT_EQ(a->addedAt, 1'700'000'000);
  EXPECT_EQ(a->lastReadAt, 0);  // added, never read

  // Reading it later: the read time moves, the added time stays, an empty
  // author keeps the stored one.
  now_ += 10;
  BookRecord again = Book(kBookA, "青灯夜雨录(新)"_gbk);
  again.author.clear();
  ASSERT_TRUE(NoteBookRead(*store_, again));
  a = FindBook(*store_, kBookA);
  EXPECT_EQ(a->title, "青灯夜雨录(新)"_gbk);
  EXPECT_EQ(a->author, "作者"_gbk);
  EXPECT_EQ(a->addedAt, 1'700'000'000);
  EXPECT_EQ(a->lastReadAt, 1'700'000'020);

  std::vector<BookRecord> shelf = ShelfBooks(*store_);
  ASSERT_EQ(shelf.size(), 3u);
  EXPECT_EQ(shelf[0].key, kBookA);  // read last

  // Off the shelf, the progress stays.
  ASSERT_TRUE(SaveProgress(*store_, kBookB, {"1000003", "第四章"_gbk, 3, 0.25, 0}));
  ASSERT_TRUE(RemoveFromShelf(*store_, kBookB));
  shelf = ShelfBooks(*store_);
  ASSERT_EQ(shelf.size(), 2u);
  EXPECT_FALSE(FindBook(*store_, kBookB)->onShelf);
  EXPECT_TRUE(LoadProgress(*store_, kBookB).has_value());
  EXPECT_TRUE(RemoveFromShelf(*store_, {"http://nowhere", "1"}));
  EXPECT_FALSE(FindBook(*store_, {"http://nowhere", "1"}).has_value());
}
