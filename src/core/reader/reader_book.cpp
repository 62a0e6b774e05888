/*
 * Builds and publishes the book a reader shows. OpenedBook stamps a new book with the site this
 * run reads, and CurrentReaderBook builds one from the program-wide id and information page.
 * PublishBook copies the book's addresses and its last chapter back to those shared values.
 */
#include "reader/reader_book.h"

#include "base/shared_state.h"
#include "library/site_identity.h"

BookKey ReaderBook::Key() const {
  return {site, id};
}

int ReaderBook::IndexOf(long long number, int hint) const {
  const int count = static_cast<int>(chapters.size());
  // The hint is checked first, so a correct stored row avoids scanning the whole list. Otherwise
  // the first chapter with that number wins.
  if (hint >= 0 && hint < count && chapters[static_cast<std::size_t>(hint)].number == number)
    return hint;
  for (int index = 0; index < count; ++index) {
    if (chapters[static_cast<std::size_t>(index)].number == number) return index;
  }
  return -1;
}

const ChapterEntry* ReaderBook::Current() const {
  if (current < 0 || current >= static_cast<int>(chapters.size())) return nullptr;
  return &chapters[static_cast<std::size_t>(current)];
}

ReaderBook OpenedBook(const GbkText& id, const GbkText& url) {
  ReaderBook book;
  // The site is taken at the moment of opening, so a later change of site does not move an open
  // book.
  book.site = CurrentSiteIdentity();
  book.id = id;
  book.url = url;
  return book;
}

ReaderBook CurrentReaderBook() {
  return OpenedBook(Shared().CurrentBookId.Get(), Shared().CurrentBookUrl.Get());
}

// Only the id, the addresses and the chapter id are published; title, author, site and chapter
// list stay with the reader.
void PublishBook(const ReaderBook& book) {
  Shared().CurrentBookId.Set(book.id);
  Shared().CurrentBookUrl.Set(book.url);
  Shared().ChapterListUrl.Set(book.chapterListUrl);
  Shared().TxtDownloadUrl.Set(book.txtDownloadUrl);
  Shared().UdmDownloadUrl.Set(book.udmDownloadUrl);
  Shared().JarDownloadUrl.Set(book.jarDownloadUrl);
  Shared().CurrentChapterId.Set(book.chapterId);
}
