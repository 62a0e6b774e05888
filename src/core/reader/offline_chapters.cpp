/*
 * Reaches the program's library through ProgramLibrary(), taking the store once per call. When
 * there is no store, nothing is written and each reader gives an empty result: an empty list or
 * address, nothing, or false.
 */
#include "reader/offline_chapters.h"

#include "base/shared_state.h"
#include "downloads/book_download.h"
#include "library/site_identity.h"
#include "reader/reader_book.h"
#include "shelf/shelf_books.h"

BookKey LibraryKeyOf(const ReaderBook& book) {
  // A book with no site is keyed under the current site identity, so its list and chapters are
  // stored under that site.
  return {book.site.empty() ? CurrentSiteIdentity() : book.site, book.id};
}

void StoreReaderChapterList(const BookKey& key, const GbkText& listUrl,
                            const std::vector<ChapterRow>& rows) {
  if (const std::shared_ptr<LibraryStore> store = ProgramLibrary()) {
    // The list and its address are both written, or, with no store, neither is.
    StoreChapterList(*store, key, rows, ListSeenBy::kReader);
    SaveChapterListAddress(*store, key, listUrl);
  }
}

std::vector<ChapterRow> StoredReaderChapterList(const BookKey& key) {
  const std::shared_ptr<LibraryStore> store = ProgramLibrary();
  return store ? StoredChapterList(*store, key) : std::vector<ChapterRow>();
}

GbkText StoredChapterListAddress(const BookKey& key) {
  const std::shared_ptr<LibraryStore> store = ProgramLibrary();
  return store ? ChapterListAddress(*store, key) : GbkText();
}

std::optional<BookRecord> StoredBook(const BookKey& key) {
  const std::shared_ptr<LibraryStore> store = ProgramLibrary();
  return store ? FindBook(*store, key) : std::nullopt;
}

bool KeepReadChapter(const BookKey& key, const GbkText& chapterId, const GbkText& title,
                     const GbkText& text) {
  const std::shared_ptr<LibraryStore> store = ProgramLibrary();
  // This gives false both when there is no library and when KeepChapter answers false;
  // FetchChapter passes the result on as keptNow.
  return store && KeepChapter(*store, key, chapterId, title, text);
}

std::optional<KeptChapter> FindReadChapter(const BookKey& key, const GbkText& chapterId) {
  const std::shared_ptr<LibraryStore> store = ProgramLibrary();
  return store ? FindKeptChapter(*store, key, chapterId) : std::nullopt;
}

std::vector<GbkText> KeptReadChapterIds(const BookKey& key) {
  const std::shared_ptr<LibraryStore> store = ProgramLibrary();
  return store ? KeptChapterIds(*store, key) : std::vector<GbkText>();
}
