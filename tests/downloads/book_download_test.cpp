// Whole-book downloads against the in-process sample site: chapters that
// fail for a while come, chapters that always fail are listed and never
// counted, a pause or a quit picks up where it stopped without fetching a
// kept chapter again, a cancel is final, and once downloaded the whole book
// reads (and exports) from the store with the site gone.

#include <sys/mount.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "base/charset.h"
#include "base/job.h"
#include "downloads/book_download.h"
#include "downloads/download_claims.h"
#include "export/export_from_library.h"
#include "library/chapter_lists.h"
#include "library/kept_chapters.h"
#include "library/library_test_env.h"
#include "shelf/new_chapter_check.h"
#include "shelf/shelf_books.h"
#include "sample_site.h"
#include "scrape/chapter_page.h"
#include "shelf/new_chapter_check.h"
#include "shelf/shelf_books.h"

using namespace sample_site;
using namespace std::chrono_literals;

namespace {

SampleSiteOptions SmallSite() {
  SampleSiteOptions options;
  options.catalogue.chapters = 12;
  return options;
}

// Quick for tests: no pause, short waits before a retry.
BookDownloadOptions QuickOptions() {
  BookDownloadOptions options;
  options.pause = 0ms;
  options.retryWait = 5ms;
  return options;
}

}  // namespace

class BookDownloadTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_GT(site_.Start(), 0);
    key_ = {site_.BaseUrl(), std::to_string(kLongBookId)};
    listUrl_ = site_.BaseUrl() + ChapterListPath(kLongBookId);
    ASSERT_TRUE(CheckNewChapters(*store_, key_, listUrl_).ok);
    ASSERT_TRUE(SaveChapterListAddress(*store_, key_, listUrl_));
    book_ = *site_.ServedBook(kLongBookId);
  }

  std::string ChapterPathAt(int index) const {
    return ChapterPath(kLongBookId, site_.catalogue().ChapterAt(book_, index).number);
  }
  // The chapter pages the site was asked for, each as often as it was.
  std::multiset<std::string> ChapterRequests() const {
    std::multiset<std::string> paths;
    for (const LoggedRequest& request : site_.RequestLog())
      if (request.path != ChapterListPath(kLongBookId)) paths.insert(request.path);
    return paths;
  }

  // Runs DownloadBook in a job and stops it, as `stopAs`, once `after`
  // chapters are done; every chapter answers slowly enough to be caught.
  BookDownloadResult DownloadAndStop(LibraryStore& store, DownloadState stopAs, int after,
                                     bool withReason = true) {
    Misbehaviour slow;
    slow.delay = 40ms;
    site_.SetMisbehaviour(ChapterListPath(kLongBookId) + "*", slow);
    std::atomic<DownloadState> reason{stopAs};
    std::atomic<bool> reached{false};
    BookDownloadResult result;
    BookDownloadOptions options = QuickOptions();
    if (withReason) options.stopAs = &reason;
    JobHandle job = StartJob([&] {
      result = DownloadBook(store, key_, options, [&](const BookDownloadProgress& progress) {
        if (progress.done >= after) reached = true;
      });
    });
    for (int i = 0; i < 6000 && !reached; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(reached);
    job.RequestStop();
    EXPECT_TRUE(job.WaitFinished(30000));
    site_.ClearAllMisbehaviour();
    return result;
  }

  SampleSite site_{SmallSite()};
  BookKey key_;
  std::string listUrl_;
  Book book_;
};

