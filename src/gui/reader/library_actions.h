#pragma once

// What any window can ask of the library for one book: download it whole
// for reading offline, or export what the library keeps of it to a TXT or
// EPUB file. Each takes the book's key and the window that asks; nothing
// here makes the window thread wait for the network or a file.

#include <QString>

#include "library/export_book.h"
#include "library/library_store.h"

class MainWindow;
class QWidget;

// Opens the book's download window and starts the download; when one is
// open for the book already, brings it to the front instead.
void StartBookDownload(const BookKey& key, const QString& title, QWidget* parent);

enum class ExportFormat { kTxt, kEpub };

// Asks for the file (AskSaveFileName), then exports the chapters the library
// keeps in a job. A TXT file is written in UTF-8 or GBK, as the file kind
// chosen in the question says (TxtFileKind; UTF-8 is offered first). A box says where the file went
// and how many chapters are not kept yet (they are left out; "下载全书" fetches them), or why the
// export failed.
void ExportBookFromLibrary(const BookKey& key, const QString& title, ExportFormat format,
                           QWidget* parent);

// The file kind the TXT export's file question offers for `encoding`.
QString TxtFileKind(TxtEncoding encoding);

// At start: opens a download window for each download the program quit in
// the middle of (paused ones stay paused). Does nothing without a library.
void ResumeDownloadsAtStart();

// Runs ResumeDownloadsAtStart once `window`'s start-up job has opened the
// program's library (its libraryOpened signal).
void ResumeDownloadsOnceLibraryOpens(MainWindow* window);
