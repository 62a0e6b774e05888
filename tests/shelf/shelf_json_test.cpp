// The shelf file: export, import into another library, merging, and files
// that are refused whole.

#include <nlohmann/json.hpp>

#include "base/charset.h"
#include "library/library_test_env.h"
#include "library/reading_progress.h"
#include "shelf/shelf_books.h"
#include "shelf/shelf_json.h"

namespace {

BookRecord Book(const BookKey& key, const GbkText& title) {
  BookRecord book;
  book.key = key;
  book.title = title;
  book.author = "顾千縷"_gbk;  // 縷 ends in the byte "|"
  book.coverUrl = key.site + "/cover.png";
  return book;
}

}  // namespace

TEST_F(LibraryTest, ShelfFileRoundTripsIntoAnEmptyLibrary) {
  // Book A is read and given progress; book B is shelved and then removed, so the export holds one
  // shelved book with progress and one off-shelf book without any.
  ASSERT_TRUE(NoteBookRead(*store_, Book(kBookA, "赤誠剑心"_gbk)));
  ASSERT_TRUE(SaveProgress(*store_, kBookA, {"1000012", "第十三章"_gbk, 12, 0.375, 0}));
  ASSERT_TRUE(AddToShelf(*store_, Book(kBookB, "石上听泉"_gbk)));
  ASSERT_TRUE(RemoveFromShelf(*store_, kBookB));
  const std::string path = root_ + "/shelf.json";
  GbkText error;
  ASSERT_TRUE(ExportShelfFile(*store_, path, &error)) << error;

  // The file is UTF-8 JSON.
  const auto document = nlohmann::json::parse(ReadFile(path));
  // The removed book B is still written, so the export covers every known book and not only
  // shelved ones; A comes first, B second.
  ASSERT_EQ(document["books"].size(), 2u);
  EXPECT_EQ(document["books"][0]["title"], "赤誠剑心");
  EXPECT_EQ(document["books"][0]["author"], "顾千縷");
  // B never had progress saved, so its entry leaves the key out rather than writing a null.
  EXPECT_FALSE(document["books"][1].contains("progress"));

  // Into another library.
  Set("XDG_DATA_HOME", root_ + "/other");
  folder_ = LibraryFolder();
  std::shared_ptr<LibraryStore> other = OpenStore();
  ASSERT_NE(other, nullptr);
  int imported = 0;
  ASSERT_TRUE(ImportShelfFile(*other, path, &imported, &error)) << error;
  // The count includes the off-shelf book B as well as A.
  EXPECT_EQ(imported, 2);
  const auto a = FindBook(*other, kBookA);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->title, "赤誠剑心"_gbk);
  EXPECT_EQ(a->author, "顾千縷"_gbk);
  EXPECT_EQ(a->coverUrl, kBookA.site + "/cover.png");
  EXPECT_TRUE(a->onShelf);
  // SaveProgress was given 0 as its last field, yet the imported times equal 1'700'000'000, so the
  // stamped times, not the import time, travel through the file.
  EXPECT_EQ(a->lastReadAt, 1'700'000'000);
  EXPECT_FALSE(FindBook(*other, kBookB)->onShelf);
  const auto progress = LoadProgress(*other, kBookA);
  ASSERT_TRUE(progress.has_value());
  EXPECT_EQ(progress->chapterTitle, "第十三章"_gbk);
  EXPECT_EQ(progress->chapterIndex, 12);
  EXPECT_DOUBLE_EQ(progress->fraction, 0.375);
  EXPECT_EQ(progress->updatedAt, 1'700'000'000);
  // Both libraries export the same text, so the import drops nothing that the export writes.
  EXPECT_EQ(ExportShelfJson(*other), ExportShelfJson(*store_));
}

TEST_F(LibraryTest, ImportKeepsTheNewerProgress) {
  ASSERT_TRUE(NoteBookRead(*store_, Book(kBookA, "A"_gbk)));
  ASSERT_TRUE(NoteBookRead(*store_, Book(kBookB, "B"_gbk)));
  // Both books get progress stamped by the library's clock, which lies between the file's two
  // times below.
  ASSERT_TRUE(SaveProgress(*store_, kBookA, {"5", "五", 5, 0.5, 0}));
  ASSERT_TRUE(SaveProgress(*store_, kBookB, {"5", "五", 5, 0.5, 0}));
  // A's progress in the file is dated 1700000500 and B's 1600000000, so only A's is replaced; the
  // third book is unknown to the library and is created.
  const std::string json = R"({"format": "tavelin-shelf", "version": 1, "books": [
    {"site": "http://127.0.0.1:18080", "id": "10001", "title": "other title",
     "progress": {"chapterId": "9", "chapterTitle": "九", "chapterIndex": 9, "fraction": 0.9,
                  "updatedAt": 1700000500}},
    {"site": "http://127.0.0.1:18080", "id": "10002",
     "progress": {"chapterId": "1", "chapterIndex": 1, "fraction": 0.1, "updatedAt": 1600000000}},
    {"site": "http://new.example", "id": "7", "onShelf": true}]})";
  GbkText error;
  // A null count pointer is accepted.
  ASSERT_TRUE(ImportShelfJson(*store_, json, nullptr, &error)) << error;
  EXPECT_EQ(LoadProgress(*store_, kBookA)->chapterIndex, 9);  // the file's is newer
  EXPECT_EQ(LoadProgress(*store_, kBookA)->chapterTitle, "九"_gbk);
  EXPECT_EQ(LoadProgress(*store_, kBookB)->chapterIndex, 5);  // the library's is newer
  // The file's "other title" does not overwrite a title the library already holds.
  EXPECT_EQ(FindBook(*store_, kBookA)->title, "A");           // a known title stays
  EXPECT_TRUE(FindBook(*store_, {"http://new.example", "7"})->onShelf);
  // A and B were shelved by NoteBookRead, and the new book adds the third.
  EXPECT_EQ(ShelfBooks(*store_).size(), 3u);
}