TEST_F(BookDownloadTest, FlakyAndSlowChaptersComeFailingOnesAreListedNotCounted) {
  Misbehaviour twice;  // fails twice, then loads
  twice.status = 503;
  twice.times = 2;
  site_.SetMisbehaviour(ChapterPathAt(2), twice);
  Misbehaviour always;
  always.status = 500;
  site_.SetMisbehaviour(ChapterPathAt(7), always);
  Misbehaviour slow;
  slow.delay = 400ms;
  site_.SetMisbehaviour(ChapterPathAt(4), slow);

  std::mutex mutex;
  std::vector<BookDownloadProgress> reports;
  const BookDownloadResult result =
      DownloadBook(*store_, key_, QuickOptions(), [&](const BookDownloadProgress& progress) {
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back(progress);
      });

  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.total, 12);
  EXPECT_EQ(result.done, 11);
  EXPECT_FALSE(result.complete());
  EXPECT_EQ(result.state, DownloadState::kPaused);
  ASSERT_EQ(result.failed.size(), 1u);
  EXPECT_EQ(result.failed[0].chapterId,
            std::to_string(site_.catalogue().ChapterAt(book_, 7).number));
  EXPECT_EQ(result.failed[0].attempts, 3);
  EXPECT_NE(result.failed[0].lastError, "");

  // Three tries for each failing chapter, one for every other.
  const std::multiset<std::string> requests = ChapterRequests();
  EXPECT_EQ(requests.count(ChapterPathAt(2)), 3u);
  EXPECT_EQ(requests.count(ChapterPathAt(7)), 3u);
  EXPECT_EQ(requests.count(ChapterPathAt(0)), 1u);
  EXPECT_EQ(requests.size(), 12u + 2 + 2);

  // The kept chapters are what the reader shows; the failed one is not kept.
  const std::vector<ChapterRow> rows = StoredChapterList(*store_, key_);
  for (int index : {0, 2, 4}) {
    const std::optional<KeptChapter> kept = FindKeptChapter(*store_, key_, rows[index].chapterId);
    ASSERT_TRUE(kept) << index;
    EXPECT_EQ(kept->title, rows[index].title);
    EXPECT_EQ(kept->text, ScrapeChapterText(ChapterPage(site_.catalogue(), book_, index, false,
                                                        site_.BaseUrl())));
  }
  EXPECT_FALSE(FindKeptChapter(*store_, key_, rows[7].chapterId));
  EXPECT_EQ(ChapterFailures(*store_, key_).size(), 1u);  // chapter 2's were cleared

  // Progress: from the start, one report per chapter, never counting the failed one.
  ASSERT_EQ(reports.size(), 13u);
  EXPECT_EQ(reports.front().done, 0);
  EXPECT_EQ(reports.back().done, 11);
  EXPECT_EQ(reports.back().failed, 1);
  EXPECT_GT(reports.back().chaptersPerSecond, 0);
  for (const BookDownloadProgress& report : reports) EXPECT_EQ(report.total, 12);

  const std::optional<DownloadRecord> record = FindDownload(*store_, key_);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->state, DownloadState::kPaused);
  EXPECT_EQ(record->done, 11);

  // Once the site serves it, a second run fetches that chapter alone.
  site_.ClearAllMisbehaviour();
  site_.ClearRequestLog();
  const BookDownloadResult again = DownloadBook(*store_, key_, QuickOptions());
  EXPECT_TRUE(again.complete());
  EXPECT_EQ(ChapterRequests(), std::multiset<std::string>{ChapterPathAt(7)});
  EXPECT_TRUE(WholeListKept(*store_, key_));
  EXPECT_EQ(FindDownload(*store_, key_)->state, DownloadState::kDone);
}

TEST_F(BookDownloadTest, PauseStaysPausedAndResumeFetchesOnlyWhatIsMissing) {
  const BookDownloadResult paused = DownloadAndStop(*store_, DownloadState::kPaused, 3);
  EXPECT_EQ(paused.state, DownloadState::kPaused);
  EXPECT_GE(paused.done, 3);
  EXPECT_LT(paused.done, 12);
  EXPECT_TRUE(paused.failed.empty()) << "a stopped transfer is no failure";
  EXPECT_TRUE(ChapterFailures(*store_, key_).empty());
  EXPECT_EQ(FindDownload(*store_, key_)->state, DownloadState::kPaused);
  EXPECT_EQ(FindDownload(*store_, key_)->done, paused.done);
  EXPECT_EQ(KeptChapterCount(*store_, key_), paused.done);
  // A paused download is unfinished but is not picked up by itself.
  EXPECT_EQ(UnfinishedDownloads(*store_).size(), 1u);
  EXPECT_TRUE(DownloadsToResume(*store_).empty());

  // The resume asks exactly for the chapters not kept, each once.
  const std::vector<ChapterRow> rows = StoredChapterList(*store_, key_);
  std::multiset<std::string> missing;
  for (int index = 0; index < 12; ++index)
    if (!FindKeptChapter(*store_, key_, rows[index].chapterId))
      missing.insert(ChapterPathAt(index));
  site_.ClearRequestLog();
  const BookDownloadResult resumed = DownloadBook(*store_, key_, QuickOptions());
  EXPECT_TRUE(resumed.complete());
  EXPECT_EQ(resumed.done, 12);
  EXPECT_EQ(ChapterRequests(), missing);
  EXPECT_TRUE(UnfinishedDownloads(*store_).empty());
}

