#pragma once

// The full-text index of the kept chapters. Each kept chapter's plain text
// (ChapterIndexText: the body the TXT export writes, without the title) is
// held as UTF-8 in an FTS5 table with the trigram tokenizer and detail=none,
// beside a table that names the chapter of each row and the kept_at of the
// copy it was made from.
//
// KeepChapter and DropKeptChapters change the index in their own
// transaction. A library that has no index yet (one written before the
// index existed, or rows salvaged from a damaged file) is brought up to date
// by UpdateChapterIndex, in steps, from a job. The index is never a reason to
// move the library aside: when FTS5 finds its own records inconsistent, or its
// integrity check fails, or its tables are missing, the index is dropped and
// built again from the kept chapters.

#include <cstdint>
#include <functional>
#include <string>

#include "library/library_store.h"

// The text the index holds for a kept chapter: ChapterBodyText of the kept
// text, in UTF-8. Offsets of hits count the code points of this text.
std::string ChapterIndexText(const GbkText& keptText);

// Creates the index's tables when missing (a migration step and a rebuild).
bool CreateChapterIndexTables(SqliteDb& db);

// Within the caller's transaction: indexes the chapter's text in place of
// any earlier copy. When the index fails, the failure is undone, the index is
// marked damaged (to be built again by UpdateChapterIndex) and true is still
// returned: a chapter is never refused because of its index. False only when
// even that mark could not be written.
bool IndexKeptChapter(SqliteDb& db, const BookKey& key, const GbkText& chapterId,
                      const GbkText& keptText, std::int64_t keptAt);
// Within the caller's transaction: forgets the book's chapters in the index
// (marked damaged when that fails, as above).
bool UnindexBook(SqliteDb& db, const BookKey& key);
// Marks the index as damaged, so that the next update builds it again.
void MarkChapterIndexDamaged(SqliteDb& db);

// Whether the index holds every kept chapter as it is now (no update needed).
bool ChapterIndexComplete(LibraryStore& store);

struct ChapterIndexProgress {
  std::int64_t done = 0;   // kept chapters indexed
  std::int64_t total = 0;  // kept chapters
};

enum class ChapterIndexOutcome { kComplete, kStopped, kFailed };

struct ChapterIndexUpdateOptions {
  // Called after each step (and once at the start), on the caller's thread.
  std::function<void(const ChapterIndexProgress&)> progress;
  // Runs FTS5's integrity check first and rebuilds the index when it fails.
  // The check reads the whole index and every text, on a connection of its
  // own (the store stays free), and holds SQLite's write lock meanwhile: it
  // is left out for a library of more than `integrityCheckChapters` kept
  // chapters, whose index is rebuilt when FTS5 reports damage in use.
  bool checkIntegrity = false;
  std::int64_t integrityCheckChapters = 1000;
  // Chapters indexed per step; each step is one transaction, and the store
  // is free for other callers between steps.
  int chaptersPerStep = 32;
};

// Brings the index up to date with the kept chapters: rebuilds it when it is
// missing or damaged, drops rows of chapters no longer kept or kept again
// since, and indexes the chapters it lacks. Stops between steps when the job
// is asked to (kStopped: what was done stays and the next update goes on).
ChapterIndexOutcome UpdateChapterIndex(LibraryStore& store,
                                       const ChapterIndexUpdateOptions& options = {},
                                       GbkText* error = nullptr);
