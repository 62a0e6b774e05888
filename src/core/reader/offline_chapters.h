#pragma once

// What the reader keeps in the program's library for reading offline: the
// chapter list it fetched (and its address) and every chapter it read. Each
// call does nothing (or finds nothing) when the library is not open. Called
// from the reader's jobs (reader/book_loads.h).

#include <optional>
#include <vector>

#include "library/chapter_lists.h"
#include "library/kept_chapters.h"
#include "library/library_store.h"
#include "shelf/shelf_books.h"

struct ReaderBook;

// The library's key of the reader's book: the site it was opened on (or,
// for a book that does not name it, the site the reader reads now:
// CurrentSiteIdentity) and the book's id.
BookKey LibraryKeyOf(const ReaderBook& book);

// Stores the list the reader fetched from `listUrl` (as seen) and its address.
void StoreReaderChapterList(const BookKey& key, const GbkText& listUrl,
                            const std::vector<ChapterRow>& rows);
// The stored list and its address, for a reader whose site does not answer.
std::vector<ChapterRow> StoredReaderChapterList(const BookKey& key);
GbkText StoredChapterListAddress(const BookKey& key);
// The book as the library has it (title, author, cover address), or nothing.
std::optional<BookRecord> StoredBook(const BookKey& key);

// Keeps a chapter the reader fetched and showed (an empty text is refused);
// false when it is not kept.
bool KeepReadChapter(const BookKey& key, const GbkText& chapterId, const GbkText& title,
                     const GbkText& text);
std::optional<KeptChapter> FindReadChapter(const BookKey& key, const GbkText& chapterId);
// The ids of the book's kept chapters.
std::vector<GbkText> KeptReadChapterIds(const BookKey& key);