TEST_F(BookDownloadTest, CancelIsFinalAndKeepsWhatCame) {
  const BookDownloadResult cancelled = DownloadAndStop(*store_, DownloadState::kCancelled, 2);
  EXPECT_EQ(cancelled.state, DownloadState::kCancelled);
  EXPECT_EQ(FindDownload(*store_, key_)->state, DownloadState::kCancelled);
  EXPECT_TRUE(UnfinishedDownloads(*store_).empty());
  EXPECT_EQ(KeptChapterCount(*store_, key_), cancelled.done);
  EXPECT_GE(cancelled.done, 2);
}

TEST_F(BookDownloadTest, AQuitDownloadIsResumedByTheNextStore) {
  const BookDownloadResult quit =
      DownloadAndStop(*store_, DownloadState::kRunning, 4, /*withReason=*/false);
  EXPECT_EQ(quit.state, DownloadState::kRunning);
  store_.reset();  // the program quits

  std::shared_ptr<LibraryStore> next = OpenStore();
  ASSERT_NE(next, nullptr);
  const std::vector<DownloadRecord> pending = DownloadsToResume(*next);
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].key, key_);
  EXPECT_EQ(pending[0].state, DownloadState::kRunning);
  EXPECT_EQ(pending[0].done, quit.done);
  EXPECT_EQ(pending[0].total, 12);

  site_.ClearRequestLog();
  const BookDownloadResult resumed = DownloadBook(*next, pending[0].key, QuickOptions());
  EXPECT_TRUE(resumed.complete());
  EXPECT_EQ(ChapterRequests().size(), static_cast<std::size_t>(12 - quit.done));
  EXPECT_TRUE(DownloadsToResume(*next).empty());
}

TEST_F(BookDownloadTest, ADownloadedBookReadsAndExportsWithTheSiteGone) {
  ASSERT_TRUE(DownloadBook(*store_, key_, QuickOptions()).complete());
  BookRecord record;
  record.key = key_;
  record.title = book_.title;
  record.author = book_.author;
  ASSERT_TRUE(AddToShelf(*store_, record));
  site_.Stop();

  const std::vector<ChapterRow> rows = StoredChapterList(*store_, key_);
  ASSERT_EQ(rows.size(), 12u);
  for (const ChapterRow& row : rows) {
    const std::optional<KeptChapter> kept = FindKeptChapter(*store_, key_, row.chapterId);
    ASSERT_TRUE(kept) << row.chapterId;
    EXPECT_FALSE(kept->text.empty());
  }
  // Nothing left to fetch: done without a request.
  EXPECT_TRUE(DownloadBook(*store_, key_, QuickOptions()).complete());

  ExportSource source;
  LibraryExportCounts counts;
  ASSERT_TRUE(LibraryExportSource(*store_, key_, source, &counts));
  EXPECT_EQ(counts.chapters, 12);
  EXPECT_EQ(counts.missing(), 0);
  EXPECT_EQ(source.book.title, book_.title);
  const std::string path = folder_ + "/book.txt";
  GbkText error;
  ASSERT_TRUE(ExportBookTxt(source, path, TxtOptions{}, &error)) << error;
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (const ChapterRow& row : rows)
    EXPECT_NE(text.find(GbkToUtf8(row.title)), std::string::npos) << row.chapterId;
}

