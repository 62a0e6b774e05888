/*
 * Copies the book's id, page address, chapter-list and download addresses and current chapter into
 * the shared values, replacing whatever book was published before.
 */
#include "gui/reader/reader_book.h"

#include "base/shared_state.h"

void PublishBook(const ReaderBook& book) {
  Shared().CurrentBookId.Set(book.id);
  Shared().CurrentBookUrl.Set(book.url);
  Shared().ChapterListUrl.Set(book.chapterListUrl);
  Shared().TxtDownloadUrl.Set(book.txtDownloadUrl);
  Shared().UdmDownloadUrl.Set(book.udmDownloadUrl);
  Shared().JarDownloadUrl.Set(book.jarDownloadUrl);
  // Chapter loads call this again after changing the chapter id, so every field is republished
  // with it.
  Shared().CurrentChapterId.Set(book.chapterId);
}
