#pragma once

// The shelf as a JSON file, to carry it to another machine or keep a copy:
// every book of the library (site, id, title, author, cover, on-shelf flag,
// added and last-read times) with its reading progress. The file is UTF-8;
// the library's GBK texts are converted on the way out and back.
//
//   {"format": "tavelin-shelf", "version": 2,
//    "books": [{"site": "sample-site", "id": "10001", "title": "...",
//               "author": "...", "cover": "...", "onShelf": true,
//               "addedAt": 1700000000, "lastReadAt": 1700000100,
//               "progress": {"chapterId": "1000012", "chapterTitle": "...",
//                            "chapterIndex": 12, "fraction": 0.375,
//                            "updatedAt": 1700000100}}]}
//
// "progress" may be missing; so may "title", "author", "cover", "onShelf",
// "addedAt" and "lastReadAt". "site" and "id" may not be empty. "site" is
// the site's identity (site_identity.h): "sample-site" for the built-in
// sample site, else "http://host[:port]". Files of version 1 name the site
// by its address when they were written; their addresses are read with
// StoredSiteIdentity, so that a book of the built-in site from any earlier
// run lands on the one book of the library.

#include <string>
#include <string_view>

#include "library/library_store.h"

// The JSON text (UTF-8) of every book and its progress; "" and `error` on a
// store failure.
std::string ExportShelfJson(LibraryStore& store, GbkText* error = nullptr);

// Merges a shelf file's books into the library, all in one transaction:
//  - a book not in the library is added as it is in the file;
//  - for a known book, texts fill only empty ones, the shelf flag is kept when
//    either side has the book on the shelf, the earlier added time and the
//    later read time win;
//  - progress: the newer (updatedAt) wins; equal times keep the library's.
// A text that is not JSON, not this format, or has a book with a missing or
// mistyped field is refused whole: false, nothing changed, `error` says what
// is wrong (and where). `imported`, when given, receives the number of books
// in the file.
bool ImportShelfJson(LibraryStore& store, std::string_view json, int* imported = nullptr,
                     GbkText* error = nullptr);

// The same, through a file at `path`; the export is written whole or not at
// all (WriteWholeFile).
bool ExportShelfFile(LibraryStore& store, const GbkText& path, GbkText* error = nullptr);
bool ImportShelfFile(LibraryStore& store, const GbkText& path, int* imported = nullptr,
                     GbkText* error = nullptr);
