#include "downloads/book_download.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <set>
#include <thread>

#include "base/gbk_literal.h"
#include "base/job.h"
#include "downloads/download_claims.h"
#include "library/chapter_lists.h"
#include "library/kept_chapters.h"
#include "library/library_settings.h"
#include "net/page_fetch.h"
#include "net/request_turns.h"
#include "scrape/chapter_page.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Waits `duration`, waking early when the calling job is asked to stop.
// Returns false when it was.
bool WaitUnlessStopped(std::chrono::milliseconds duration) {
  const SteadyClock::time_point end = SteadyClock::now() + duration;
  while (!StopRequested()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now());
    if (left.count() <= 0) return true;
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(20)));
  }
  return false;
}

long long ChapterNumber(const GbkText& chapterId) {
  long long number = -1;
  const auto [end, ec] =
      std::from_chars(chapterId.data(), chapterId.data() + chapterId.size(), number);
  return ec == std::errc() && end == chapterId.data() + chapterId.size() ? number : -1;
}

// One chapter to fetch.
struct Wanted {
  std::size_t place = 0;  // among the list's chapters, for the failure list's order
  GbkText chapterId;
  GbkText title;
};

// The books this process downloads now, whatever store each uses: a second
// start of one of them is refused before it touches the library.
class RunningHere {
 public:
  explicit RunningHere(const BookKey& key) : key_(key) {
    std::lock_guard<std::mutex> lock(Mutex());
    entered_ = Books().insert(key_).second;
  }
  ~RunningHere() {
    if (!entered_) return;
    std::lock_guard<std::mutex> lock(Mutex());
    Books().erase(key_);
  }
  RunningHere(const RunningHere&) = delete;
  RunningHere& operator=(const RunningHere&) = delete;

  bool entered() const { return entered_; }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::set<BookKey>& Books() {
    static std::set<BookKey> books;
    return books;
  }

  BookKey key_;
  bool entered_ = false;
};

// The book's claim in the library for one run, let go when the run ends.
class ClaimHeld {
 public:
  ClaimHeld(LibraryStore& store, const BookKey& key)
      : store_(store), key_(key), owner_(NewDownloadOwner()) {
    answer_ = ClaimDownload(store_, key_, owner_, &holder_, &error_);
  }
  ~ClaimHeld() {
    if (answer_ == ClaimAnswer::kClaimed) ReleaseDownloadClaim(store_, key_, owner_);
  }
  ClaimHeld(const ClaimHeld&) = delete;
  ClaimHeld& operator=(const ClaimHeld&) = delete;

  ClaimAnswer answer() const { return answer_; }
  const DownloadClaim& holder() const { return holder_; }
  const GbkText& error() const { return error_; }
  // False once another program has taken the claim over, or when the
  // library could not be written (`error` then says why).
  bool Renew(GbkText* error) { return RenewDownloadClaim(store_, key_, owner_, error); }

 private:
  LibraryStore& store_;
  BookKey key_;
  DownloadOwner owner_;
  ClaimAnswer answer_ = ClaimAnswer::kFailed;
  DownloadClaim holder_;
  GbkText error_;
};

}  // namespace

const GbkText& AlreadyDownloadingText() {
  return "这本书正在下载中"_gbk;
}

std::vector<DownloadRecord> DownloadsToResume(LibraryStore& store, GbkText* error) {
  std::vector<DownloadRecord> records = UnfinishedDownloads(store, error);
  std::erase_if(
      records, [](const DownloadRecord& record) { return record.state == DownloadState::kPaused; });
  return records;
}

