// New-chapter checks against the in-process sample site: chapters added
// between two checks are counted, a failing book shows failed, the runner
// checks a book at most once an hour unless forced, and stops on request.

#include <atomic>
#include <thread>

#include "base/job.h"
#include "library/chapter_lists.h"
#include "library/library_test_env.h"
#include "sample_site.h"
#include "shelf/new_chapter_check.h"

using namespace sample_site;

class NewChapterCheckTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_GT(site_.Start(), 0);
  }

  ChapterCheckRequest Request(int bookId) const {
    return {{site_.BaseUrl(), std::to_string(bookId)}, site_.BaseUrl() + ChapterListPath(bookId)};
  }
  int ChaptersOf(int bookId) const { return site_.catalogue().FindBook(bookId)->chapterCount; }

  SampleSite site_;
};

TEST_F(NewChapterCheckTest, ChaptersAddedBetweenTwoChecksAreCounted) {
  const ChapterCheckRequest book = Request(kLongBookId);
  ChapterCheckOutcome first = CheckNewChapters(*store_, book.key, book.chapterListUrl);
  ASSERT_TRUE(first.ok) << first.failure;
  EXPECT_EQ(first.chapterCount, ChaptersOf(kLongBookId));
  EXPECT_EQ(first.newChapters, 0);  // the first list is the starting point

  site_.AddChapters(kLongBookId, 4);
  ChapterCheckOutcome second = CheckNewChapters(*store_, book.key, book.chapterListUrl);
  ASSERT_TRUE(second.ok) << second.failure;
  EXPECT_EQ(second.newChapters, 4);
  const ChapterCheckState state = ChapterCheck(*store_, book.key);
  EXPECT_EQ(state.state, ChapterCheckState::State::kChecked);
  EXPECT_EQ(state.newChapters, 4);
  const std::vector<ChapterRow> rows = StoredChapterList(*store_, book.key);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(ChaptersOf(kLongBookId) + 4));
  const Chapter last =
      site_.catalogue().ChapterAt(*site_.ServedBook(kLongBookId), ChaptersOf(kLongBookId) + 3);
  EXPECT_EQ(rows.back().chapterId, std::to_string(last.number));
  EXPECT_EQ(rows.back().title, last.title);

  // The reader reads the list: nothing new any more.
  ASSERT_TRUE(StoreChapterList(*store_, book.key, rows, ListSeenBy::kReader));
  EXPECT_EQ(ChapterCheck(*store_, book.key).newChapters, 0);
}

TEST_F(NewChapterCheckTest, AFailingBookShowsFailedNotZero) {
  const ChapterCheckRequest book = Request(kTitleKeywordBookId);
  ASSERT_TRUE(CheckNewChapters(*store_, book.key, book.chapterListUrl).ok);
  site_.AddChapters(kTitleKeywordBookId, 2);
  const std::string path = ChapterListPath(kTitleKeywordBookId);

  Misbehaviour status;
  status.status = 500;
  Misbehaviour errorPage;
  errorPage.errorPage = true;
  Misbehaviour empty;
  empty.emptyBody = true;
  for (const Misbehaviour& misbehaviour : {status, errorPage, empty}) {
    site_.SetMisbehaviour(path, misbehaviour);
    const ChapterCheckOutcome outcome = CheckNewChapters(*store_, book.key, book.chapterListUrl);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.failure, "");
    const ChapterCheckState state = ChapterCheck(*store_, book.key);
    EXPECT_EQ(state.state, ChapterCheckState::State::kFailed);
    EXPECT_EQ(state.failure, outcome.failure);
    // The list of the good check stays.
    EXPECT_EQ(StoredChapterList(*store_, book.key).size(),
              static_cast<std::size_t>(ChaptersOf(kTitleKeywordBookId)));
  }
  site_.ClearAllMisbehaviour();
  const ChapterCheckOutcome again = CheckNewChapters(*store_, book.key, book.chapterListUrl);
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.newChapters, 2);
  EXPECT_EQ(ChapterCheck(*store_, book.key).state, ChapterCheckState::State::kChecked);
}

