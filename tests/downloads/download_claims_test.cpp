// One download of a book at a time: the claim in the library decides
// between two stores on one file and between programs (a live other process
// holds it, a gone or silent one is taken over), and a second DownloadBook of
// a running book is refused without touching the running one's record.

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/job.h"
#include "downloads/book_download.h"
#include "downloads/download_claims.h"
#include "library/chapter_lists.h"
#include "library/kept_chapters.h"
#include "library/library_test_env.h"
#include "shelf/new_chapter_check.h"
#include "sample_site.h"
#include "shelf/new_chapter_check.h"

using namespace sample_site;
using namespace std::chrono_literals;

namespace {

// The id of a process that has ended.
std::int64_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Another program that is running: the one that started the test.
DownloadOwner OtherProgram() {
  DownloadOwner owner;
  owner.pid = ::getppid();
  owner.run = 1;
  return owner;
}

}  // namespace

class DownloadClaimTest : public LibraryTest {};

TEST_F(DownloadClaimTest, AClaimIsTakenOverOnlyWhenItsOwnerIsGone) {
  struct Case {
    const char* what;
    DownloadOwner holder;
    std::int64_t silentFor;  // seconds since the holder renewed
    ClaimAnswer expected;
  };
  const DownloadOwner ended{EndedProcess(), 1};
  const DownloadOwner leftHere{::getpid(), 999'999};  // a run of this process not running
  const Case cases[] = {
      {"another program, renewed just now", OtherProgram(), 0, ClaimAnswer::kBusy},
      {"another program, renewed within the limit", OtherProgram(), kDownloadClaimStaleSeconds - 1,
       ClaimAnswer::kBusy},
      {"another program, silent past the limit", OtherProgram(), kDownloadClaimStaleSeconds,
       ClaimAnswer::kClaimed},
      {"a program that has ended", ended, 0, ClaimAnswer::kClaimed},
      {"a run of this program that is not running", leftHere, 0, ClaimAnswer::kClaimed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BookKey key{kBookA.site, std::string("claim-") + c.what};
    const std::int64_t then = now_;
    // The holder's claim as its program wrote it.
    ASSERT_TRUE(store_->WithDb([&](SqliteDb& db) {
      Statement write(db, "INSERT INTO download_claims VALUES (?1, ?2, ?3, ?4, ?5, ?5)");
      write.Bind(1, key.site).Bind(2, key.bookId).Bind(3, c.holder.pid).Bind(4, c.holder.run);
      write.Bind(5, then);
      return write.Run();
    }));
    now_ += c.silentFor;
    const DownloadOwner me = NewDownloadOwner();
    DownloadClaim holder;
    EXPECT_EQ(ClaimDownload(*store_, key, me, &holder), c.expected);
    const std::optional<DownloadClaim> stored = FindDownloadClaim(*store_, key);
    ASSERT_TRUE(stored);
    if (c.expected == ClaimAnswer::kBusy) {
      EXPECT_EQ(holder.owner.pid, c.holder.pid);
      EXPECT_EQ(holder.since, then);
      EXPECT_EQ(stored->owner.pid, c.holder.pid);
    } else {
      EXPECT_EQ(stored->owner.pid, me.pid);
      EXPECT_EQ(stored->owner.run, me.run);
      EXPECT_EQ(stored->since, now_.load());
    }
    ReleaseDownloadClaim(*store_, key, me);
  }
}

TEST_F(DownloadClaimTest, TwoStoresOnOneFileNeverBothHoldABook) {
  const std::shared_ptr<LibraryStore> second = OpenStore();
  ASSERT_TRUE(second);
  const DownloadOwner first = NewDownloadOwner();
  const DownloadOwner other = NewDownloadOwner();
  ASSERT_EQ(ClaimDownload(*store_, kBookA, first), ClaimAnswer::kClaimed);
  DownloadClaim holder;
  EXPECT_EQ(ClaimDownload(*second, kBookA, other, &holder), ClaimAnswer::kBusy);
  EXPECT_EQ(holder.owner.run, first.run);
  // Another book, or the same id on another site, is free.
  EXPECT_EQ(ClaimDownload(*second, kBookOtherSite, other), ClaimAnswer::kClaimed);
  // Claiming again is renewing: the owner keeps it.
  EXPECT_EQ(ClaimDownload(*store_, kBookA, first), ClaimAnswer::kClaimed);
  // A release by one that does not hold it leaves the claim.
  EXPECT_TRUE(ReleaseDownloadClaim(*second, kBookA, other));
  EXPECT_EQ(ClaimDownload(*second, kBookA, other), ClaimAnswer::kBusy);
  EXPECT_TRUE(ReleaseDownloadClaim(*store_, kBookA, first));
  EXPECT_EQ(ClaimDownload(*second, kBookA, other), ClaimAnswer::kClaimed);
  EXPECT_FALSE(RenewDownloadClaim(*store_, kBookA, first)) << "no longer first's";
  EXPECT_TRUE(RenewDownloadClaim(*second, kBookA, other));
  ReleaseDownloadClaim(*second, kBookA, other);
  ReleaseDownloadClaim(*second, kBookOtherSite, other);

  // Claims at the same moment from both stores: one wins, every round.
  for (int round = 0; round < 20; ++round) {
    const BookKey key{kBookB.site, "race-" + std::to_string(round)};
    const DownloadOwner a = NewDownloadOwner();
    const DownloadOwner b = NewDownloadOwner();
    std::atomic<bool> go{false};
    ClaimAnswer answerA = ClaimAnswer::kFailed;
    ClaimAnswer answerB = ClaimAnswer::kFailed;
    std::thread ta([&] {
      while (!go) std::this_thread::yield();
      answerA = ClaimDownload(*store_, key, a);
    });
    std::thread tb([&] {
      while (!go) std::this_thread::yield();
      answerB = ClaimDownload(*second, key, b);
    });
    go = true;
    ta.join();
    tb.join();
    EXPECT_NE(answerA, ClaimAnswer::kFailed) << round;
    EXPECT_NE(answerB, ClaimAnswer::kFailed) << round;
    EXPECT_NE(answerA == ClaimAnswer::kClaimed, answerB == ClaimAnswer::kClaimed) << round;
    ReleaseDownloadClaim(*store_, key, a);
    ReleaseDownloadClaim(*second, key, b);
  }
}

class DownloadOnceTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_GT(site_.Start(), 0);
    key_ = {site_.BaseUrl(), std::to_string(kLongBookId)};
    const std::string listUrl = site_.BaseUrl() + ChapterListPath(kLongBookId);
    ASSERT_TRUE(CheckNewChapters(*store_, key_, listUrl).ok);
    ASSERT_TRUE(SaveChapterListAddress(*store_, key_, listUrl));
  }

  static SampleSiteOptions SmallSite() {
    SampleSiteOptions options;
    options.catalogue.chapters = 8;
    return options;
  }
  static BookDownloadOptions Quick() {
    BookDownloadOptions options;
    options.pause = 0ms;
    options.retryWait = 5ms;
    return options;
  }

  SampleSite site_{SmallSite()};
  BookKey key_;
};