TEST_F(LibraryTest, AMalformedShelfFileChangesNothing) {
  ASSERT_TRUE(NoteBookRead(*store_, Book(kBookA, "A"_gbk)));
  ASSERT_TRUE(SaveProgress(*store_, kBookA, {"5", "五", 5, 0.5, 0}));
  // Kept to check, after each refused import, that the library exports exactly as before.
  const std::string before = ExportShelfJson(*store_);
  // Every file starts with a good book that would be imported if the file
  // were not refused whole.
  const std::string good =
      R"({"site": "http://x", "id": "1", "progress": {"chapterId": "9", "chapterIndex": 9, "fraction": 0.9, "updatedAt": 1800000000}})";
  // Gives the existing book A newer progress, so even a partial import would change the export.
  const std::string goodA =
      R"({"site": "http://127.0.0.1:18080", "id": "10001", "progress": {"chapterId": "9", "chapterIndex": 9, "fraction": 0.9, "updatedAt": 1800000000}})";
  // The faulty entry is always the third book, which is why the messages below name "第 3 本书".
  auto file = [&](const std::string& second) {
    return R"({"format": "tavelin-shelf", "version": 1, "books": [)" + good + "," + goodA + "," +
           second + "]}";
  };
  // Some cases spoil the whole document; the others keep a valid header and two good books and
  // spoil only the third.
  struct {
    const char* what;
    std::string text;
  } const cases[] = {
      {"not JSON", "{\"format\": \"tavelin-shelf\", "},
      {"empty", ""},
      {"an array", "[]"},
      {"another format", R"({"format": "bookmarks", "version": 1, "books": []})"},
      {"a newer version", R"({"format": "tavelin-shelf", "version": 3, "books": []})"},
      {"books not an array", R"({"format": "tavelin-shelf", "version": 1, "books": {}})"},
      {"no site", file(R"({"id": "2"})")},
      {"empty id", file(R"({"site": "http://x", "id": ""})")},
      {"id a number", file(R"({"site": "http://x", "id": 2})")},
      {"onShelf a string", file(R"({"site": "http://x", "id": "2", "onShelf": "yes"})")},
      {"fraction beyond 1",
       file(
           R"({"site": "http://x", "id": "2", "progress": {"chapterId": "1", "chapterIndex": 1, "fraction": 1.5, "updatedAt": 1}})")},
      {"negative index",
       file(
           R"({"site": "http://x", "id": "2", "progress": {"chapterId": "1", "chapterIndex": -1, "fraction": 0.5, "updatedAt": 1}})")},
      {"progress without time",
       file(
           R"({"site": "http://x", "id": "2", "progress": {"chapterId": "1", "chapterIndex": 1, "fraction": 0.5}})")},
      // What cannot be stored as it is, or is no book id of the site.
      {"a version between", R"({"format": "tavelin-shelf", "version": 1.5, "books": []})"},
      {"version zero", R"({"format": "tavelin-shelf", "version": 0, "books": []})"},
      {"a title outside GBK", file(R"({"site": "http://x", "id": "2", "title": "\ud83d\ude00"})")},
      {"an author outside GBK", file(R"({"site": "http://x", "id": "2", "author": "Ω\u0e01"})")},
      {"an id outside GBK", file(R"({"site": "http://x", "id": "2\ud83d\ude00"})")},
      {"a zero byte in the id", file(R"({"site": "http://x", "id": "2\u00003"})")},
      {"a zero byte in the chapter",
       file(
           R"({"site": "http://x", "id": "2", "progress": {"chapterId": "1\u0000", "chapterIndex": 1, "fraction": 0.5, "updatedAt": 1}})")},
      {"an id that climbs out", file(R"({"site": "http://x", "id": "../x"})")},
      {"an absolute path", file(R"({"site": "http://x", "id": "/abs/path"})")},
      {"an id with a folder", file(R"({"site": "http://x", "id": "a/b"})")},
      {"an id not digits", file(R"({"site": "http://x", "id": "12a"})")},
      {"a negative time", file(R"({"site": "http://x", "id": "2", "addedAt": -5})")},
      {"an absurd time", file(R"({"site": "http://x", "id": "2", "lastReadAt": 99999999999})")},
      {"a negative progress time",
       file(
           R"({"site": "http://x", "id": "2", "progress": {"chapterId": "1", "chapterIndex": 1, "fraction": 0.5, "updatedAt": -1}})")},
  };
  for (const auto& c : cases) {
    GbkText error;
    int imported = -1;
    // imported starts at -1 and must stay there, so the count is written only when the import
    // succeeds.
    EXPECT_FALSE(ImportShelfJson(*store_, c.text, &imported, &error)) << c.what;
    EXPECT_NE(error, "") << c.what;
    EXPECT_EQ(imported, -1) << c.what;
    EXPECT_EQ(ExportShelfJson(*store_), before) << c.what;
  }
  // The reason names the book at fault.
  GbkText error;
  // The third book lacks its site; the message counts books from 1.
  ImportShelfJson(*store_, file(R"({"id": "2"})"), nullptr, &error);
  EXPECT_NE(GbkToUtf8(error).find("第 3 本书"), std::string::npos) << GbkToUtf8(error);
  // A file that cannot be read is refused as well.
  EXPECT_FALSE(ImportShelfFile(*store_, root_ + "/missing.json", nullptr, &error));
  // ... and what is wrong with it.
  ImportShelfJson(*store_, file(R"({"site": "http://x", "id": "2", "title": "\ud83d\ude00"})"),
                  nullptr, &error);
  // After the book number the message names the field at fault.
  EXPECT_NE(GbkToUtf8(error).find("第 3 本书: title"), std::string::npos) << GbkToUtf8(error);
}

TEST_F(LibraryTest, AShelfFileOfVersionOnePointZeroIsImported) {
  GbkText error;
  int imported = 0;
  EXPECT_TRUE(ImportShelfJson(
      *store_,
      R"({"format": "tavelin-shelf", "version": 1.0, "books": [{"site": "http://x", "id": "7", "title": "\u4e03"}]})",
      &imported, &error))
      << GbkToUtf8(error);
  EXPECT_EQ(imported, 1);
  ASSERT_TRUE(FindBook(*store_, {"http://x", "7"}).has_value());
  EXPECT_EQ(FindBook(*store_, {"http://x", "7"})->title, "七"_gbk);
}
