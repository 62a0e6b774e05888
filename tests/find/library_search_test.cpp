// The library's full-text search against a brute-force scan of the same
// plain text, and the index kept right through keeping, replacing, removing,
// building for an old library and damage.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <tuple>

#include "base/charset.h"
#include "base/job.h"
#include "find/library_search.h"
#include "library/chapter_index.h"
#include "library/chapter_lists.h"
#include "library/kept_chapters.h"
#include "library/library_test_env.h"
#include "scrape/chapter_plain_text.h"
#include "shelf/shelf_books.h"

// Readable failures.
void PrintTo(const BookKey& key, std::ostream* out) {
  *out << key.site << "/" << key.bookId;
}

namespace {

// book, chapter id, offset
using Found = std::tuple<BookKey, GbkText, std::int64_t>;

struct Chapter {
  BookKey book;
  GbkText id;
  std::string html;  // UTF-8; kept as GBK
};

// Book A's stored list puts chapter 3 before 1 and 2; chapter 4 is kept but
// not listed, so it comes last.
const std::vector<Chapter> kChapters = {
    {kBookA, "1", "<p>李逍遥走进客栈。Hello World</p><p>客栈里人声鼎沸，李逍遥笑了。</p>"},
    {kBookA, "2", "<p>赵灵儿在仙灵岛。hello again, HELLO!</p><p>ＡＢＣ全角与ａｂｃ，还有abc</p>"},
    {kBookA, "3", "<p>故事到这里是尾巴</p>"},
    {kBookA, "4", "<p>开头又是新的一天。aaaa</p>"},
    {kBookB, "7", "<p>He said \"AND\" then NEAR(x) and a*b, \"quoted\" OR not.</p>"},
    {kBookOtherSite, "1", "<div>李逍遥再次出场&nbsp;客栈</div>"},
};

// Every code point of `text` where `query` begins, ASCII letters compared
// without case, occurrences not overlapping: written without the search's
// code, one code point at a time.
std::vector<std::int64_t> BruteForce(const std::string& text, const std::string& query) {
  auto points = [](const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
      std::size_t n = 1;
      while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
      std::string c = s.substr(i, n);
      if (n == 1 && c[0] >= 'A' && c[0] <= 'Z') c[0] = static_cast<char>(c[0] + 32);
      out.push_back(c);
      i += n;
    }
    return out;
  };
  const auto t = points(text);
  const auto q = points(query);
  std::vector<std::int64_t> offsets;
  for (std::size_t i = 0; !q.empty() && i + q.size() <= t.size();) {
    if (std::equal(q.begin(), q.end(), t.begin() + static_cast<std::ptrdiff_t>(i))) {
      offsets.push_back(static_cast<std::int64_t>(i));
      i += q.size();
    } else {
      ++i;
    }
  }
  return offsets;
}

class LibrarySearchTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    for (const Chapter& chapter : kChapters) Keep(chapter.book, chapter.id, chapter.html);
    std::vector<ChapterRow> rows;
    rows.push_back({true, "", Utf8ToGbk("第一卷"), -1});
    for (const char* id : {"3", "1", "2"}) {
      rows.push_back({false, id, Utf8ToGbk("章"), static_cast<int>(rows.size()) - 1});
    }
    ASSERT_TRUE(StoreChapterList(*store_, kBookA, rows, ListSeenBy::kReader));
  }

  void Keep(const BookKey& book, const GbkText& id, const std::string& html) {
    ASSERT_TRUE(KeepChapter(*store_, book, id, Utf8ToGbk("标题"), Utf8ToGbk(html)));
    texts_[{book, id}] = GbkToUtf8(ChapterBodyText(Utf8ToGbk(html)));
  }

  // The brute-force answer over the chapters the test kept, in the results'
  // order.
  std::vector<Found> Expected(const std::string& query, const std::set<BookKey>* books = nullptr) {
    const std::map<GbkText, int> orderA = {{"3", 0}, {"1", 1}, {"2", 2}};
    std::vector<std::pair<std::tuple<BookKey, int, GbkText>, std::int64_t>> all;
    for (const auto& [where, text] : texts_) {
      const auto& [book, id] = where;
      if (books != nullptr && books->count(book) == 0) continue;
      const int order = book == kBookA && orderA.count(id) ? orderA.at(id) : 100 + std::stoi(id);
      for (const std::int64_t offset : BruteForce(text, query)) {
        all.push_back({{book, order, id}, offset});
      }
    }
    std::sort(all.begin(), all.end());
    std::vector<Found> found;
    for (const auto& [key, offset] : all)
      found.emplace_back(std::get<0>(key), std::get<2>(key), offset);
    return found;
  }

  // What the search gives, checking each snippet against the text.
  std::vector<Found> Search(const std::string& query, SearchScope scope = SearchScope::kAll,
                            int hitsPerBatch = 1) {
    LibrarySearchRequest request;
    request.query = query;
    request.scope = scope;
    request.book = kBookA;
    request.hitsPerBatch = hitsPerBatch;
    std::vector<Found> found;
    const LibrarySearchSummary summary =
        SearchLibrary(*store_, request, [&](std::vector<ChapterHits>&& batch) {
          EXPECT_FALSE(batch.empty());
          for (const ChapterHits& chapter : batch) {
            for (const SearchHit& hit : chapter.hits) {
              found.emplace_back(chapter.book, chapter.chapterId, hit.offset);
              // The snippet's marked place holds the hit.
              const std::vector<std::int64_t> inSnippet = BruteForce(hit.snippet, query);
              EXPECT_NE(std::find(inSnippet.begin(), inSnippet.end(), hit.snippetHitStart),
                        inSnippet.end())
                  << hit.snippet;
            }
          }
        });
    EXPECT_TRUE(summary.ok) << summary.error;
    EXPECT_EQ(summary.hits, static_cast<std::int64_t>(found.size()));
    return found;
  }

  std::map<std::pair<BookKey, GbkText>, std::string> texts_;
};

TEST_F(LibrarySearchTest, EveryQueryLengthMatchesABruteForceScan) {
  const std::vector<std::pair<std::string, std::size_t>> queries = {
      {"李", 3},      // one character
      {"客栈", 3},    // two
      {"李逍遥", 3},  // three: through the index
      {"客栈里人声鼎沸", 1},
      {"hello", 3},  // ASCII without case
      {"HeLLo", 3},
      {"o W", 1},
      {"ＡＢＣ", 1},  // full-width forms are not folded
      {"ａｂｃ", 1},
      {"abc", 1},
      {"aa", 2},        // occurrences do not overlap
      {"尾巴开头", 0},  // never across two chapters
      {"巴\n开", 0},
      {"\"AND\"", 1},  // FTS5 syntax is searched as text
      {"AND", 2},
      {"NEAR(", 1},
      {"a*b", 1},
      {"\"", 4},
      {"\" OR", 1},
      {"　　李", 2},  // the paragraph indent is part of the text
      {"没有这句话", 0},
  };
  for (const auto& [query, count] : queries) {
    SCOPED_TRACE(query);
    const std::vector<Found> expected = Expected(query);
    EXPECT_EQ(expected.size(), count);  // the table's own check on the fixture
    EXPECT_EQ(Search(query), expected);
    EXPECT_EQ(Search(query, SearchScope::kAll, 1000), expected);
  }
}

TEST_F(LibrarySearchTest, ScopesLimitTheBooks) {
  const std::set<BookKey> bookA = {kBookA};
  EXPECT_EQ(Search("李逍遥", SearchScope::kBook), Expected("李逍遥", &bookA));
  EXPECT_EQ(Search("客", SearchScope::kBook), Expected("客", &bookA));
  EXPECT_TRUE(Search("李逍遥", SearchScope::kShelf).empty());
  ASSERT_TRUE(AddToShelf(*store_, BookRecord{kBookOtherSite, "t", "a", "", false, 0, 0}));
  const std::set<BookKey> shelf = {kBookOtherSite};
  EXPECT_EQ(Search("李逍遥", SearchScope::kShelf), Expected("李逍遥", &shelf));
  EXPECT_EQ(Search("客", SearchScope::kShelf), Expected("客", &shelf));
}

