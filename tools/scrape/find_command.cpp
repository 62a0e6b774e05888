/*
 * Runs the find command: it opens the library, searches the kept chapters, and prints each hit as
 * one JSON line while the search hands over its batches. A book id given with a site narrows the
 * search itself to that book. An id without a site searches every book and drops, while printing,
 * the hits whose book number differs. The exit status tells hits (0), none (1) or a library that
 * cannot be opened or searched (2).
 */
#include "find_command.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "base/charset.h"
#include "find/library_search.h"
#include "library/site_identity.h"

int RunFindCommand(const FindCommandOptions& options, std::ostream& out, std::ostream& err) {
  const GbkText folder = options.libraryFolder.empty() ? LibraryFolder() : options.libraryFolder;
  LibraryStore::OpenOptions openOptions;
  openOptions.onWaiting = [&err] {
    err << "tavelin-scrape: the library is in use by another program; waiting for it\n"
        << std::flush;
  };
  const LibraryStore::OpenResult opened = LibraryStore::Open(folder, openOptions);
  if (!opened.store) {
    err << "tavelin-scrape: cannot open the library: " << GbkToUtf8(opened.error) << "\n";
    return 2;
  }
  if (!opened.warning.empty()) err << "tavelin-scrape: " << GbkToUtf8(opened.warning) << "\n";

  LibrarySearchRequest request;
  request.query = options.query;
  // A book named without its site is that book number of whichever site the
  // library keeps it for (a reader on the built-in site keeps its books
  // under that site, whatever port it had).
  const bool anySite = !options.bookId.empty() && options.siteUrl.empty();
  if (!options.bookId.empty() && !anySite) {
    request.scope = SearchScope::kBook;
    request.book = BookKey{SiteIdentity(options.siteUrl, false), options.bookId};
  }
  // Counts the lines actually printed, after the book filter, so hits only in other books still
  // give 1.
  std::size_t printed = 0;
  const LibrarySearchSummary summary =
      SearchLibrary(*opened.store, request, [&](std::vector<ChapterHits>&& batch) {
        for (const ChapterHits& chapter : batch) {
          if (anySite && chapter.book.bookId != options.bookId) continue;
          for (const SearchHit& hit : chapter.hits) {
            ++printed;
            const nlohmann::ordered_json line = {{"book", GbkToUtf8(chapter.book.bookId)},
                                                 {"chapter", GbkToUtf8(chapter.chapterId)},
                                                 {"offset", hit.offset},
                                                 {"snippet", hit.snippet}};
            // The replace handler puts a replacement character for bytes that are not valid UTF-8
            // instead of throwing.
            out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
          }
        }
        // Flushed per batch so that lines appear as the search finds them.
        out.flush();
      });
  if (!summary.ok) {
    err << "tavelin-scrape: cannot search the library: " << GbkToUtf8(summary.error) << "\n";
    return 2;
  }
  // A search that fails after printing some hits still returns 2.
  return printed > 0 ? 0 : 1;
}
