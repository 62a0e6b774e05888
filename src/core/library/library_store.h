#pragma once

// The library: one SQLite database, `library.sqlite3`, in the program's own
// folder under the XDG data folder ($XDG_DATA_HOME/tavelin-library, else
// ~/.local/share/tavelin-library). It holds the shelf, reading progress, the
// chapter lists and new-chapter checks, kept chapters, downloads (and who
// runs them now), settings, stretches of reading, the user's replacement
// rules.
// The reading-page folder that is deleted at exit is elsewhere and never
// holds any of it.
//
// What is kept is declared in the headers named after it (shelf_books.h,
// reading_progress.h, chapter_lists.h, kept_chapters.h, downloads.h,
// library_settings.h, shelf_json.h, stats/reading_events.h,
// clean/rule_store.h); each function there takes the store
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
#include <optional>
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
// While opening, how long one attempt waits for another program's lock before
// the open says it is waiting (and goes on waiting).
inline constexpr int kLibraryOpenWaitStepMs = 1000;
// A file up to this size gets SQLite's quick check of every page while it is
// opened; a larger one is checked by CheckIntegrity from a job afterwards.
inline constexpr std::uint64_t kLibraryCheckAtOpenBytes = 64u << 20;
// The schema version this program writes (PRAGMA user_version).
inline constexpr int kLibrarySchemaVersion = 7;

using LibraryClock = std::function<std::int64_t()>;

struct LibraryOpenOptions {
  // Called once when another program keeps the file locked and the open
  // waits for it (the open goes on waiting until the file is free).
  std::function<void()> onWaiting;
  // Polled while waiting; true gives up (the open then fails).
  std::function<bool()> stopWaiting;
  // Runs the quick check of every page whatever the file's size.
  bool thoroughCheck = false;
};

// What was copied from a damaged file into the new library.
struct LibrarySalvage {
  std::int64_t books = 0;     // rows of the shelf (books)
  std::int64_t progress = 0;  // reading progress rows
  std::int64_t chapters = 0;  // kept chapters
  std::int64_t rows = 0;      // all rows copied, of every table
};

class LibraryStore final {
 public:
  struct OpenResult {
    std::shared_ptr<LibraryStore> store;  // null when the library could not be opened
    GbkText error;                        // why there is no store ("" when there is one)
    GbkText warning;          // set when a damaged file was moved aside and a new one made
    LibrarySalvage salvaged;  // what came back from the damaged file
  };
  using OpenOptions = LibraryOpenOptions;

  // Opens `folder`/library.sqlite3, creating the folder and the file when
  // missing, and brings the schema up to kLibrarySchemaVersion (a file whose
  // schema is current is only read: opening takes no write lock).
  //  - Damage is only what SQLite itself reports under its own locks: a file
  //    that is not a database, or one that fails SQLite's quick check (run
  //    here for files up to kLibraryCheckAtOpenBytes). Such a file is renamed
  //    aside with its -wal and -shm files, to
  //    library.sqlite3.damaged-YYYYMMDD-HHMMSS (-wal, -shm after that), a new
  //    library is made, what SQLite can still read of the old one is copied
  //    into it row by row (`salvaged`), and `warning` says so in the user's
  //    words. A file that any other connection may be using (a store of
  //    this process, a lock of another process) is never renamed: no store,
  //    `error` says why.
  //  - A file written by a newer program (a higher schema version) is
  //    refused and left untouched: no store, `error` says why.
  //  - A file that another program keeps locked is waited for (onWaiting
  //    tells once) until it is free or stopWaiting says to give up.
  //  - A folder that cannot be written (read-only) opens an existing file
  //    current in schema for reading only (readOnly(), `warning` says so).
  //  - A folder that cannot be made gives no store and the reason.
  static OpenResult Open(const GbkText& folder, const OpenOptions& options = {});

  // SQLite's quick check of every page, on a connection of its own (for a
  // job after the first window: it reads the whole file). True when the
  // file is sound, false when it is damaged (`error` says how), nothing when
  // the check could not run.
  std::optional<bool> CheckIntegrity(GbkText* error = nullptr);
  // Whether a call on the store has met SQLite's report of a damaged file.
  bool DamageSeen() const;
  // Whether the store was opened only for reading, its folder being
  // read-only (Open's warning says so); every write fails.
  bool readOnly() const { return readOnly_; }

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
  bool readOnly_ = false;
};

// $XDG_DATA_HOME/tavelin-library (XDG_DATA_HOME when absolute, else
// $HOME/.local/share), without a trailing "/"; "" when neither is known.
GbkText LibraryFolder();

// The program's one library. OpenProgramLibrary opens LibraryFolder() (at
// start, from a job: it may wait for a lock) and keeps the store for
// ProgramLibrary() (letting go of the old store first); it returns the open result, whose warning
// or error the window shows. Opening again replaces the store; jobs that hold the old one keep it
// until they let go.
LibraryStore::OpenResult OpenProgramLibrary(const LibraryStore::OpenOptions& options = {});
// The store, or null when it is not open (the program then reads without a
// library). Hold the pointer for the length of a job, not longer.
std::shared_ptr<LibraryStore> ProgramLibrary();
// The store once an open under way (being opened, or waiting for another
// program's lock) has ended: for a job that must not take a library being
// opened for none (a look-up at start would find nothing read). Null when
// none is open then, or when the job is asked to stop first.
std::shared_ptr<LibraryStore> ProgramLibraryOnceOpen();
// Where the program's library is: not opened (or closed), being opened
// (kWaiting: for another program's lock), open, or failed to open.
enum class ProgramLibraryState { kClosed, kOpening, kWaiting, kOpen, kFailed };
ProgramLibraryState ProgramLibraryNow();
// Says that an open of the program's library is on its way (called before
// the job that opens it starts, so that windows wait for it).
void NoteProgramLibraryOpening();
// When the program's library is damaged (a call met SQLite's report of
// damage, or, with `checkLarge`, a file too large to be checked at open
// fails CheckIntegrity), opens it again with the thorough check, so that it
// is moved aside and what can be read is saved, as at start. The result's
// warning says what happened ("" and the same store when it is sound); its
// store is null only when no library could be opened at all.
LibraryStore::OpenResult RecoverProgramLibraryIfDamaged(bool checkLarge);
void CloseProgramLibrary();

// A failure text for a store call: the connection's message, in GBK (SQLite's
// messages are ASCII). Used by the library's functions to fill `error`.
void NoteLibraryError(const SqliteDb& db, GbkText* error);
