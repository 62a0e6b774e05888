/*
 * Holds a single opener function; asking for a search calls it only once one has been set.
 */
#include "gui/kit/library_search_entry.h"

namespace {

LibrarySearchOpener& Opener() {
  static LibrarySearchOpener opener;
  return opener;
}

}  // namespace

void SetLibrarySearchOpener(LibrarySearchOpener opener) {
  Opener() = std::move(opener);
}

void OpenLibrarySearch(SearchScope scope, const BookKey* book) {
  if (Opener()) Opener()(scope, book);
}
