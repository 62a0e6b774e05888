#pragma once

// What any window can ask of the library for one book's download: download
// it whole for reading offline, and at start pick up the downloads the
// program quit in the middle of. Nothing here makes the window thread wait
// for the network.

#include <QString>

#include "library/library_store.h"

class MainWindow;
class QWidget;

// Opens the book's download window and starts the download; when one is
// open for the book already, brings it to the front instead.
void StartBookDownload(const BookKey& key, const QString& title, QWidget* parent);

// At start: opens a download window for each download the program quit in
// the middle of (paused ones stay paused). Does nothing without a library.
void ResumeDownloadsAtStart();

// Runs ResumeDownloadsAtStart once `window`'s start-up job has opened the
// program's library (its libraryOpened signal).
void ResumeDownloadsOnceLibraryOpens(MainWindow* window);
