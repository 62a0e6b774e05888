#include "reader/book_loads.h"

#include <cstdlib>
#include <set>

#include "base/gbk_literal.h"
#include "base/job.h"
#include "base/shared_state.h"
#include "clean/clean_export.h"
#include "net/http_read_file.h"
#include "net/page_fetch.h"
#include "reader/offline_chapters.h"
#include "scrape/chapter_list_page.h"
#include "scrape/chapter_page.h"
#include "scrape/reading_page.h"
#include "store/ini_file.h"
#include "store/known_folders.h"
#include "store/local_files.h"

namespace {

long long ChapterNumberOf(const GbkText& chapterId) {
  return std::strtoll(chapterId.c_str(), nullptr, 10);
}

}  // namespace

BookInfoLoad LoadBookInfo(const ReaderBook& book) {
  BookInfoLoad load;
  const PageFetch fetch = FetchPage(book.url);
  if (fetch.stopped || StopRequested()) {
    load.stopped = true;
    return load;
  }
  BookInfo info = ScrapeBookInfoPage(fetch.page, Shared().SiteBaseUrl.Get());
  // A page that did not come, or holds no book, gives what the library
  // knows of the book instead, if it keeps the book's chapter list.
  if (!fetch.ok() || (info.title.empty() && info.chapterListUrl.empty())) {
    load.failure = fetch.ok() ? "页面中没有书籍信息"_gbk : fetch.failure;
    const BookKey key = LibraryKeyOf(book);
    if (!StoredReaderChapterList(key).empty()) {
      load.hasStored = true;
      load.storedListUrl = StoredChapterListAddress(key);
      load.storedBook = StoredBook(key).value_or(BookRecord{});
    }
    return load;
  }
  // An empty address gives no picture without asking the site.
  if (!info.coverUrl.empty()) load.cover = HttpReadFile(info.coverUrl);
  if (StopRequested()) {
    load.stopped = true;
    return load;
  }
  load.info = std::move(info);
  // Reading history: the bookmarked chapter's title, when the book has a
  // bookmark file.
  const GbkText bookmarkFile = BookmarkFile(book.id);
  if (!bookmarkFile.empty() && FileExists(bookmarkFile))
    load.recentChapter = ReadIniValue(bookmarkFile, "0", "章节名"_gbk);
  return load;
}

void TakeBookInfo(ReaderBook& book, const BookInfoLoad& load) {
  if (load.stopped) return;
  if (load.failure.empty()) {
    book.chapterListUrl = load.info.chapterListUrl;
    book.coverUrl = load.info.coverUrl;
    book.txtDownloadUrl = load.info.txtDownloadUrl;
    book.udmDownloadUrl = load.info.udmDownloadUrl;
    book.jarDownloadUrl = load.info.jarDownloadUrl;
    book.title = load.info.title;
    book.author = load.info.author;
    return;
  }
  if (!load.hasStored) return;
  if (book.chapterListUrl.empty()) book.chapterListUrl = load.storedListUrl;
  if (book.coverUrl.empty()) book.coverUrl = load.storedBook.coverUrl;
  if (!load.storedBook.title.empty()) book.title = load.storedBook.title;
  if (!load.storedBook.author.empty()) book.author = load.storedBook.author;
}

