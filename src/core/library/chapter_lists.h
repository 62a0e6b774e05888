#pragma once

// A book's chapter list as last fetched, and what the shelf shows of it: how
// many chapters there were when the reader last had the list, how many at the
// last check, and whether that check failed.

#include <cstdint>
#include <optional>
#include <vector>

#include "library/library_store.h"

struct ChapterRow {
  bool volume = false;  // a volume title row: only `title` counts
  GbkText chapterId;    // the chapter's number on the site, as text
  GbkText title;
  int chapterIndex = -1;  // place among the chapters, from 0; -1 for a volume row
};

// Who fetched the list being stored.
enum class ListSeenBy {
  kReader,  // the reader showed it: every chapter in it counts as seen
  kCheck,   // a new-chapter check fetched it: the new ones are not seen yet
};

// Replaces the book's stored list with `rows`, whole, in one transaction.
// Chapter indexes are given by the order of the chapter rows (whatever
// `chapterIndex` holds). Records the chapter count; kReader also makes it
// the count the reader has seen; kCheck makes it the count of the last
// check, at the time now, and clears a failure. The first list stored for a
// book counts as seen either way, so a book's first check finds nothing new.
bool StoreChapterList(LibraryStore& store, const BookKey& key, const std::vector<ChapterRow>& rows,
                      ListSeenBy seenBy, GbkText* error = nullptr);

// The stored rows in order (empty when none was stored).
std::vector<ChapterRow> StoredChapterList(LibraryStore& store, const BookKey& key,
                                          GbkText* error = nullptr);

// Records that a check of the book failed now, and why. The stored list and
// counts stay as they were.
bool RecordCheckFailure(LibraryStore& store, const BookKey& key, const GbkText& reason,
                        GbkText* error = nullptr);

struct ChapterCheckState {
  enum class State {
    kNeverChecked,  // no list stored and no check made
    kChecked,       // the last check (or the reader) brought a list
    kFailed,        // the last check failed: `failure` says why; `newChapters` is 0
  };
  State state = State::kNeverChecked;
  int chapterCount = 0;        // chapters in the stored list
  int countAtRead = 0;         // chapters when the reader last had the list
  int newChapters = 0;         // chapters that appeared since then (never below 0)
  std::int64_t checkedAt = 0;  // the last check, failed or not; 0: never
  GbkText failure;
};

// The book's check state. A failed check is its own state, never "no new
// chapters".
ChapterCheckState ChapterCheck(LibraryStore& store, const BookKey& key, GbkText* error = nullptr);

// Where the book's chapter list lives on the site (and so its chapters),
// kept as a library setting: the reader saves it with the list; the shelf's
// checks and the download read it. Saving "" changes nothing.
bool SaveChapterListAddress(LibraryStore& store, const BookKey& key, const GbkText& url,
                            GbkText* error = nullptr);
// The saved address (on the site's current address: CurrentAddressOf), or
// "" when none was saved.
GbkText ChapterListAddress(LibraryStore& store, const BookKey& key);

// The time of the book's last check (0: never), for the check runner.
std::int64_t LastCheckTime(LibraryStore& store, const BookKey& key);
