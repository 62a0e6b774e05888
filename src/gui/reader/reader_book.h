#pragma once

#include "base/gbk_text.h"

// The book a reader shows. Each reader keeps its own: two open readers never
// load or bookmark each other's book. The program-wide values (Shared())
// follow the reader that was opened or used last.
struct ReaderBook {
  GbkText id;
  GbkText url;             // the information page
  GbkText chapterListUrl;  // from the information page
  GbkText coverUrl;        // from the information page
  GbkText txtDownloadUrl;
  GbkText udmDownloadUrl;
  GbkText jarDownloadUrl;
  GbkText chapterId;  // the chapter read last
};

// Makes the program-wide book values (Shared()) those of `book`.
void PublishBook(const ReaderBook& book);