BookDownloadResult DownloadBook(
    LibraryStore& store, const BookKey& key, const BookDownloadOptions& options,
    const std::function<void(const BookDownloadProgress&)>& onProgress) {
  BookDownloadResult result;
  // One download of a book at a time: in this process, then among every
  // program on the library. A refused start leaves the record alone.
  const RunningHere here(key);
  if (!here.entered()) {
    result.alreadyRunning = true;
    result.error = AlreadyDownloadingText();
    return result;
  }
  ClaimHeld claim(store, key);
  if (claim.answer() == ClaimAnswer::kBusy) {
    result.alreadyRunning = true;
    result.error = AlreadyDownloadingText() + "（另一个程序，进程 "_gbk +
                   std::to_string(claim.holder().owner.pid) + "）"_gbk;
    return result;
  }
  if (claim.answer() != ClaimAnswer::kClaimed) {
    result.error = "书库出错，无法开始下载："_gbk + claim.error();
    return result;
  }

  const GbkText listUrl = ChapterListAddress(store, key);
  const std::vector<ChapterRow> rows = StoredChapterList(store, key, &result.error);
  std::vector<Wanted> wanted;
  for (const ChapterRow& row : rows) {
    if (row.volume) continue;
    ++result.total;
    // A look-up that fails is an error, not a chapter to fetch again.
    GbkText lookUpError;
    const bool keptBefore = FindKeptChapter(store, key, row.chapterId, &lookUpError).has_value();
    if (!lookUpError.empty()) {
      result.error = lookUpError;
      return result;
    }
    if (keptBefore) {
      ++result.done;
    } else {
      wanted.push_back({static_cast<std::size_t>(result.total - 1), row.chapterId, row.title});
    }
  }
  if (result.total == 0) {
    if (result.error.empty()) result.error = "书库中没有这本书的章节列表"_gbk;
    return result;
  }
  if (!wanted.empty() && listUrl.empty()) {
    result.error = "书库中没有这本书的章节地址"_gbk;
    return result;
  }

  std::mutex mutex;  // guards the counts, the record and the progress calls
  std::vector<std::pair<std::size_t, ChapterFailure>> failed;
  const SteadyClock::time_point began = SteadyClock::now();
  int keptNow = 0;
  auto progress = [&] {
    BookDownloadProgress report;
    report.done = result.done;
    report.total = result.total;
    report.failed = static_cast<int>(failed.size());
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - began).count();
    report.chaptersPerSecond = seconds > 0 ? keptNow / seconds : 0;
    if (onProgress) onProgress(report);
  };
  auto saveRecord = [&](DownloadState state) {
    DownloadRecord record;
    record.key = key;
    record.state = state;
    record.total = result.total;
    record.done = result.done;
    SaveDownload(store, record);
  };
  {
    std::lock_guard<std::mutex> lock(mutex);
    saveRecord(DownloadState::kRunning);
    progress();
  }

  std::atomic<std::size_t> next{0};
  // The first failure to write the library: the download stops, since every
  // further chapter would be fetched only to be lost.
  GbkText writeFailure;
  std::atomic<bool> writeFailed{false};
  auto noteWriteFailure = [&](const GbkText& reason) {
    std::lock_guard<std::mutex> lock(mutex);
    if (writeFailed.exchange(true)) return;
    writeFailure = reason;
  };
  const int attempts = std::max(options.attempts, 1);
  // Each worker is a job of its own, so that a stop reaches its transfer.
  auto work = [&] {
    // A download is background work: its requests yield to the user's.
    const BackgroundRequests background;
    for (;;) {
      if (StopRequested() || writeFailed) return;
      const std::size_t index = next++;
      if (index >= wanted.size()) return;
      const Wanted& chapter = wanted[index];
      const GbkText address = ChapterAddress(listUrl, ChapterNumber(chapter.chapterId));
      GbkText reason;
      bool kept = false;
      for (int attempt = 1; attempt <= attempts && !kept; ++attempt) {
        if (attempt > 1 && !WaitUnlessStopped(options.retryWait * (1 << (attempt - 2)))) return;
        const PageFetch fetch = FetchPage(address);
        if (fetch.stopped || StopRequested()) return;
        const GbkText text = fetch.ok() ? ScrapeChapterText(fetch.page) : GbkText();
        reason = !fetch.ok() ? fetch.failure : "页面中没有章节内容"_gbk;
        if (!text.empty()) {
          // The chapter came: a failure now is the library's, and fetching
          // the chapter again would not mend it.
          GbkText keepError;
          if (!KeepChapter(store, key, chapter.chapterId, chapter.title, text, &keepError)) {
            noteWriteFailure(keepError);
            return;
          }
          kept = true;
          ClearChapterFailure(store, key, chapter.chapterId);
        } else {
          RecordChapterFailure(store, key, chapter.chapterId, reason);
        }
        if (!WaitUnlessStopped(options.pause) && !kept) return;
      }
      std::lock_guard<std::mutex> lock(mutex);
      if (kept) {
        ++result.done;
        ++keptNow;
      } else {
        ChapterFailure failure;
        failure.chapterId = chapter.chapterId;
        failure.attempts = attempts;
        failure.lastError = reason;
        failed.emplace_back(chapter.place, std::move(failure));
      }
      saveRecord(DownloadState::kRunning);
      progress();
    }
  };
  const int workers = std::clamp(options.parallel, 1, 2);
  std::vector<JobHandle> jobs;
  for (int i = 0; i < workers; ++i) jobs.push_back(StartJob(work));
  SteadyClock::time_point renewAt = SteadyClock::now();
  bool claimLost = false;
  GbkText renewError;
  for (;;) {
    const bool allDone = std::all_of(jobs.begin(), jobs.end(),
                                     [](const JobHandle& job) { return job.WaitFinished(50); });
    if (allDone) break;
    if (!claimLost && SteadyClock::now() >= renewAt) {
      renewAt = SteadyClock::now() + std::chrono::seconds(kDownloadClaimRenewSeconds);
      renewError.clear();
      if (!claim.Renew(&renewError)) {
        if (renewError.empty()) {
          claimLost = true;
        } else {
          noteWriteFailure(renewError);
        }
      }
    }
    if (StopRequested() || claimLost || writeFailed)
      for (const JobHandle& job : jobs) job.RequestStop();
  }

  std::sort(failed.begin(), failed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [place, failure] : failed) result.failed.push_back(std::move(failure));
  if (claimLost) {
    // Another program took the book over (this one looked gone to it): the
    // record is its to write now.
    result.state = DownloadState::kPaused;
    result.error = "这本书的下载已被另一个程序接手"_gbk;
    return result;
  }
  if (writeFailed) {
    // Stopped cleanly: what was kept stays, and the download goes on from
    // there once the library can be written again.
    result.state = DownloadState::kPaused;
    result.error = "无法写入书库，下载已停止："_gbk + writeFailure;
    saveRecord(result.state);
    return result;
  }
  if (StopRequested()) {
    const DownloadState asked = options.stopAs ? options.stopAs->load() : DownloadState::kRunning;
    result.state = asked == DownloadState::kPaused || asked == DownloadState::kCancelled
                       ? asked
                       : DownloadState::kRunning;
  } else {
    result.state = result.done == result.total ? DownloadState::kDone : DownloadState::kPaused;
  }
  saveRecord(result.state);
  return result;
}
