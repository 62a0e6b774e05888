#pragma once

// Whole-book downloads that survive quitting: one record per book (state and
// counts) and the chapters that failed, with how often and why, so that a
// download picks up where it stopped.

#include <cstdint>
#include <optional>
#include <vector>

#include "library/library_store.h"

enum class DownloadState { kQueued = 0, kRunning = 1, kPaused = 2, kDone = 3, kCancelled = 4 };

struct DownloadRecord {
  BookKey key;
  DownloadState state = DownloadState::kQueued;
  int total = 0;               // chapters to download
  int done = 0;                // chapters downloaded so far
  std::int64_t updatedAt = 0;  // set by SaveDownload
};

struct ChapterFailure {
  GbkText chapterId;
  int attempts = 0;
  GbkText lastError;
};

// Stores the record (replacing the book's earlier one) with the time now.
bool SaveDownload(LibraryStore& store, const DownloadRecord& record, GbkText* error = nullptr);

// The book's record, or nothing.
std::optional<DownloadRecord> FindDownload(LibraryStore& store, const BookKey& key,
                                           GbkText* error = nullptr);

// Records queued, running or paused: what to pick up at start, the oldest
// first. A record left "running" by a program that quit is among them.
std::vector<DownloadRecord> UnfinishedDownloads(LibraryStore& store, GbkText* error = nullptr);

// Counts one more failed attempt at the chapter and keeps its error.
bool RecordChapterFailure(LibraryStore& store, const BookKey& key, const GbkText& chapterId,
                          const GbkText& reason, GbkText* error = nullptr);
// Forgets the chapter's failures (it came at last).
bool ClearChapterFailure(LibraryStore& store, const BookKey& key, const GbkText& chapterId,
                         GbkText* error = nullptr);
// The book's failed chapters, by chapter id.
std::vector<ChapterFailure> ChapterFailures(LibraryStore& store, const BookKey& key,
                                            GbkText* error = nullptr);

// Forgets the book's download record and its failures.
bool DropDownload(LibraryStore& store, const BookKey& key, GbkText* error = nullptr);