ChapterListLoad LoadChapterList(const BookKey& key, const GbkText& listUrl,
                                const LoadTicket& ticket,
                                const std::function<bool(const std::vector<ChapterEntry>&)>& onBatch) {
  ChapterListLoad load;
  auto stop = [&] {
    load.stopped = true;
    return load;
  };
  const PageFetch fetch = FetchPage(listUrl, /*plainGet=*/true);
  if (fetch.stopped || StopRequested() || !ticket.Current()) return stop();

  // Chapters go out batch by batch while the page is cut, so that the window
  // shows the first ones long before a list of many thousands is cut whole.
  std::size_t handed = 0;  // chapters handed to onBatch so far
  auto handOver = [&](bool all) {
    const std::size_t waiting = load.chapters.size() - handed;
    if (waiting == 0 || (!all && waiting < kChapterBatch)) return true;
    if (StopRequested() || !ticket.Current()) return false;
    const auto first = load.chapters.begin() + static_cast<std::ptrdiff_t>(handed);
    const std::vector<ChapterEntry> batch(first, load.chapters.end());
    handed = load.chapters.size();
    return onBatch(batch) && ticket.Current();
  };

  std::vector<ChapterRow> rows;  // for the library
  for (const GbkText& volume : ChapterListVolumes(fetch.page)) {
    // The page names no volume inside the cut; each still has its place.
    const int volumeIndex = static_cast<int>(load.volumes.size());
    load.volumes.emplace_back();
    for (const ChapterLink& link : CutChapterLinks(volume)) {
      rows.push_back({false, NumberToText(link.number), link.title,
                      static_cast<int>(load.chapters.size())});
      load.chapters.push_back({link.number, link.title, volumeIndex, false});
      if (!handOver(false)) return stop();
    }
  }
  if (!handOver(true)) return stop();

  load.failure = !fetch.ok()              ? fetch.failure
                 : load.chapters.empty() ? "页面中没有章节列表"_gbk
                                         : GbkText();
  if (load.failure.empty()) {
    StoreReaderChapterList(key, listUrl, rows);
    load.complete = true;
  } else if (load.chapters.empty()) {
    // A list that did not come: the one the library keeps, if any.
    load.volumes.clear();
    for (const ChapterRow& row : StoredReaderChapterList(key)) {
      if (row.volume) {
        load.volumes.push_back(row.title);
        continue;
      }
      load.chapters.push_back({ChapterNumberOf(row.chapterId), row.title,
                               static_cast<int>(load.volumes.size()) - 1, false});
      if (!handOver(false)) return stop();
    }
    if (!handOver(true)) return stop();
    load.offline = load.complete = !load.chapters.empty();
  }

  // The chapters kept for reading offline carry a mark.
  if (!load.chapters.empty()) {
    if (StopRequested() || !ticket.Current()) return stop();
    for (const GbkText& id : KeptReadChapterIds(key)) load.keptNumbers.push_back(ChapterNumberOf(id));
    const std::set<long long> kept(load.keptNumbers.begin(), load.keptNumbers.end());
    for (ChapterEntry& chapter : load.chapters) chapter.kept = kept.count(chapter.number) > 0;
  }
  return load;
}

std::optional<GbkText> KeptChapterText(const BookKey& key, long long number) {
  std::optional<KeptChapter> kept = FindReadChapter(key, NumberToText(number));
  if (!kept) return std::nullopt;
  return std::move(kept->text);
}

ChapterLoad FetchChapter(const BookKey& key, const GbkText& listUrl, long long number,
                         const GbkText& title, const std::optional<GbkText>& keptText) {
  ChapterLoad load;
  const PageFetch fetch = FetchPage(ChapterAddress(listUrl, number));
  if (fetch.stopped || StopRequested()) {
    load.stopped = true;
    return load;
  }
  load.text = fetch.ok() ? ScrapeChapterText(fetch.page) : GbkText();
  if (keptText) {
    // The kept copy is on show: only a chapter that came, and differs,
    // replaces it in the library; the view stays as it is.
    if (!load.text.empty() && load.text != *keptText)
      KeepReadChapter(key, NumberToText(number), title, load.text);
    load.keptNow = true;
    return load;
  }
  // A chapter that did not come is not shown: the view stays on what it
  // showed, and the window says why.
  if (load.text.empty()) {
    load.failure = fetch.ok() ? "页面中没有章节内容"_gbk : fetch.failure;
    return load;
  }
  load.keptNow = KeepReadChapter(key, NumberToText(number), title, load.text);
  load.show = true;
  return load;
}

GbkText WriteReadingPage(long long number, const GbkText& text) {
  // The reader's own folder, as the window makes it when it opens.
  CreateFolderPath(ChapterCacheDir(), 0700);
  const GbkText path = ChapterCacheDir() + "/" + ReadingPageFileName(number);
  // The folder is a cache for this run: the page is not flushed to disk.
  WriteCacheFile(path,
                 ReadingPage(text, Shared().ReadingAssetBaseUrl.Get(), Shared().NoticeBaseUrl.Get()));
  return path;
}

GbkText CleanedReadingPageFileName(long long chapterNumber) {
  return std::to_string(chapterNumber) + ".cleaned.html";
}

GbkText WriteShownPage(const BookKey& key, long long number, const GbkText& text) {
  const GbkText page = WriteReadingPage(number, text);
  const std::shared_ptr<LibraryStore> library = ProgramLibrary();
  if (!library) return page;
  const std::optional<GbkText> cleaned = CleanChapterForReading(*library, key, text);
  if (!cleaned) return page;
  const GbkText copy = ChapterCacheDir() + "/" + CleanedReadingPageFileName(number);
  if (!WriteCacheFile(copy, ReadingPage(*cleaned, Shared().ReadingAssetBaseUrl.Get(),
                                        Shared().NoticeBaseUrl.Get()))) {
    return page;
  }
  return copy;
}
