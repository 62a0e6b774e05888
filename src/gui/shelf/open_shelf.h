#pragma once

#include "library/library_store.h"

class MainWindow;
class ShelfWindow;

// Opens a reader on `key` from `window` that goes back to the chapter and
// place where the book was left.
void OpenBookWhereLeft(MainWindow* window, const BookKey& key);

// Opens the shelf each time `window` asks for it (its shelfRequested
// signal): one shelf window at a time, brought to the front when it is
// open already. A book chosen on the shelf opens in a new reader, which
// goes back to the chapter and place where the book was left. Ctrl+R on
// `window` (its resumeRequested signal) does the same for the book read
// last, without the shelf; with none read yet, a box says so.
void OpenShelfFrom(MainWindow* window);

// The shelf window open now, or null.
ShelfWindow* CurrentShelfWindow();
