// Two libraries as two computers, syncing through a real WebDAV server
// (rclone) on the loopback interface.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <latch>

#include "base/charset.h"
#include "base/gbk_literal.h"
#include "base/job.h"
#include "library/reading_progress.h"
#include "shelf/shelf_books.h"
#include "support/private_home.h"
#include "sync/sync_library.h"
#include "sync/sync_run.h"
#include "sync/webdav_server.h"

namespace {

const BookKey kBook{"sample-site", "10001"};
const BookKey kOtherBook{"sample-site", "10002"};
// The folder on the server, below root_/server, that holds each computer's sync file.
constexpr const char* kFolder = "tavelin";

// One computer: its own library, on a clock that is the test's real time
// plus how far this computer's clock runs ahead.
struct Computer {
  std::shared_ptr<LibraryStore> store;
  // This points at the fixture's real time, which must outlive the Computer.
  const std::atomic<std::int64_t>* realMs = nullptr;
  std::int64_t aheadMs = 0;

  std::int64_t WallMs() const { return realMs->load() + aheadMs; }

  // The sync runs with this computer's own wall clock. onStep lets a test act at a given step, for
  // example to stop the job or the server.
  SyncOutcome Sync(const WebDavAccount& account, std::function<void(SyncStep)> onStep = {}) {
    SyncOptions options;
    options.wallClock = [this] { return WallMs(); };
    options.onStep = std::move(onStep);
    return RunSync(*store, account, options);
  }

  // Reading marks the book as read and saves a place whose chapter id and title follow the chapter
  // number, as in the merge tests.
  void Read(const BookKey& key, int chapter, double fraction = 0.25) {
    BookRecord book;
    book.key = key;
    book.title = "书"_gbk + key.bookId;
    ASSERT_TRUE(NoteBookRead(*store, book));
    const ReadingProgress place{std::to_string(1000000 + chapter),
                                "第"_gbk + std::to_string(chapter) + "章"_gbk,
                                chapter,
                                fraction,
                                0,
                                -1};
    ASSERT_TRUE(SaveProgress(*store, key, place));
  }

  // A book the library does not know counts as not on the shelf.
  bool OnShelf(const BookKey& key) const {
    const std::optional<BookRecord> book = FindBook(*store, key);
    return book && book->onShelf;
  }
};

class SyncServerTest : public PrivateHomeTest {
 protected:
  // Each test starts a fresh WebDAV server (rclone) whose log is shown if it fails to start, then
  // opens two separate libraries, "a" and "b".
  void SetUp() override {
    PrivateHomeTest::SetUp();
    std::filesystem::create_directories(root_ + "/server");
    server_ = std::make_unique<WebDavTestServer>(root_ + "/server", root_ + "/rclone.log");
    ASSERT_TRUE(server_->Start()) << ReadFile(root_ + "/rclone.log");
    a_ = Open("a");
    b_ = Open("b");
  }

  // The server and both stores are released before the base class's teardown runs.
  void TearDown() override {
    server_.reset();
    a_.store.reset();
    b_.store.reset();
    PrivateHomeTest::TearDown();
  }

  // The library's clock is in seconds, and for "a" it is shifted by aAheadMs_. The lambda reads
  // aAheadMs_ at each call, so a test that sets it after SetUp still shifts a's clock. EXPECT_NE
  // lets a failed open return a computer with a null store.
  Computer Open(const std::string& name) {
    LibraryStore::OpenResult opened = LibraryStore::Open(root_ + "/" + name);
    EXPECT_NE(opened.store, nullptr) << opened.error;
    Computer computer;
    computer.store = opened.store;
    computer.realMs = &realMs_;
    if (opened.store) {
      opened.store->SetClock(
          [this, name] { return (realMs_.load() + (name == "a" ? aAheadMs_ : 0)) / 1000; });
    }
    return computer;
  }

  WebDavAccount Account() const { return server_->Account(kFolder); }

  // Moves the test's real time on.
  void Pass(std::int64_t ms) { realMs_ += ms; }

  // The path of this computer's file on disk, in the server's folder, named from its machine id.
  std::string ServerFile(const Computer& computer) {
    return root_ + "/server/" + kFolder + "/" + SyncFileName(SyncMachineId(*computer.store));
  }

  // A good sync both succeeds and leaves out no other computer's file.
  void ExpectSynced(Computer& computer) {
    const SyncOutcome outcome = computer.Sync(Account());
    EXPECT_TRUE(outcome.ok) << GbkToUtf8(outcome.error);
    EXPECT_TRUE(outcome.refused.empty());
  }

