#pragma once

// Where the reader is in a book: one row per book, replaced on every save.
// A save is one small upsert, cheap enough to make every few seconds.

#include <cstdint>
#include <optional>

#include "library/library_store.h"

struct ReadingProgress {
  GbkText chapterId;  // the chapter's number on the site, as text
  GbkText chapterTitle;
  int chapterIndex = 0;  // place in the chapter list, counted from 0 (as a bookmark's 章节数)
  double fraction = 0;   // how far down the chapter's page, 0 to 1
  std::int64_t updatedAt = 0;  // set by SaveProgress
  // The place as a character offset in the chapter's plain text
  // (reader/text_position.h); -1 when not known: the fraction counts.
  std::int64_t textOffset = -1;
};

// Stores the progress with the time now. A fraction outside 0..1 (or not a
// number) is clamped into it; a negative index counts as 0, a negative text
// offset as not known (-1).
bool SaveProgress(LibraryStore& store, const BookKey& key, const ReadingProgress& progress,
                  GbkText* error = nullptr);

// The book's progress, or nothing when none was saved.
std::optional<ReadingProgress> LoadProgress(LibraryStore& store, const BookKey& key,
                                            GbkText* error = nullptr);