TEST_F(NewChapterCheckTest, TheRunnerChecksEachBookAtMostOnceAnHourUnlessForced) {
  std::vector<ChapterCheckRequest> books;
  for (int id = kFirstBookId; id < kFirstBookId + 6; ++id) books.push_back(Request(id));
  Misbehaviour broken;
  broken.status = 503;
  site_.SetMisbehaviour(ChapterListPath(kShortIntroBookId), broken);

  std::atomic<int> reported{0};
  std::vector<ChapterCheckOutcome> outcomes = CheckBooksForNewChapters(
      *store_, books, {},
      [&](const ChapterCheckRequest&, const ChapterCheckOutcome&) { ++reported; });
  ASSERT_EQ(outcomes.size(), books.size());
  EXPECT_EQ(reported.load(), 6);
  for (std::size_t i = 0; i < books.size(); ++i) {
    const bool broke = books[i].key.bookId == std::to_string(kShortIntroBookId);
    EXPECT_EQ(outcomes[i].ok, !broke) << i;
    EXPECT_FALSE(outcomes[i].skipped);
    EXPECT_EQ(ChapterCheck(*store_, books[i].key).state,
              broke ? ChapterCheckState::State::kFailed : ChapterCheckState::State::kChecked);
  }

  // Half an hour later every book is skipped and no request is made; an
  // hour later they are checked again; forced, at once.
  site_.ClearRequestLog();
  site_.AddChapters(kLongBookId, 1);
  now_ += 1800;
  outcomes = CheckBooksForNewChapters(*store_, books);
  for (const ChapterCheckOutcome& outcome : outcomes) EXPECT_TRUE(outcome.skipped);
  EXPECT_TRUE(site_.RequestLog().empty());
  now_ += 1800;
  outcomes = CheckBooksForNewChapters(*store_, books);
  EXPECT_FALSE(outcomes[0].skipped);
  EXPECT_EQ(outcomes[0].newChapters, 1);
  EXPECT_EQ(site_.RequestLog().size(), books.size());
  ChapterCheckRunOptions force;
  force.force = true;
  outcomes = CheckBooksForNewChapters(*store_, books, force);
  for (const ChapterCheckOutcome& outcome : outcomes) EXPECT_FALSE(outcome.skipped);
  EXPECT_EQ(site_.RequestLog().size(), 2 * books.size());
}

TEST_F(NewChapterCheckTest, TheRunnerStopsOnRequest) {
  // Every list answers slowly; the job is stopped while the first two wait.
  std::vector<ChapterCheckRequest> books;
  for (int id = kFirstBookId; id < kFirstBookId + 8; ++id) books.push_back(Request(id));
  Misbehaviour slow;
  slow.delay = std::chrono::milliseconds(30000);
  site_.SetMisbehaviour("/html/*", slow);
  std::vector<ChapterCheckOutcome> outcomes;
  JobHandle job = StartJob([&] { outcomes = CheckBooksForNewChapters(*store_, books); });
  // Wait until both workers have asked for a list.
  for (int i = 0; i < 6000 && site_.RequestLog().size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // A third worker would have asked by now as well.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(site_.RequestLog().size(), 2u);  // never more than two at a time
  job.RequestStop();
  ASSERT_TRUE(job.WaitFinished(20000));
  ASSERT_EQ(outcomes.size(), books.size());
  for (const ChapterCheckOutcome& outcome : outcomes) {
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.ok);
  }
  // Nothing was recorded for a stopped check.
  for (const ChapterCheckRequest& book : books)
    EXPECT_EQ(ChapterCheck(*store_, book.key).state, ChapterCheckState::State::kNeverChecked);
  site_.Stop();
}