TEST_F(DownloadOnceTest, ASecondStartOfARunningBookIsRefusedInThisProgramAndOnTheFile) {
  // A slow first download, stopped once both refusals are seen.
  Misbehaviour slow;
  slow.delay = 150ms;
  site_.SetMisbehaviour("/html/*", slow);
  std::atomic<int> done{-1};
  BookDownloadResult first;
  BookDownloadOptions options = Quick();
  std::atomic<DownloadState> stopAs{DownloadState::kPaused};
  options.stopAs = &stopAs;
  JobHandle job = StartJob([&] {
    first = DownloadBook(*store_, key_, options,
                         [&](const BookDownloadProgress& progress) { done = progress.done; });
  });
  for (int i = 0; i < 6000 && done < 1; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_GE(done.load(), 1);
  const std::optional<DownloadRecord> before = FindDownload(*store_, key_);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->state, DownloadState::kRunning);

  site_.ClearRequestLog();
  // The same store, and a second store on the file (as another window of a
  // program with its own store would have).
  const std::shared_ptr<LibraryStore> second = OpenStore();
  ASSERT_TRUE(second);
  for (LibraryStore* store : {store_.get(), second.get()}) {
    const BookDownloadResult refused = DownloadBook(*store, key_, Quick());
    EXPECT_TRUE(refused.alreadyRunning);
    EXPECT_EQ(refused.error, AlreadyDownloadingText());
    EXPECT_EQ(refused.total, 0);
  }
  // The running download's record is its own still.
  const std::optional<DownloadRecord> during = FindDownload(*store_, key_);
  ASSERT_TRUE(during);
  EXPECT_EQ(during->state, DownloadState::kRunning);
  EXPECT_GE(during->done, before->done);

  job.RequestStop();
  ASSERT_TRUE(job.WaitFinished(30000));
  EXPECT_FALSE(first.alreadyRunning);
  EXPECT_EQ(first.state, DownloadState::kPaused);
  EXPECT_EQ(FindDownload(*store_, key_)->state, DownloadState::kPaused);
  EXPECT_FALSE(FindDownloadClaim(*store_, key_)) << "an ended download lets go";

  // Once it has ended, the book downloads again from either store.
  site_.ClearAllMisbehaviour();
  const BookDownloadResult again = DownloadBook(*second, key_, Quick());
  EXPECT_FALSE(again.alreadyRunning);
  EXPECT_TRUE(again.complete());
}

TEST_F(DownloadOnceTest, AnotherProgramsDownloadIsLeftAloneUntilItFallsSilent) {
  ASSERT_EQ(ClaimDownload(*store_, key_, OtherProgram()), ClaimAnswer::kClaimed);
  DownloadRecord theirs;
  theirs.key = key_;
  theirs.state = DownloadState::kRunning;
  theirs.total = 8;
  theirs.done = 3;
  ASSERT_TRUE(SaveDownload(*store_, theirs));

  site_.ClearRequestLog();
  const BookDownloadResult refused = DownloadBook(*store_, key_, Quick());
  EXPECT_TRUE(refused.alreadyRunning);
  EXPECT_NE(refused.error.find(std::to_string(::getppid())), std::string::npos) << refused.error;
  EXPECT_EQ(KeptChapterCount(*store_, key_), 0);
  EXPECT_EQ(FindDownload(*store_, key_)->done, 3);
  EXPECT_TRUE(site_.RequestLog().empty());

  // Silent for longer than the limit: taken over, and the book comes whole.
  now_ += kDownloadClaimStaleSeconds;
  const BookDownloadResult taken = DownloadBook(*store_, key_, Quick());
  EXPECT_FALSE(taken.alreadyRunning);
  EXPECT_TRUE(taken.complete());
  EXPECT_TRUE(WholeListKept(*store_, key_));
  EXPECT_FALSE(FindDownloadClaim(*store_, key_));
}