TEST_F(LibrarySearchTest, KeepingReplacingAndRemovingUpdateTheIndexAtOnce) {
  // A new chapter, a replaced one and a removed book, each seen by the next
  // search without any rebuild.
  Keep(kBookB, "8", "<p>新来的章节提到了李逍遥</p>");
  Keep(kBookA, "1", "<p>改写后的第一章没有那个名字了</p>");
  for (const char* query : {"李逍遥", "李", "改写后", "客栈里人"}) {
    SCOPED_TRACE(query);
    EXPECT_TRUE(ChapterIndexComplete(*store_));
    EXPECT_EQ(Search(query), Expected(query));
  }
  ASSERT_TRUE(DropKeptChapters(*store_, kBookA));
  for (auto it = texts_.begin(); it != texts_.end();) {
    it = it->first.first == kBookA ? texts_.erase(it) : std::next(it);
  }
  EXPECT_TRUE(ChapterIndexComplete(*store_));
  EXPECT_EQ(Search("hello"), std::vector<Found>());
  EXPECT_EQ(Search("李逍遥"), Expected("李逍遥"));
  EXPECT_EQ(store_->WithDb([](SqliteDb& db) {
    return db.QueryInteger("SELECT count(*) FROM chapter_index_rows");
  }),
            static_cast<std::int64_t>(texts_.size()));
}

TEST_F(LibrarySearchTest, AnOldLibraryIsIndexedInStepsThatCanStop) {
  // A library of the version before the index: its tables gone, opened again.
  ASSERT_TRUE(store_->WithDb([](SqliteDb& db) {
    return db.Execute(
        "DROP TABLE chapter_index; DROP TABLE chapter_index_rows; DROP TABLE chapter_index_state;"
        "PRAGMA user_version = 4");
  }));
  store_.reset();
  store_ = OpenStore();
  ASSERT_NE(store_, nullptr);
  EXPECT_FALSE(ChapterIndexComplete(*store_));

  // Stopped after its first step, it keeps what it did.
  ChapterIndexUpdateOptions options;
  options.chaptersPerStep = 2;
  std::vector<ChapterIndexProgress> steps;
  std::atomic<int> outcome{-1};
  JobHandle job;
  options.progress = [&](const ChapterIndexProgress& progress) {
    steps.push_back(progress);
    if (progress.done > 0) job.RequestStop();
  };
  std::atomic<bool> go{false};
  job = StartJob([&] {
    while (!go) std::this_thread::yield();
    outcome = static_cast<int>(UpdateChapterIndex(*store_, options));
  });
  go = true;
  ASSERT_TRUE(job.WaitFinished());
  EXPECT_EQ(outcome, static_cast<int>(ChapterIndexOutcome::kStopped));
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].done, 2);
  EXPECT_EQ(steps[1].total, static_cast<std::int64_t>(kChapters.size()));
  EXPECT_FALSE(ChapterIndexComplete(*store_));

  steps.clear();
  options.progress = [&](const ChapterIndexProgress& progress) { steps.push_back(progress); };
  EXPECT_EQ(UpdateChapterIndex(*store_, options), ChapterIndexOutcome::kComplete);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front().done, 2);
  EXPECT_EQ(steps.back().done, static_cast<std::int64_t>(kChapters.size()));
  EXPECT_TRUE(ChapterIndexComplete(*store_));
  EXPECT_EQ(Search("李逍遥"), Expected("李逍遥"));
}

