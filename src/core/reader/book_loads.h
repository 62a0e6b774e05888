#pragma once

// The reader's loads as plain results: the book's information page, its
// chapter list and a chapter. Each runs on a job thread: it fetches, cuts
// with the scrapers and keeps in the program's library (ProgramLibrary())
// what the reader keeps for reading offline, and hands back what the window
// is to show. A job asked to stop (StopRequested()) ends early with
// `stopped` set, and the window shows nothing of it.

#include <functional>
#include <optional>
#include <vector>

#include "base/gbk_text.h"
#include "shelf/shelf_books.h"
#include "reader/newest_load.h"
#include "reader/reader_book.h"
#include "scrape/book_info_page.h"

struct BookInfoLoad {
  bool stopped = false;
  // Why the page gave no book ("" when it did): the fetch's failure, or
  // "页面中没有书籍信息" for a page that came without one.
  GbkText failure;

  // When the page came: its fields, the cover's bytes ("" for no picture;
  // an empty cover address asks the site nothing), and the title of the
  // chapter the book's bookmark file names, when the book has one.
  BookInfo info;
  ByteString cover;
  std::optional<GbkText> recentChapter;

  // When it did not: what the library knows of the book, only when the
  // library keeps a chapter list for it (a book whose site is gone still
  // reads offline). `storedBook` may be empty of title, author or cover.
  bool hasStored = false;
  BookRecord storedBook;
  GbkText storedListUrl;
};

// Fetches book.url and cuts the book's information from it.
BookInfoLoad LoadBookInfo(const ReaderBook& book);

// Puts what `load` learnt into `book`: the page's addresses, title and
// author when it came; otherwise the stored chapter list address and cover
// (where the book has none yet) and the stored title and author (where they
// are not empty).
void TakeBookInfo(ReaderBook& book, const BookInfoLoad& load);

struct ChapterListLoad {
  // Ended early: the job was asked to stop, a newer list load started, or
  // the receiver of the batches turned them down. Nothing else counts then.
  bool stopped = false;
  // Why the site gave no list ("" when it came with chapters): the fetch's
  // failure, or "页面中没有章节列表" for a page without chapters.
  GbkText failure;
  // The list shown is the one the library keeps (the site gave none): the
  // window says "<failure>，显示书库中保存的章节列表".
  bool offline = false;
  // The list is whole: it came from the site and was kept in the library,
  // or it is the library's own. A resume waiting for its chapter goes on.
  bool complete = false;
  std::vector<GbkText> volumes;
  std::vector<ChapterEntry> chapters;  // `kept` marks the chapters the library keeps
  std::vector<long long> keptNumbers;  // the numbers of the kept chapters
};

// Chapters handed to the receiver in one batch, at most.
inline constexpr std::size_t kChapterBatch = 500;

// Fetches `listUrl` (a plain GET) and cuts it volume by volume, handing the
// chapters to `onBatch` in batches of at most kChapterBatch as they are cut
// (a false answer stops the load: the window is gone or has moved on). A
// list that came with chapters is kept in the library with its address;
// when the site gave no chapters, the list the library keeps is handed over
// the same way instead. `ticket` stops the load once a newer one started.
ChapterListLoad LoadChapterList(const BookKey& key, const GbkText& listUrl,
                                const LoadTicket& ticket,
                                const std::function<bool(const std::vector<ChapterEntry>&)>& onBatch);

// The chapter's text as the library keeps it, or nothing. Quick: no request.
std::optional<GbkText> KeptChapterText(const BookKey& key, long long number);

struct ChapterLoad {
  bool stopped = false;
  GbkText text;  // the chapter's text as fetched ("" when none came)
  // The window is to show `text`: it came, and no kept copy was shown
  // before the fetch.
  bool show = false;
  // The chapter is in the library now (its mark in the list).
  bool keptNow = false;
  // Why no chapter came, for the window to say ("" when it came, and when
  // a kept copy was shown: that copy stays, and the failure goes unsaid).
  GbkText failure;
};

// Fetches chapter `number` of the list at `listUrl`. `keptText` is the kept
// copy the window showed before (KeptChapterText), if any. A chapter that
// came is kept in the library (a kept copy is replaced only by a different
// text); a failed or empty fetch never replaces a kept chapter.
ChapterLoad FetchChapter(const BookKey& key, const GbkText& listUrl, long long number,
                         const GbkText& title, const std::optional<GbkText>& keptText);

// Writes the reading page of chapter `number` with `text` into
// ChapterCacheDir() (made when missing) and gives its path, for the view to
// load. A page that could not be written leaves the one written before.
GbkText WriteReadingPage(long long number, const GbkText& text);

// The file name of the copy of a chapter's reading page that shows the
// cleaned text: the number in decimal + ".cleaned.html".
GbkText CleanedReadingPageFileName(long long chapterNumber);

// Writes the reading page of chapter `number` (WriteReadingPage: its bytes
// are the site's text, whatever the user's rules) and gives the path the
// view shows: when the program's library has rules that apply to `key`'s
// text or a script conversion is chosen, a copy beside the page with the
// cleaned text (CleanedReadingPageFileName), else the page itself. A copy
// that cannot be written leaves the page to be shown. Places in the shown
// page stay places in the site's text: the reader measures them by the
// fraction of the page and the length of the site's text.
GbkText WriteShownPage(const BookKey& key, long long number, const GbkText& text);