  // The time is atomic because a sync can run on a job's thread while this thread reads it.
  std::atomic<std::int64_t> realMs_{1'700'000'000'000};
  std::int64_t aAheadMs_ = 0;
  std::unique_ptr<WebDavTestServer> server_;
  Computer a_;
  Computer b_;
};

TEST_F(SyncServerTest, APlaceReadOnOneComputerIsOfferedOnTheOther) {
  // a reads chapter 12 and uploads. A minute later b syncs and gets the book on its shelf, but
  // only as an offer of the place.
  a_.Read(kBook, 12, 0.5);
  ExpectSynced(a_);
  EXPECT_TRUE(std::filesystem::exists(ServerFile(a_)));
  Pass(60'000);
  ExpectSynced(b_);

  EXPECT_TRUE(b_.OnShelf(kBook));
  EXPECT_FALSE(LoadProgress(*b_.store, kBook).has_value()) << "never moved silently";
  const std::optional<SyncProgressEntry> offer = FindSyncOffer(*b_.store, kBook);
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(offer->place.chapterIndex, 12);
  EXPECT_EQ(offer->place.chapterTitle, "第12章"_gbk);
  EXPECT_EQ(offer->machine, SyncMachineId(*a_.store));

  // Accepting the offer copies the place into b's progress and clears the offer.
  ASSERT_TRUE(AcceptSyncOffer(*b_.store, kBook));
  const std::optional<ReadingProgress> taken = LoadProgress(*b_.store, kBook);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->chapterId, "1000012");
  EXPECT_DOUBLE_EQ(taken->fraction, 0.5);
  EXPECT_FALSE(FindSyncOffer(*b_.store, kBook).has_value());

  // Both now stand at one place: nothing more is offered either way.
  Pass(60'000);
  ExpectSynced(b_);
  ExpectSynced(a_);
  EXPECT_FALSE(FindSyncOffer(*a_.store, kBook).has_value());
  EXPECT_FALSE(FindSyncOffer(*b_.store, kBook).has_value());
}

TEST_F(SyncServerTest, ADeclinedPlaceIsNotOfferedAgainButALaterOneIs) {
  a_.Read(kBook, 3);
  ExpectSynced(a_);
  // b has its own older place, chapter 1, when a's chapter 5 arrives.
  b_.Read(kBook, 1);
  Pass(1000);
  a_.Read(kBook, 5);
  ExpectSynced(a_);
  ExpectSynced(b_);
  ASSERT_TRUE(FindSyncOffer(*b_.store, kBook).has_value());
  ASSERT_TRUE(DeclineSyncOffer(*b_.store, kBook));
  // Once declined, the same place stays unoffered after another sync, and b remains at chapter 1.
  ExpectSynced(b_);
  EXPECT_FALSE(FindSyncOffer(*b_.store, kBook).has_value());
  EXPECT_EQ(LoadProgress(*b_.store, kBook)->chapterIndex, 1);
  Pass(60'000);
  // A later reading on a is a new place and is offered again.
  a_.Read(kBook, 9);
  ExpectSynced(a_);
  ExpectSynced(b_);
  const std::optional<SyncProgressEntry> offer = FindSyncOffer(*b_.store, kBook);
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(offer->place.chapterIndex, 9);
}

TEST_F(SyncServerTest, BooksReadOnBothComputersAreKeptOnBoth) {
  a_.Read(kBook, 2);
  b_.Read(kOtherBook, 7);
  ExpectSynced(a_);
  ExpectSynced(b_);
  // a syncs a second time to read b's file, which b uploaded after a's first sync.
  ExpectSynced(a_);
  for (Computer* computer : {&a_, &b_}) {
    EXPECT_TRUE(computer->OnShelf(kBook));
    EXPECT_TRUE(computer->OnShelf(kOtherBook));
  }
  // Each computer keeps its own place and gets the other's book place only as an offer.
  EXPECT_EQ(LoadProgress(*a_.store, kBook)->chapterIndex, 2);
  EXPECT_EQ(LoadProgress(*b_.store, kOtherBook)->chapterIndex, 7);
  EXPECT_EQ(FindSyncOffer(*a_.store, kOtherBook)->place.chapterIndex, 7);
  EXPECT_EQ(FindSyncOffer(*b_.store, kBook)->place.chapterIndex, 2);
}

TEST_F(SyncServerTest, ARemovalReachesTheOtherComputerAndStays) {
  a_.Read(kBook, 2);
  a_.Read(kOtherBook, 4);
  ExpectSynced(a_);
  ExpectSynced(b_);
  ASSERT_TRUE(b_.OnShelf(kBook));

  // A minute passes so the removal's stamp is later than the listings both computers uploaded.
  Pass(60'000);
  ASSERT_TRUE(RemoveFromShelf(*a_.store, kBook));
  ExpectSynced(a_);
  ExpectSynced(b_);
  EXPECT_FALSE(b_.OnShelf(kBook));
  EXPECT_TRUE(b_.OnShelf(kOtherBook));
  // Round after round, neither computer's older listing brings it back.
  for (int round = 0; round < 2; ++round) {
    Pass(60'000);
    ExpectSynced(a_);
    ExpectSynced(b_);
  }
  EXPECT_FALSE(a_.OnShelf(kBook));
  EXPECT_FALSE(b_.OnShelf(kBook));
  // Putting it back later is a change like any other.
  Pass(60'000);
  // Adding the book back later is newer than the removal, so it reaches a.
  ASSERT_TRUE(AddToShelf(*b_.store, {kBook, "书"_gbk, "", "", true, 0, 0}));
  ExpectSynced(b_);
  ExpectSynced(a_);
  EXPECT_TRUE(a_.OnShelf(kBook));
}

TEST_F(SyncServerTest, AnUploadStoppedHalfwayLeavesTheOldFileReadable) {
  a_.Read(kBook, 3);
  ExpectSynced(a_);
  const std::string before = ReadFile(ServerFile(a_));
  ASSERT_NE(before, "");

  // The next upload's job is stopped as it starts writing; what a killed
  // upload leaves behind (half a file under the temporary name) is there too.
  Pass(60'000);
  a_.Read(kBook, 8);
  SyncOutcome stopped;
  JobHandle job;
  // The latch keeps the job from starting the sync until StartJob has returned and job is
  // assigned, because the step callback calls job.RequestStop().
  std::latch started(1);
  job = StartJob([&] {
    started.wait();
    stopped = a_.Sync(Account(), [&job](SyncStep step) {
      // The job is stopped as soon as the upload step begins.
      if (step == SyncStep::kWriting) job.RequestStop();
    });
  });
  started.count_down();
  // Waits up to 60 seconds for the job to end.
  ASSERT_TRUE(job.WaitFinished(60'000));
  EXPECT_FALSE(stopped.ok);
  EXPECT_EQ(stopped.serverError, WebDavError::kStopped);
  // Half of the old file is written under the temporary name, as a killed upload would leave it.
  WriteFile(root_ + "/server/" + kFolder + "/" +
                WebDavFolder::TemporaryName(SyncFileName(SyncMachineId(*a_.store))),
            before.substr(0, before.size() / 2));
  // The real file name still holds the old, whole file.
  EXPECT_EQ(ReadFile(ServerFile(a_)), before);

  // b reads a's old file, so it is offered chapter 3.
  ExpectSynced(b_);
  std::optional<SyncProgressEntry> offer = FindSyncOffer(*b_.store, kBook);
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(offer->place.chapterIndex, 3) << "the old file, whole";

  // The next sync of A goes through and brings the later place.
  ExpectSynced(a_);
  ExpectSynced(b_);
  offer = FindSyncOffer(*b_.store, kBook);
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(offer->place.chapterIndex, 8);
}

TEST_F(SyncServerTest, AClockAnHourAheadDoesNotKeepItsPlaceWinning) {
  // a's library clock and its sync wall clock both run an hour ahead.
  aAheadMs_ = 3'600'000;
  a_.aheadMs = aAheadMs_;
  a_.Read(kBook, 10);
  ExpectSynced(a_);
  Pass(60'000);
  ExpectSynced(b_);
  ASSERT_TRUE(AcceptSyncOffer(*b_.store, kBook));
  // B reads on, ten minutes later by real time, fifty minutes before A's
  // clock's time of its reading.
  Pass(600'000);
  b_.Read(kBook, 11);
  ExpectSynced(b_);
  ExpectSynced(a_);
  const std::optional<SyncProgressEntry> offer = FindSyncOffer(*a_.store, kBook);
  ASSERT_TRUE(offer.has_value()) << "B's later reading wins on A";
  EXPECT_EQ(offer->place.chapterIndex, 11);
  // a is only offered b's place, and its own progress stays at chapter 10.
  EXPECT_EQ(LoadProgress(*a_.store, kBook)->chapterIndex, 10);
}

TEST_F(SyncServerTest, MalformedAndOversizedFilesAreLeftOutWhole) {
  a_.Read(kBook, 3);
  ExpectSynced(a_);
  const std::string folder = root_ + "/server/" + kFolder + "/";
  // A file whose one entry is hostile among good ones, and one far too large.
  std::string hostile = ReadFile(ServerFile(a_));
  const std::string machine = SyncMachineId(*a_.store);
  const std::string badMachine = "badbadbadbad0001";
  // Every copy of a's machine id in the text is replaced with one of the same length, so the
  // search can go on from at + 1.
  for (std::size_t at = hostile.find(machine); at != std::string::npos;
       at = hostile.find(machine, at + 1))
    hostile.replace(at, machine.size(), badMachine);
  const std::size_t id = hostile.find("\"10001\"");
  ASSERT_NE(id, std::string::npos);
  std::string good = hostile;
  // 7 is the length of "\"10001\"" with its quotes. Only the first occurrence becomes a path,
  // which makes one entry hostile.
  hostile.replace(id, 7, "\"../../../etc/passwd\"");
  WriteFile(folder + SyncFileName(badMachine), hostile);
  const std::string hugeMachine = "badbadbadbad0002";
  // The good text loses its last two bytes, gets kMaxSyncFileBytes spaces, and ends with "}\n".
  // The result is over the size cap.
  WriteFile(folder + SyncFileName(hugeMachine),
            good.substr(0, good.size() - 2) + std::string(kMaxSyncFileBytes, ' ') + "}\n");
  WriteFile(folder + SyncFileName("badbadbadbad0003"), "{\"format\": \"tavelin-sync\", [");

  // The sync as a whole succeeds and reports the three files it left out.
  const SyncOutcome outcome = b_.Sync(Account());
  EXPECT_TRUE(outcome.ok) << GbkToUtf8(outcome.error);
  ASSERT_EQ(outcome.refused.size(), 3u);
  EXPECT_TRUE(b_.OnShelf(kBook)) << "A's good file is still read";
  const std::vector<BookRecord> shelf = ShelfBooks(*b_.store);
  // None of the three refused files added any book to b's shelf.
  ASSERT_EQ(shelf.size(), 1u);
  EXPECT_EQ(FindSyncOffer(*b_.store, kBook)->machine, machine);
  // Nothing reached the library's folders or the server's beyond the files.
  EXPECT_FALSE(std::filesystem::exists(root_ + "/etc"));
}

TEST_F(SyncServerTest, AccountsThatCannotWorkSayWhy) {
  // Never started, so its account points at an address where nothing listens.
  WebDavTestServer stopped(root_ + "/server", root_ + "/unused.log");  // never started
  struct {
    const char* what;
    WebDavAccount account;
    WebDavError error;
  } const cases[] = {
      {"wrong password", server_->Account(kFolder, "wrong"), WebDavError::kUnauthorized},
      {"not an http address", {"ftp://127.0.0.1/x", "u", "p"}, WebDavError::kBadAddress},
      {"nothing listening", stopped.Account(kFolder), WebDavError::kUnreachable},
  };
  // Both the connection test and a full sync must report the same error and message. a reads each
  // time, so every sync has a local change to send.
  for (const auto& c : cases) {
    const SyncOutcome tested = TestSyncConnection(c.account);
    EXPECT_FALSE(tested.ok) << c.what;
    EXPECT_EQ(tested.serverError, c.error) << c.what;
    EXPECT_EQ(tested.error, WebDavMessage(c.error)) << c.what;
    a_.Read(kBook, 1);
    const SyncOutcome synced = a_.Sync(c.account);
    EXPECT_FALSE(synced.ok) << c.what;
    EXPECT_EQ(synced.serverError, c.error) << c.what;
  }
  // The message for a refused login is GBK text, compared here as UTF-8.
  EXPECT_EQ(GbkToUtf8(WebDavMessage(WebDavError::kUnauthorized)), "同步服务器拒绝了用户名或密码");
  // The right account still works afterwards.
  EXPECT_TRUE(TestSyncConnection(Account()).ok);
  ExpectSynced(a_);
}

TEST_F(SyncServerTest, AServerThatStopsMidSyncLeavesTheLibraryWhole) {
  a_.Read(kBook, 6);
  ExpectSynced(a_);
  b_.Read(kOtherBook, 2);
  const SyncOutcome outcome = b_.Sync(Account(), [this](SyncStep step) {
    // The server is stopped as b reaches the step of reading the other files.
    if (step == SyncStep::kReading) server_->Stop();
  });
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.serverError, WebDavError::kUnreachable);
  EXPECT_EQ(outcome.error, WebDavMessage(WebDavError::kUnreachable));
  // b's own book and place survive the failed sync unchanged.
  EXPECT_TRUE(b_.OnShelf(kOtherBook));
  EXPECT_EQ(LoadProgress(*b_.store, kOtherBook)->chapterIndex, 2);

  // After the restart, b's next sync brings in a's book as an offer, and a's next sync receives
  // b's book.
  ASSERT_TRUE(server_->Start()) << ReadFile(root_ + "/rclone.log");
  ExpectSynced(b_);
  EXPECT_TRUE(b_.OnShelf(kBook));
  ASSERT_TRUE(FindSyncOffer(*b_.store, kBook).has_value());
  ExpectSynced(a_);
  EXPECT_TRUE(a_.OnShelf(kOtherBook));
}

}  // namespace
