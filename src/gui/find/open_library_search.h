#pragma once

class MainWindow;

// Makes the search window reachable: Ctrl+Shift+F on `window` (every book),
// and from the reader and the shelf through OpenLibrarySearch
// (gui/kit/library_search_entry.h). One search window at a time, brought to
// the front when open. A hit chosen there opens a reader on its book at the
// hit's chapter, the hit marked as the reader's find marks it.
void OpenLibrarySearchFrom(MainWindow* window);
