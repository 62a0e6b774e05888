#pragma once

// The sync file: what one computer tells the others through the shared
// WebDAV folder. Each computer writes only its own file,
// "tavelin-<machine>.json", and reads everyone else's. The file is UTF-8
// JSON:
//
//   {"format": "tavelin-sync", "version": 1, "machine": "0123456789abcdef",
//    "clock": [1700000000000, 0],
//    "shelf": [{"site": "sample-site", "id": "10001", "title": "...",
//               "author": "...", "onShelf": true,
//               "stamp": [1700000000000, 3], "machine": "0123456789abcdef"}],
//    "progress": [{"site": "sample-site", "id": "10001",
//                  "chapterId": "1000012", "chapterTitle": "...",
//                  "chapterIndex": 12, "fraction": 0.375, "textOffset": -1,
//                  "readAt": 1700000100,
//                  "stamp": [1700000100000, 0], "machine": "0123456789abcdef"}]}
//
// "clock" is the writer's latest hybrid clock stamp; "stamp" says when an
// entry was made (hybrid_clock.h) and "machine" on which computer. A shelf
// entry with "onShelf": false is a removal marker: it keeps the book off the
// shelves of the others although an older file still lists it. Reading
// statistics are not part of the file.
//
// A file read from the server is checked whole before anything in it is
// used: at most kMaxSyncFileBytes, nested at most a few levels, this format
// and version, every field present with its type and within its range, sites
// and book and chapter ids in the shapes the library uses (so that none can
// become an odd address or file name), texts short and free of control
// characters, each book at most once in each list. Anything else refuses the
// whole file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_store.h"
#include "library/reading_progress.h"
#include "sync/hybrid_clock.h"

inline constexpr std::string_view kSyncFormat = "tavelin-sync";
inline constexpr int kSyncFormatVersion = 1;
// A sync file is refused beyond this size (a shelf of thousands of books
// takes well under a megabyte).
inline constexpr std::size_t kMaxSyncFileBytes = 4u << 20;
// Most entries of each list; most bytes of a title, author or chapter title.
inline constexpr std::size_t kMaxSyncEntries = 20000;
inline constexpr std::size_t kMaxSyncTextBytes = 400;

struct SyncShelfEntry {
  BookKey key;
  GbkText title;
  GbkText author;
  bool onShelf = true;  // false: the book was taken off the shelf
  HlcStamp stamp;
  std::string machine;  // the computer where it happened
};

struct SyncProgressEntry {
  BookKey key;
  // The place; updatedAt is when it was read (seconds, the reading
  // computer's clock), shown to the user but never used to order places.
  ReadingProgress place;
  HlcStamp stamp;
  std::string machine;

  // Whether two entries name the same place in the book.
  bool SamePlace(const SyncProgressEntry& other) const;
};

struct SyncFile {
  std::string machine;  // the writer
  HlcStamp clock;       // the writer's latest stamp when it wrote
  std::vector<SyncShelfEntry> shelf;
  std::vector<SyncProgressEntry> progress;
};

// Whether `id` is a machine id: 16 lower-case hexadecimal digits.
bool IsMachineId(std::string_view id);
// The file name of a computer's sync file: "tavelin-<machine>.json".
std::string SyncFileName(std::string_view machine);
// The machine whose sync file `name` is, or "" when it is none.
std::string MachineOfSyncFileName(std::string_view name);

// The file's JSON text (UTF-8).
std::string WriteSyncFile(const SyncFile& file);

// Reads and checks a sync file (see above). False, `file` untouched and
// `error` saying why, when it is refused.
bool ReadSyncFile(std::string_view bytes, SyncFile* file, GbkText* error = nullptr);
