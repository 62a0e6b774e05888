#pragma once

class MainWindow;
class ReaderWindow;

// Opens a ReaderWindow each time `window` reports a chosen book (its
// bookOpened signal), placed at 50,50; a bookmark set in that reader is
// listed on `window` at once. The reader is given the book CurrentBookId
// and CurrentBookUrl name when it is created. Closing `window` (which ends the
// program) first writes every reader's place in its book.
void OpenReadersFrom(MainWindow* window);

// Opens one reader as above, on the book CurrentBookId and CurrentBookUrl
// name now.
ReaderWindow* OpenReader(MainWindow* window);
