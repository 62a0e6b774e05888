#pragma once

// The book a reader shows: where the site keeps it, what the site says of
// it, its chapter list and the chapter open. Each reader keeps its own: two
// open readers never load or bookmark each other's book. The program-wide
// values (Shared()) follow the reader that was opened or used last.

#include <vector>

#include "base/gbk_text.h"
#include "library/library_store.h"

struct ChapterEntry {
  long long number = 0;  // the chapter's number on the site
  GbkText title;         // as the site gives it
  int volume = -1;       // index into ReaderBook::volumes, -1 for none
  bool kept = false;     // the library keeps the chapter for reading offline
};

struct ReaderBook {
  GbkText site;  // the site's identity in the library (CurrentSiteIdentity() at open)
  GbkText id;
  GbkText url;             // the information page
  GbkText chapterListUrl;  // from the information page
  GbkText coverUrl;        // from the information page
  GbkText txtDownloadUrl;
  GbkText udmDownloadUrl;
  GbkText jarDownloadUrl;
  GbkText title;  // as the site gives them (raw site text)
  GbkText author;
  std::vector<GbkText> volumes;        // volume titles, in order ("" when the page names none)
  std::vector<ChapterEntry> chapters;  // every chapter, in list order
  int current = -1;                    // index into chapters of the chapter open, -1 none
  GbkText chapterId;                   // the chapter read last (its number as text)

  // The book's key in the library: {site, id}.
  BookKey Key() const;
  // The index of the chapter numbered `number`, looking at `hint` first; -1
  // when the list does not hold it.
  int IndexOf(long long number, int hint = -1) const;
  // The chapter open, or null.
  const ChapterEntry* Current() const;
};

// A book of the site this run reads (CurrentSiteIdentity()), known so far
// by its id and information page.
ReaderBook OpenedBook(const GbkText& id, const GbkText& url);

// The book the program-wide values name now (CurrentBookId and
// CurrentBookUrl), opened as above: the book a new reader is given.
ReaderBook CurrentReaderBook();

// Makes the program-wide book values (Shared()) those of `book`.
void PublishBook(const ReaderBook& book);
