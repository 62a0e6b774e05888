/*
 * Runs the download command. It opens the library, waiting while another program holds it, and
 * reads the book's information page to record the book, put it on the shelf and check its chapter
 * list. It then downloads the chapters and exports what the library keeps to a TXT or EPUB file. A
 * read-only library records and downloads nothing and exports what it already keeps. If the store
 * saw damage on the way, it is released and the folder is opened again with a thorough check
 * before the export reads from it.
 */
#include "download_command.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <ostream>

#include "base/charset.h"
#include "clean/clean_export.h"
#include "downloads/book_download.h"
#include "export/export_from_library.h"
#include "library/chapter_lists.h"
#include "shelf/new_chapter_check.h"
#include "shelf/shelf_books.h"
#include "library/site_identity.h"
#include "net/http_read_file.h"
#include "net/page_fetch.h"
#include "scrape/book_info_page.h"
#include "scrape/character_references.h"
#include "shelf/new_chapter_check.h"
#include "shelf/shelf_books.h"

namespace {

// Every GbkText printed on the UTF-8 streams goes through this.
std::string U(const GbkText& text) {
  return GbkToUtf8(text);
}

}  // namespace

int RunDownloadCommand(const DownloadCommandOptions& options, std::ostream& out,
                       std::ostream& err) {
  const GbkText folder = options.libraryFolder.empty() ? LibraryFolder() : options.libraryFolder;
  LibraryStore::OpenOptions openOptions;
  openOptions.onWaiting = [&err] {
    err << "tavelin-scrape: the library is in use by another program; waiting for it\n"
        << std::flush;
  };
  // A null store means the open failed, and opened.error says why.
  LibraryStore::OpenResult opened = LibraryStore::Open(folder, openOptions);
  if (!opened.store) {
    err << "tavelin-scrape: cannot open the library: " << U(opened.error) << "\n";
    return 1;
  }
  if (!opened.warning.empty()) err << "tavelin-scrape: " << U(opened.warning) << "\n";
  // Held in a shared_ptr so that a damaged store can be released and replaced further down.
  std::shared_ptr<LibraryStore> library = std::move(opened.store);
  LibraryStore& store = *library;
  // The key pairs the site's identity, made from the address with false as the second argument,
  // with the book id as given.
  const BookKey key{SiteIdentity(options.siteUrl, false), options.bookId};

  // The book's page names its chapter list; without the site the library's
  // list and address are used.
  const PageFetch infoPage = FetchPage(options.siteUrl + "/book/" + options.bookId + ".html");
  BookInfo info;
  // A failed fetch leaves info empty; its chapterListUrl is then empty and the last branch below
  // reports the failure.
  if (infoPage.ok()) info = ScrapeBookInfoPage(infoPage.page, options.siteUrl);
  if (store.readOnly()) {
    // Nothing can be kept: what is kept already is exported.
  } else if (!info.chapterListUrl.empty()) {
    // A downloaded book is a book of the library like one the reader
    // downloads: recorded with its title, author and cover, and on the shelf,
    // so that a later export without the site still has its facts.
    BookRecord record;
    record.key = key;
    record.title = DecodeCharacterReferences(info.title);
    record.author = DecodeCharacterReferences(info.author);
    record.coverUrl = info.coverUrl;
    GbkText recordError;
    // A failure to record is only reported; the list is still saved and checked and the download
    // goes on.
    if (!AddToShelf(store, record, &recordError))
      err << "tavelin-scrape: cannot record the book: " << U(recordError) << "\n";
    // The address is saved before the check; when the check fails, the stored list is what the
    // download works from.
    SaveChapterListAddress(store, key, info.chapterListUrl);
    const ChapterCheckOutcome list = CheckNewChapters(store, key, info.chapterListUrl);
    if (!list.ok)
      err << "tavelin-scrape: chapter list: " << U(list.failure) << " (using the kept list)\n";
  } else {
    err << "tavelin-scrape: book page: "
        << U(infoPage.ok() ? GbkText("no book on the page") : infoPage.failure)
        << " (using the kept list)\n";
  }

  BookDownloadOptions downloadOptions;
  downloadOptions.pause = std::chrono::milliseconds(options.pauseMs);
  std::mutex mutex;
  // A read-only library gets an empty result, whose error is empty, so the export still runs.
  const BookDownloadResult result =
      store.readOnly()
          ? BookDownloadResult()
          : DownloadBook(store, key, downloadOptions, [&](const BookDownloadProgress& progress) {
              if (!options.progressLine) return;
              // The lock keeps two progress lines from mixing should the callback be entered from
              // more than one thread.
              std::lock_guard<std::mutex> lock(mutex);
              char speed[32];
              // One decimal place, e.g. 2.345 chapters a second shows as "2.3".
              std::snprintf(speed, sizeof speed, "%.1f", progress.chaptersPerSecond);
              err << "\rchapters " << progress.done << "/" << progress.total << "  " << speed
                  << "/s  failed " << progress.failed << "   " << std::flush;
            });
  // Ends the "\r" line so that later messages start on a line of their own.
  if (options.progressLine) err << "\n";
  // A damaged page met on the way is handled as at start: the file is moved
  // aside, what SQLite can still read comes back into a new library, and the
  // export reads from that.
  if (library->DamageSeen()) {
    // The damaged store is released before the same folder is opened again.
    library.reset();
    LibraryStore::OpenOptions recoverOptions = openOptions;
    recoverOptions.thoroughCheck = true;
    LibraryStore::OpenResult recovered = LibraryStore::Open(folder, recoverOptions);
    if (!recovered.store) {
      err << "tavelin-scrape: the library is damaged: " << U(recovered.error) << "\n";
      return 1;
    }
    if (!recovered.warning.empty()) err << "tavelin-scrape: " << U(recovered.warning) << "\n";
    library = std::move(recovered.store);
  }
  LibraryStore& kept = *library;
  // A download error ends the run with 1 and no file, and only after any recovery above.
  if (!result.error.empty()) {
    err << "tavelin-scrape: " << U(result.error) << "\n";
    return 1;
  }

  ExportSource source;
  LibraryExportCounts counts;
  GbkText error;
  if (!LibraryExportSource(kept, key, source, &counts, &error)) {
    err << "tavelin-scrape: " << U(error) << "\n";
    return 1;
  }
  // The site's title and author win over the kept ones; with neither, the book id stands as the
  // title.
  if (!info.title.empty()) source.book.title = DecodeCharacterReferences(info.title);
  if (!info.author.empty()) source.book.author = DecodeCharacterReferences(info.author);
  if (source.book.title.empty()) source.book.title = options.bookId;
  CleanExportSource(source, options.rules, key, options.conversion);
  const bool epub = options.format == "epub";
  // Only an EPUB carries a cover, so only an EPUB fetches it.
  if (epub && !info.coverUrl.empty()) source.book.cover = HttpReadFile(info.coverUrl);
  const std::string path =
      options.output.empty() ? options.bookId + (epub ? ".epub" : ".txt") : options.output;
  const bool written = epub ? ExportBookEpub(source, path, &error)
                            : ExportBookTxt(source, path, TxtOptions{}, &error);
  if (!written) {
    err << "tavelin-scrape: cannot write " << path << ": " << U(error) << "\n";
    return 1;
  }
  out << path << ": " << counts.kept << " of " << counts.chapters << " chapters\n";
  // 0 needs both a finished (or read-only) download and an export that misses no chapter.
  if ((kept.readOnly() || result.complete()) && counts.missing() == 0) return 0;

  const std::vector<ChapterRow> rows = StoredChapterList(kept, key);
  // Each failed chapter is named with its title from the stored list; a chapter missing from that
  // list prints an empty title.
  for (const ChapterFailure& failure : result.failed) {
    GbkText title;
    for (const ChapterRow& row : rows)
      if (row.chapterId == failure.chapterId) title = row.title;
    err << "failed: " << failure.chapterId << " " << U(title) << ": " << U(failure.lastError)
        << "\n";
  }
  err << "tavelin-scrape: " << counts.missing() << " chapters missing; run again to retry\n";
  return 1;
}
