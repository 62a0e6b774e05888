#pragma once

// The books of the library and the shelf.
//
// A book the reader opens is recorded and put on the shelf (NoteBookRead);
// "加入书架" puts a book on it without reading it (AddToShelf). Taking a book
// off the shelf only clears its flag: its progress, chapter list and kept
// chapters stay, and reading or adding it again brings it all back.

#include <cstdint>
#include <optional>
#include <vector>

#include "library/library_store.h"

struct BookRecord {
  BookKey key;
  GbkText title;
  GbkText author;
  GbkText coverUrl;  // read back on the site's current address (CurrentAddressOf)
  bool onShelf = false;
  std::int64_t addedAt = 0;     // first recorded
  std::int64_t lastReadAt = 0;  // 0: never read
};

// Records the book (title, author and cover as given; an empty one keeps
// what was stored) and puts it on the shelf. AddToShelf leaves the last-read
// time; NoteBookRead sets it to now. The added time is set only when the
// book is new.
bool AddToShelf(LibraryStore& store, const BookRecord& book, GbkText* error = nullptr);
bool NoteBookRead(LibraryStore& store, const BookRecord& book, GbkText* error = nullptr);

// Clears the on-shelf flag; true also when the book is not known.
bool RemoveFromShelf(LibraryStore& store, const BookKey& key, GbkText* error = nullptr);

// The book, or nothing when it is not known (or the store failed: `error`).
std::optional<BookRecord> FindBook(LibraryStore& store, const BookKey& key,
                                   GbkText* error = nullptr);

// The books on the shelf, the most recently read first (then the most
// recently added).
std::vector<BookRecord> ShelfBooks(LibraryStore& store, GbkText* error = nullptr);
