#pragma once

// Chapters kept for reading offline: the chapter's text as cut from its page
// (GBK bytes), by book and chapter.

#include <cstdint>
#include <optional>
#include <vector>

#include "library/library_store.h"

struct KeptChapter {
  GbkText title;
  GbkText text;  // the cut chapter text, never empty
  std::int64_t keptAt = 0;
};

// Keeps the chapter (replacing an earlier copy) with the time now. An empty
// text is refused (false, `error` says so) and never replaces a kept one: a
// failed or empty fetch must not wipe a chapter that loaded well.
bool KeepChapter(LibraryStore& store, const BookKey& key, const GbkText& chapterId,
                 const GbkText& title, const GbkText& text, GbkText* error = nullptr);

// The kept chapter, or nothing.
std::optional<KeptChapter> FindKeptChapter(LibraryStore& store, const BookKey& key,
                                           const GbkText& chapterId, GbkText* error = nullptr);

// The number of the book's kept chapters.
int KeptChapterCount(LibraryStore& store, const BookKey& key, GbkText* error = nullptr);

// The ids of the book's kept chapters, in the order of their ids as text.
std::vector<GbkText> KeptChapterIds(LibraryStore& store, const BookKey& key,
                                    GbkText* error = nullptr);

// Whether every chapter of the book's stored list is kept (false when no
// list with chapters is stored).
bool WholeListKept(LibraryStore& store, const BookKey& key, GbkText* error = nullptr);

// Forgets the book's kept chapters; true also when there were none.
bool DropKeptChapters(LibraryStore& store, const BookKey& key, GbkText* error = nullptr);
