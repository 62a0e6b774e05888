#pragma once

// Downloading a whole book for reading offline: every chapter of the book's
// stored chapter list that is not kept yet is fetched, cut and kept
// (kept_chapters.h). The download is polite (at most two requests at a time,
// a pause after each), keeps its record (downloads.h) up to date so that it
// survives quitting, retries a failing chapter a few times with a growing
// wait and then lists it: a chapter that never came is never counted as done.

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include "downloads/downloads.h"
#include "library/library_store.h"

struct BookDownloadOptions {
  int parallel = 2;                           // requests at once (1 or 2)
  std::chrono::milliseconds pause{600};       // after each request, per worker
  int attempts = 3;                           // tries per chapter before it is listed
  std::chrono::milliseconds retryWait{1500};  // before the second try; doubled for each further one
  // What a stop request of the calling job means: kPaused or kCancelled is
  // written to the record. Anything else (null included) leaves the record
  // "running": the program is quitting and picks the download up at its
  // next start.
  const std::atomic<DownloadState>* stopAs = nullptr;
};

struct BookDownloadProgress {
  int done = 0;    // chapters of the list kept, those kept before the download included
  int total = 0;   // chapters in the list
  int failed = 0;  // chapters given up on so far
  double chaptersPerSecond = 0;  // chapters kept by this run, per second since it began
};

struct BookDownloadResult {
  // kDone: every chapter of the list is kept. kPaused: stopped as a pause,
  // or finished with failed chapters (a resume tries them again).
  // kCancelled: cancelled. kRunning: stopped without a reason (quitting).
  DownloadState state = DownloadState::kQueued;
  int done = 0;
  int total = 0;
  std::vector<ChapterFailure> failed;  // chapters given up on, in list order
  GbkText error;  // why nothing was downloaded (no list, no address, the store, already running)
  // Refused: the book is downloading already, in this program or another.
  bool alreadyRunning = false;
  bool complete() const { return state == DownloadState::kDone; }
};

// What a refused second start of a running download says.
const GbkText& AlreadyDownloadingText();

// Downloads the chapters of the stored list that are not kept yet, from the
// saved chapter list address. One download of a book runs at a time, among
// all programs on the library (download_claims.h): a second start returns
// at once with `alreadyRunning` and leaves the running one's record alone. `onProgress` is called
// once at the start and after each chapter (kept or given up on), from the download's worker
// threads, one call at a time. Blocks on the network: call it from a job; a
// stop request of that job ends the transfers in progress, and the record
// takes the state options.stopAs names.
BookDownloadResult DownloadBook(
    LibraryStore& store, const BookKey& key, const BookDownloadOptions& options = {},
    const std::function<void(const BookDownloadProgress&)>& onProgress = {});

// The downloads to pick up at start without asking: queued, or left running
// by a program that quit. Paused ones stay paused until the user resumes them.
std::vector<DownloadRecord> DownloadsToResume(LibraryStore& store, GbkText* error = nullptr);
