#pragma once

// What any window can ask of the library for one book's export: what the
// library keeps of it, to a TXT or EPUB file. Takes the book's key and the
// window that asks; nothing here makes the window thread wait for the
// network or a file.

#include <QString>

#include "export/export_book.h"
#include "library/library_store.h"

class QWidget;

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
