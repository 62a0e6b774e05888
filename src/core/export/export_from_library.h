#pragma once

// A book of the library as the export reads it (export_book.h): the facts
// of its book record, its stored chapter list, and its kept chapters' texts
// read from the store one at a time while the export writes.

#include "export/export_book.h"
#include "library/library_store.h"

struct LibraryExportCounts {
  int chapters = 0;  // chapters in the stored list
  int kept = 0;      // of them kept, and so in the export
  int missing() const { return chapters - kept; }
};

// Fills `source` for the book: title and author from its record (empty when
// the book was never recorded: the caller may fill them), the volumes and
// the kept chapters of the stored list in order. Chapters not kept are left
// out, and so is a volume none of whose chapters is kept: the export then
// holds what the library has and `counts` says how much is missing.
// `store` must outlive `source` (its chapter texts are read from it).
// Returns false, with `error`, when no chapter of the book is kept.
bool LibraryExportSource(LibraryStore& store, const BookKey& key, ExportSource& source,
                         LibraryExportCounts* counts = nullptr, GbkText* error = nullptr);
