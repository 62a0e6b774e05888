#pragma once

// The library: one SQLite database, `library.sqlite3`, in the program's own
// folder under the XDG data folder ($XDG_DATA_HOME/tavelin-library, else
// ~/.local/share/tavelin-library). It holds the shelf, reading progress, the
// chapter lists and new-chapter checks, kept chapters, downloads (and who
// runs them now), settings.
// The reading-page folder that is deleted at exit is elsewhere and never
// holds any of it.
//
// What is kept is declared in the headers named after it (shelf_books.h,
// reading_progress.h, chapter_lists.h, kept_chapters.h, downloads.h,
// library_settings.h, shelf_json.h); each function there takes the store
// first.
//
// Threads: a store has one connection behind a mutex. Any thread may call
// any function; calls are served one at a time. Windows call it from jobs;
// a point look-up (one book, one setting) is quick enough for the window
// thread. Two stores on one file (two programs, or two in a test) share it
// through SQLite's own locks: the file is in WAL mode, so readers never wait
// for a writer, and a writer waits up to kLibraryBusyTimeoutMs for another
// before it fails with "database is locked".
//
// Texts are GBK bytes (GbkText) and are stored as BLOBs; times are seconds
// since 1970-01-01 (UTC) from the store's clock.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/gbk_text.h"
#include "library/sqlite_db.h"

// A book in the library: the identity of its site (site_identity.h: the
// built-in sample site whatever its port, else scheme, host and port) and
// the book's id on that site.
struct BookKey {
  GbkText site;
  GbkText bookId;

  bool operator==(const BookKey&) const = default;
  auto operator<=>(const BookKey&) const = default;
};

inline constexpr int kLibraryBusyTimeoutMs = 5000;
// The schema version this program writes (PRAGMA user_version).
inline constexpr int kLibrarySchemaVersion = 3;

using LibraryClock = std::function<std::int64_t()>;

class LibraryStore final {
 public:
  struct OpenResult {
    std::shared_ptr<LibraryStore> store;  // null when the library could not be opened
    GbkText error;                        // why there is no store ("" when there is one)
    GbkText warning;  // set when a damaged file was moved aside and a new one made
  };

  // Opens `folder`/library.sqlite3, creating the folder and the file when
  // missing, and brings the schema up to kLibrarySchemaVersion.
  //  - A file that is not a database or is damaged (wrong header, shorter
  //    than its header says, or SQLite reports it corrupt while opening) is
  //    renamed aside with its -wal and -shm files, to
  //    library.sqlite3.damaged-YYYYMMDD-HHMMSS (-wal, -shm after that), a new
  //    empty library is made, and `warning` says so in the user's words.
  //  - A file written by a newer program (a higher schema version) is
  //    refused and left untouched: no store, `error` says why.
  //  - A folder that cannot be made, or a file that stays locked past the
  //    busy time-out, gives no store and the reason.
  static OpenResult Open(const GbkText& folder);

  LibraryStore(const LibraryStore&) = delete;
  LibraryStore& operator=(const LibraryStore&) = delete;
  ~LibraryStore();

  // The database file's path.
  const GbkText& path() const { return path_; }

  // Runs `work` with the connection, holding the store's lock for the whole
  // call (so a transaction inside is never interleaved with another call).
  template <typename Work>
  auto WithDb(Work&& work) {
    std::lock_guard<std::mutex> lock(mutex_);
    return work(db_);
  }

  // The current time in seconds since 1970-01-01 (UTC); the system clock
  // unless a test set another with SetClock before using the store.
  std::int64_t Now() const;
  void SetClock(LibraryClock clock);

 private:
  LibraryStore() = default;

  std::mutex mutex_;
  SqliteDb db_;
  GbkText path_;
  LibraryClock clock_;
};

// $XDG_DATA_HOME/tavelin-library (XDG_DATA_HOME when absolute, else
// $HOME/.local/share), without a trailing "/"; "" when neither is known.
GbkText LibraryFolder();

// The program's one library. OpenProgramLibrary opens LibraryFolder() (at
// start, from a job: it may wait for a lock) and keeps the store for
// ProgramLibrary(); it returns the open result, whose warning or error the
// window shows. Opening again replaces the store; jobs that hold the old one
// keep it until they let go.
LibraryStore::OpenResult OpenProgramLibrary();
// The store, or null when it is not open (the program then reads without a
// library). Hold the pointer for the length of a job, not longer.
std::shared_ptr<LibraryStore> ProgramLibrary();
void CloseProgramLibrary();

// A failure text for a store call: the connection's message, in GBK (SQLite's
// messages are ASCII). Used by the library's functions to fill `error`.
void NoteLibraryError(const SqliteDb& db, GbkText* error);