TEST_F(BookDownloadTest, AnExportOfAPartlyKeptBookHoldsWhatIsKeptAndCountsTheRest) {
  const std::vector<ChapterRow> stored = StoredChapterList(*store_, key_);
  // A list with volumes: the second volume has nothing kept and is left out.
  std::vector<ChapterRow> rows;
  auto volume = [](const char* title) {
    ChapterRow row;
    row.volume = true;
    row.title = title;
    return row;
  };
  rows.push_back(volume("V1"));
  rows.insert(rows.end(), stored.begin(), stored.begin() + 3);
  rows.push_back(volume("V2"));
  rows.insert(rows.end(), stored.begin() + 3, stored.begin() + 5);
  rows.push_back(volume("V3"));
  rows.insert(rows.end(), stored.begin() + 5, stored.begin() + 6);
  ASSERT_TRUE(StoreChapterList(*store_, key_, rows, ListSeenBy::kReader));

  ExportSource source;
  LibraryExportCounts counts;
  GbkText error;
  EXPECT_FALSE(LibraryExportSource(*store_, key_, source, &counts, &error));
  EXPECT_NE(error, "");
  EXPECT_EQ(counts.chapters, 6);

  for (int index : {0, 2, 5})
    ASSERT_TRUE(KeepChapter(*store_, key_, stored[index].chapterId, stored[index].title,
                            "text " + std::to_string(index)));
  ASSERT_TRUE(LibraryExportSource(*store_, key_, source, &counts, &error)) << error;
  EXPECT_EQ(counts.kept, 3);
  EXPECT_EQ(counts.missing(), 3);
  std::vector<std::string> listed;
  for (const ExportListEntry& entry : source.entries)
    listed.push_back(entry.kind == ExportListEntry::Kind::kVolume ? "[" + entry.title + "]"
                                                                  : entry.title);
  EXPECT_EQ(listed, (std::vector<std::string>{"[V1]", stored[0].title, stored[2].title, "[V3]",
                                              stored[5].title}));
  EXPECT_EQ(source.chapterText(1), "text 0");
  EXPECT_EQ(source.chapterText(4), "text 5");
  EXPECT_EQ(source.chapterText(0), std::nullopt);   // a volume has no text
  EXPECT_EQ(source.chapterText(99), std::nullopt);  // past the end
}

TEST_F(BookDownloadTest, WithoutAListOrAnAddressNothingIsFetched) {
  const BookKey unknown{site_.BaseUrl(), "10004"};
  BookDownloadResult result = DownloadBook(*store_, unknown, QuickOptions());
  EXPECT_NE(result.error, "");
  EXPECT_FALSE(result.complete());
  EXPECT_FALSE(FindDownload(*store_, unknown));

  const BookKey noAddress{site_.BaseUrl(), "10003"};
  ASSERT_TRUE(
      CheckNewChapters(*store_, noAddress, site_.BaseUrl() + ChapterListPath(kTitleKeywordBookId))
          .ok);
  site_.ClearRequestLog();
  result = DownloadBook(*store_, noAddress, QuickOptions());
  EXPECT_NE(result.error, "");
  EXPECT_TRUE(site_.RequestLog().empty());
}

// The disk fills up in the middle of a download: the download stops at the
// first chapter it cannot keep, says that the library could not be written
// and why (never that another program took the book over), fetches nothing
// again to retry a write, and goes on from there once there is room. The
// library lives on a small tmpfs of the test's own; where mounting is not
// allowed, a limit on file sizes (RLIMIT_FSIZE) stands in for the full disk.
class FullDiskDownloadTest : public BookDownloadTest {
 protected:
  void SetUp() override {
    BookDownloadTest::SetUp();
    small_ = root_ + "/small-disk";
    std::filesystem::create_directories(small_);
    mounted_ = ::mount("tmpfs", small_.c_str(), "tmpfs", 0, "size=4m") == 0;
  }
  void TearDown() override {
    RestoreRoom();
    if (mounted_) ::umount(small_.c_str());
    BookDownloadTest::TearDown();
  }

