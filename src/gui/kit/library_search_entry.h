#pragma once

// The way any window opens the full-text search window ("全文搜索"): the
// search's own folder (gui/find) says how, once the main window is up; the
// reader and the shelf only ask. Before that, asking does nothing.

#include <functional>

#include "find/library_search.h"

// Opens (or brings up) the search window with `scope` chosen; `book` is the
// book "本书" means (null: no book, as from the main window and the shelf).
using LibrarySearchOpener = std::function<void(SearchScope scope, const BookKey* book)>;

void SetLibrarySearchOpener(LibrarySearchOpener opener);
void OpenLibrarySearch(SearchScope scope, const BookKey* book = nullptr);