TEST_F(LibrarySearchTest, ADamagedOrMissingIndexIsBuiltAgain) {
  const std::vector<std::pair<const char*, const char*>> damages = {
      {"dropped", "DROP TABLE chapter_index"},
      {"structure overwritten",
       "UPDATE chapter_index_data SET block = x'0102030405060708' "
       "WHERE id = 10"},
      {"text lost", "DELETE FROM chapter_index_content"},
      {"rows lost", "DELETE FROM chapter_index_rows WHERE id % 2 = 0"},
  };
  for (const auto& [name, sql] : damages) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(store_->WithDb([&](SqliteDb& db) { return db.Execute(sql); }));
    // Keeping a chapter still works, the index being what it is.
    Keep(kBookB, "9", std::string("<p>损坏之时李逍遥又来了") + name + "</p>");
    for (const char* query : {"李逍遥", "客栈", "hello"}) {
      SCOPED_TRACE(query);
      EXPECT_EQ(Search(query), Expected(query));
    }
    EXPECT_TRUE(ChapterIndexComplete(*store_));
    // Never taken for damage of the library, which would move it aside.
    EXPECT_FALSE(store_->DamageSeen());
    // A chapter kept after the rebuild is found as before.
    Keep(kBookB, "10", std::string("<p>重建之后李逍遥又来了") + name + "</p>");
    EXPECT_EQ(Search("李逍遥"), Expected("李逍遥"));
  }
}

TEST_F(LibrarySearchTest, TheIntegrityCheckFindsDamageASearchWouldMiss) {
  // Every query still runs, yet the index no longer answers for the text.
  const std::vector<std::pair<const char*, const char*>> damages = {
      {"text changed", "UPDATE chapter_index_content SET c0 = '另一段文字' WHERE id = 1"},
      {"leaves emptied",
       "UPDATE chapter_index_data SET block = zeroblob(length(block)) "
       "WHERE id > 10"},
  };
  for (const auto& [name, sql] : damages) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(store_->WithDb([&](SqliteDb& db) { return db.Execute(sql); }));
    ChapterIndexUpdateOptions options;
    options.checkIntegrity = true;
    EXPECT_EQ(UpdateChapterIndex(*store_, options), ChapterIndexOutcome::kComplete);
    for (const char* query : {"李逍遥", "hello"}) EXPECT_EQ(Search(query), Expected(query));
    EXPECT_FALSE(store_->DamageSeen());
  }
}

TEST_F(LibrarySearchTest, ANewSearchStopsTheOneBefore) {
  // The first search is held inside its first batch while the second
  // starts: it hands on nothing more and never says it ended. Enough
  // chapters for more than one batch.
  for (int i = 100; i < 200; ++i) Keep(kBookB, std::to_string(i), "<p>又见李逍遥</p>");
  LibrarySearchJob job;
  std::mutex mutex;
  std::condition_variable changed;
  bool firstHeld = false;
  bool release = false;
  std::atomic<int> firstBatches{0};
  std::atomic<bool> firstDone{false};
  std::atomic<std::int64_t> secondHits{-1};
  LibrarySearchRequest first;
  first.query = "李";
  first.hitsPerBatch = 1;
  job.Start(
      store_, first,
      [&](std::vector<ChapterHits>&&) {
        ++firstBatches;
        std::unique_lock<std::mutex> lock(mutex);
        firstHeld = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
      },
      [&](const LibrarySearchSummary&) { firstDone = true; });
  const JobHandle firstJob = job.handle();
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return firstHeld; });
  }
  LibrarySearchRequest second;
  second.query = "客栈";
  job.Start(store_, second, {},
            [&](const LibrarySearchSummary& summary) { secondHits = summary.hits; });
  const JobHandle secondJob = job.handle();
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  changed.notify_all();
  ASSERT_TRUE(firstJob.WaitFinished());
  ASSERT_TRUE(secondJob.WaitFinished());
  EXPECT_EQ(firstBatches, 1);
  EXPECT_FALSE(firstDone);
  EXPECT_EQ(secondHits, static_cast<std::int64_t>(Expected("客栈").size()));
}

TEST(FindOccurrencesTest, CountsCodePointsAndFoldsOnlyAscii) {
  const std::vector<std::tuple<std::string, std::string, std::vector<std::int64_t>>> cases = {
      {"甲乙丙甲乙", "甲乙", {0, 3}},
      {"aAaA", "aa", {0, 2}},
      {"Ａa", "ａ", {}},
      {"éÉe", "é", {0}},
      {"x", "", {}},
  };
  for (const auto& [text, query, offsets] : cases) {
    EXPECT_EQ(FindOccurrences(text, query), offsets) << text << " / " << query;
  }
}

}  // namespace