  // Leaves no room for the library to grow.
  void TakeAllRoom() {
    if (mounted_) {
      std::ofstream filler(small_ + "/filler", std::ios::binary);
      const std::string block(64 * 1024, 'f');
      while (filler.write(block.data(), block.size())) {
      }
      return;
    }
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &savedLimit_);
    rlimit limit = savedLimit_;
    limit.rlim_cur = std::filesystem::file_size(small_ + "/library/library.sqlite3-wal");
    limit_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  void RestoreRoom() {
    if (mounted_) std::filesystem::remove(small_ + "/filler");
    if (limit_) ::setrlimit(RLIMIT_FSIZE, &savedLimit_);
    limit_ = false;
  }

  std::string small_;
  bool mounted_ = false;
  bool limit_ = false;
  rlimit savedLimit_{};
};

TEST_F(FullDiskDownloadTest, StopsNamingTheFailedWriteAndGoesOnWhenThereIsRoom) {
  LibraryStore::OpenResult opened = LibraryStore::Open(small_ + "/library");
  ASSERT_NE(opened.store, nullptr) << opened.error;
  LibraryStore& store = *opened.store;
  ASSERT_TRUE(CheckNewChapters(store, key_, listUrl_).ok);
  ASSERT_TRUE(SaveChapterListAddress(store, key_, listUrl_));
  BookDownloadOptions options = QuickOptions();
  options.parallel = 1;
  bool filled = false;
  const BookDownloadResult stopped =
      DownloadBook(store, key_, options, [&](const BookDownloadProgress& progress) {
        if (progress.done >= 3 && !filled) {
          filled = true;
          TakeAllRoom();
        }
      });
  ASSERT_TRUE(filled);
  RestoreRoom();
  EXPECT_NE(GbkToUtf8(stopped.error).find("无法写入书库"), std::string::npos)
      << GbkToUtf8(stopped.error);
  // A full disk is named as such (a size limit shows only as a failed write).
  if (mounted_) {
    EXPECT_NE(GbkToUtf8(stopped.error).find("磁盘已满"), std::string::npos)
        << GbkToUtf8(stopped.error);
  }
  EXPECT_EQ(GbkToUtf8(stopped.error).find("接手"), std::string::npos);
  EXPECT_EQ(stopped.state, DownloadState::kPaused);
  EXPECT_LT(stopped.done, stopped.total);
  // No chapter was fetched twice to retry a write.
  const std::multiset<std::string> first = ChapterRequests();
  for (const std::string& path : first) EXPECT_EQ(first.count(path), 1u) << path;

  const BookDownloadResult resumed = DownloadBook(store, key_, options);
  EXPECT_EQ(resumed.error, "");
  EXPECT_TRUE(resumed.complete());
  EXPECT_EQ(resumed.done, resumed.total);
  EXPECT_FALSE(FindDownloadClaim(store, key_).has_value());
  // Only what was not kept was fetched again.
  EXPECT_LE(ChapterRequests().size(), static_cast<std::size_t>(resumed.total) + 1);
}

// A chapter without a title is headed with its place in the book, also when
// a chapter before it is missing from the export.
TEST_F(BookDownloadTest, AnUntitledChapterAfterAMissingOneIsHeadedWithItsPlaceInTheBook) {
  const std::vector<ChapterRow> stored = StoredChapterList(*store_, key_);
  ASSERT_GE(stored.size(), 9u);
  std::vector<ChapterRow> rows(stored.begin(), stored.begin() + 9);
  rows[8].title.clear();
  ASSERT_TRUE(StoreChapterList(*store_, key_, rows, ListSeenBy::kReader));
  for (int index = 0; index < 9; ++index) {
    if (index == 3) continue;
    ASSERT_TRUE(KeepChapter(*store_, key_, rows[index].chapterId, rows[index].title, "text"));
  }
  ExportSource source;
  GbkText error;
  ASSERT_TRUE(LibraryExportSource(*store_, key_, source, nullptr, &error)) << error;
  const std::string path = root_ + "/partly.txt";
  ASSERT_TRUE(ExportBookTxt(source, path, TxtOptions{}, &error)) << error;
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\n第9章\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("第8章"), std::string::npos);
}
