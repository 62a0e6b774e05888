#include "library/library_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <thread>
#include <vector>

#include "base/gbk_literal.h"
#include "base/job.h"
#include "library/chapter_index.h"
#include "library/site_identity.h"
#include "store/environment.h"
#include "store/local_files.h"

namespace {

// One step of the schema: the statements that bring version `version - 1`
// to `version`. Steps run in order, each in a transaction of its own that
// also sets user_version, so a file is always at one whole version.
struct SchemaStep {
  int version;
  const char* sql;
  // Work on the rows that SQL alone cannot do, run after `sql`; may be null.
  bool (*migrate)(SqliteDb& db) = nullptr;
};

// Adds the progress table's text offset column, unless a file marked with
// an older version has it already.
bool AddProgressTextOffset(SqliteDb& db) {
  {
    Statement present(db,
                      "SELECT 1 FROM pragma_table_info('progress') WHERE name = 'text_offset'");
    if (present.Step()) return true;
    if (present.Failed()) return false;
  }
  return db.Execute("ALTER TABLE progress ADD COLUMN text_offset INTEGER NOT NULL DEFAULT -1");
}

// Every text column holds GBK bytes as a BLOB; times are seconds since 1970.
constexpr SchemaStep kSchemaSteps[] = {
    {1, R"sql(
CREATE TABLE books (
  site BLOB NOT NULL, book_id BLOB NOT NULL,
  title BLOB NOT NULL DEFAULT x'', author BLOB NOT NULL DEFAULT x'',
  cover_url BLOB NOT NULL DEFAULT x'',
  on_shelf INTEGER NOT NULL DEFAULT 0,
  added_at INTEGER NOT NULL DEFAULT 0, last_read_at INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (site, book_id));
CREATE TABLE progress (
  site BLOB NOT NULL, book_id BLOB NOT NULL,
  chapter_id BLOB NOT NULL, chapter_title BLOB NOT NULL,
  chapter_index INTEGER NOT NULL, fraction REAL NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (site, book_id));
CREATE TABLE chapter_rows (
  site BLOB NOT NULL, book_id BLOB NOT NULL, row INTEGER NOT NULL,
  is_volume INTEGER NOT NULL, chapter_id BLOB NOT NULL, title BLOB NOT NULL,
  chapter_index INTEGER NOT NULL,
  PRIMARY KEY (site, book_id, row));
CREATE TABLE chapter_checks (
  site BLOB NOT NULL, book_id BLOB NOT NULL,
  chapter_count INTEGER NOT NULL DEFAULT 0,
  count_at_read INTEGER,
  count_at_check INTEGER,
  checked_at INTEGER NOT NULL DEFAULT 0,
  check_failed INTEGER NOT NULL DEFAULT 0,
  failure BLOB NOT NULL DEFAULT x'',
  PRIMARY KEY (site, book_id));
CREATE TABLE kept_chapters (
  site BLOB NOT NULL, book_id BLOB NOT NULL, chapter_id BLOB NOT NULL,
  title BLOB NOT NULL, text BLOB NOT NULL, kept_at INTEGER NOT NULL,
  PRIMARY KEY (site, book_id, chapter_id));
CREATE TABLE downloads (
  site BLOB NOT NULL, book_id BLOB NOT NULL,
  state INTEGER NOT NULL, total INTEGER NOT NULL, done INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (site, book_id));
CREATE TABLE download_failures (
  site BLOB NOT NULL, book_id BLOB NOT NULL, chapter_id BLOB NOT NULL,
  attempts INTEGER NOT NULL, last_error BLOB NOT NULL,
  PRIMARY KEY (site, book_id, chapter_id));
CREATE TABLE settings (
  key BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL);
)sql"},
    // Who runs a book's download now (download_claims.h): one row per book,
    // written while a download runs, so that two programs never download
    // the same book at once.
    {2, R"sql(
CREATE TABLE download_claims (
  site BLOB NOT NULL, book_id BLOB NOT NULL,
  pid INTEGER NOT NULL, run INTEGER NOT NULL,
  since INTEGER NOT NULL, heartbeat INTEGER NOT NULL,
  PRIMARY KEY (site, book_id));
)sql"},
    // Books keyed by a site's address of the moment (the built-in site's
    // port changed with every run) move onto the site's lasting identity
    // (site_identity.h). No table changes.
    {3, "", MergeStoredSiteIdentities},
    // The reader's place as a character offset in the chapter's text
    // (reading_progress.h); -1 for a place known only by its fraction, as
    // every earlier row is.
    {4, "", AddProgressTextOffset},
    // The full-text index of the kept chapters (chapter_index.h), empty: the
    // chapters kept so far are indexed by UpdateChapterIndex from a job.
    {5, "", CreateChapterIndexTables},
    // Stretches of reading (stats/reading_events.h): one row each, with the
    // local day it fell on (days since 1970-01-01). "IF NOT EXISTS": a file
    // marked with an older version may have the table already.
    {6, R"sql(
CREATE TABLE IF NOT EXISTS reading_events (
  id INTEGER PRIMARY KEY,
  site BLOB NOT NULL, book_id BLOB NOT NULL,
  chapter_id BLOB NOT NULL, chapter_title BLOB NOT NULL,
  kind INTEGER NOT NULL, started_at INTEGER NOT NULL, ended_at INTEGER NOT NULL,
  chars INTEGER NOT NULL, day INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS reading_events_by_day ON reading_events (day);
CREATE INDEX IF NOT EXISTS reading_events_by_book ON reading_events (site, book_id);
)sql"},
    // The user's replacement rules (clean/rule_store.h): one row each, and
    // the books of a rule that applies to chosen books only. Patterns and
    // replacements are UTF-8 (they may hold characters GBK lacks).
    {7, R"sql(
CREATE TABLE IF NOT EXISTS clean_rules (
  id INTEGER PRIMARY KEY, position INTEGER NOT NULL, sort_order INTEGER NOT NULL,
  pattern BLOB NOT NULL, replacement BLOB NOT NULL, is_regex INTEGER NOT NULL,
  every_book INTEGER NOT NULL, target INTEGER NOT NULL, enabled INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS clean_rule_books (
  rule_id INTEGER NOT NULL, site BLOB NOT NULL, book_id BLOB NOT NULL,
  PRIMARY KEY (rule_id, site, book_id));
)sql"},
};

static_assert(sizeof kSchemaSteps / sizeof kSchemaSteps[0] == kLibrarySchemaVersion);

const GbkText kFileName = "library.sqlite3";

std::int64_t SystemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The library files that stores of this process have open now, by path: a
// file one of them uses is never moved aside.
std::mutex openPathsMutex;
std::map<std::string, int>& OpenPaths() {
  static std::map<std::string, int> paths;
  return paths;
}

void NotePathOpen(const std::string& path, int change) {
  std::lock_guard<std::mutex> lock(openPathsMutex);
  if ((OpenPaths()[path] += change) <= 0) OpenPaths().erase(path);
}

// Whether another process holds one of SQLite's locks in `file` within
// [start, start + length). F_GETLK only reports other processes' locks.
bool LockedByAnotherProcess(const std::string& file, off_t start, off_t length) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = length;
  const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

// Whether any connection, in this process or another, may be using the
// database at `path`: a store of this process has it open, or another
// process holds a lock in the database file's lock bytes or in the -shm
// file's (every WAL connection keeps a read lock there while it is open).
bool InUse(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(openPathsMutex);
    if (OpenPaths().count(path) > 0) return true;
  }
  constexpr off_t kLockBytes = 0x40000000;  // SQLite's pending, reserved and shared bytes
  constexpr off_t kShmLocks = 120;          // the -shm file's lock bytes, with the DMS byte
  return LockedByAnotherProcess(path, kLockBytes, 512) ||
         LockedByAnotherProcess(path + "-shm", kShmLocks, 9);
}

GbkText DateStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Renames the database and its -wal and -shm files to a free
// "<path>.damaged-<date>" name. Gives the new name of the database, or ""
// when it could not be moved.
GbkText MoveAside(const GbkText& path) {
  GbkText aside = path + ".damaged-" + DateStamp();
  for (int n = 2; FileExists(aside) && n < 1000; ++n)
    aside = path + ".damaged-" + DateStamp() + "-" + std::to_string(n);
  if (std::rename(path.c_str(), aside.c_str()) != 0) return GbkText();
  for (const char* suffix : {"-wal", "-shm"}) {
    const GbkText from = path + suffix;
    if (FileExists(from) && std::rename(from.c_str(), (aside + suffix).c_str()) != 0)
      std::remove(from.c_str());  // a stray log must not be replayed into the new file
  }
  return aside;
}

GbkText NewerVersionText(std::int64_t version) {
  return "书库文件来自较新的程序版本(第"_gbk + std::to_string(version) +
         "版)，本程序只认得到第"_gbk + std::to_string(kLibrarySchemaVersion) +
         "版；书库没有打开，文件保持原样。"_gbk;
}

enum class OpenOutcome { kOpen, kDamaged, kBusy, kFailed };

// "ok" from PRAGMA quick_check, or its first complaint ("" when the check
// itself could not run; the connection's error says why).
std::string QuickCheck(SqliteDb& db) {
  Statement statement(db, "PRAGMA quick_check");
  return statement.Step() ? statement.Bytes(0) : std::string();
}

// Opens the connection and brings the schema up to date. A file whose
// schema is current is only read: opening takes no write lock then, so a
// program holding one does not keep this one out. `check` runs SQLite's
// quick check of every page.
OpenOutcome OpenAndMigrate(SqliteDb& db, const GbkText& path, bool check, GbkText* error) {
  auto fail = [&]() {
    const bool damaged = db.LastFailureWasDamage();
    const bool busy = db.LastFailureWasBusy();
    *error = "书库无法打开: "_gbk + db.ErrorText();
    db.Close();
    return damaged ? OpenOutcome::kDamaged : busy ? OpenOutcome::kBusy : OpenOutcome::kFailed;
  };
  if (!db.Open(path)) return fail();
  db.SetBusyTimeout(kLibraryOpenWaitStepMs);
  // Reading the schema makes SQLite look at the file; a file that is not a
  // database fails here.
  if (!db.QueryInteger("SELECT count(*) FROM sqlite_master")) return fail();
  auto journalMode = [&](const char* sql) {
    Statement statement(db, sql);
    return statement.Step() ? statement.Bytes(0) : std::string();
  };
  std::string mode = journalMode("PRAGMA journal_mode");
  if (mode != "wal") mode = journalMode("PRAGMA journal_mode=WAL");
  if (mode != "wal") return fail();
  if (!db.Execute("PRAGMA synchronous=NORMAL")) return fail();
  const auto current = db.QueryInteger("PRAGMA user_version");
  if (!current) return fail();
  if (*current > kLibrarySchemaVersion) {
    *error = NewerVersionText(*current);
    db.Close();
    return OpenOutcome::kFailed;
  }
  for (const SchemaStep& step : kSchemaSteps) {
    if (*current >= step.version) continue;
    Transaction transaction(db);
    if (!transaction.ok()) return fail();
    // Read inside the transaction: another program may have migrated the
    // file while this one waited for the lock.
    const auto version = db.QueryInteger("PRAGMA user_version");
    if (!version) return fail();
    if (*version > kLibrarySchemaVersion) {
      *error = NewerVersionText(*version);
      db.Close();
      return OpenOutcome::kFailed;
    }
    if (*version >= step.version) continue;
    if (!db.Execute(step.sql) || (step.migrate != nullptr && !step.migrate(db)) ||
        !db.Execute("PRAGMA user_version=" + std::to_string(step.version)) || !transaction.Commit())
      return fail();
  }
  if (check) {
    const std::string verdict = QuickCheck(db);
    if (verdict.empty()) return fail();
    if (verdict != "ok") {
      db.NoteError(SQLITE_CORRUPT, verdict);
      return fail();
    }
  }
  db.SetBusyTimeout(kLibraryBusyTimeoutMs);
  return OpenOutcome::kOpen;
}

// Opens the file only to read it, when its folder cannot be written: true
// when its schema is the one this program reads.
bool OpenForReading(SqliteDb& db, const GbkText& path) {
  if (!db.OpenReadOnly(path, !FileExists(path + "-wal"))) return false;
  db.SetBusyTimeout(kLibraryBusyTimeoutMs);
  if (db.QueryInteger("PRAGMA user_version") == kLibrarySchemaVersion) return true;
  db.Close();
  return false;
}

// The tables whose rows are worth saving from a damaged file, in the order
// they are copied; a claim of a running download is not among them.
constexpr const char* kSalvagedTables[] = {
    "books",     "progress",          "chapter_rows", "chapter_checks", "kept_chapters",
    "downloads", "download_failures", "settings",     "reading_events"};

// Copies what SQLite can still read of `table` in `from` into `to`, row by
// row in rowid order: a row, or a run of rows, that cannot be read is skipped
// (further each time it fails again) and the copy goes on after it. Returns
// how many rows were copied.
std::int64_t SalvageTable(sqlite3* from, sqlite3* to, const std::string& table) {
  std::int64_t copied = 0;
  std::int64_t after = std::numeric_limits<std::int64_t>::min();
  std::int64_t skip = 1;
  for (int restarts = 0; restarts < 200; ++restarts) {
    sqlite3_stmt* read = nullptr;
    const std::string select =
        "SELECT rowid, * FROM " + table + " NOT INDEXED WHERE rowid > ?1 ORDER BY rowid";
    if (sqlite3_prepare_v2(from, select.c_str(), -1, &read, nullptr) != SQLITE_OK) {
      sqlite3_finalize(read);
      return copied;
    }
    sqlite3_bind_int64(read, 1, after);
    const int columns = sqlite3_column_count(read) - 1;
    std::string insert = "INSERT OR IGNORE INTO " + table + " VALUES (";
    for (int i = 0; i < columns; ++i) insert += i == 0 ? "?" : ",?";
    insert += ")";
    sqlite3_stmt* write = nullptr;
    if (sqlite3_prepare_v2(to, insert.c_str(), -1, &write, nullptr) != SQLITE_OK) {
      sqlite3_finalize(read);
      sqlite3_finalize(write);
      return copied;
    }
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(read)) == SQLITE_ROW) {
      after = sqlite3_column_int64(read, 0);
      skip = 1;
      for (int i = 0; i < columns; ++i)
        sqlite3_bind_value(write, i + 1, sqlite3_column_value(read, i + 1));
      if (sqlite3_step(write) == SQLITE_DONE && sqlite3_changes(to) > 0) ++copied;
      sqlite3_reset(write);
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    if (code == SQLITE_DONE || after == std::numeric_limits<std::int64_t>::max()) break;
    // Past the part that failed to read.
    after = after > std::numeric_limits<std::int64_t>::max() - skip
                ? std::numeric_limits<std::int64_t>::max()
            : after == std::numeric_limits<std::int64_t>::min() ? 0
                                                                : after + skip;
    skip = std::min<std::int64_t>(skip * 4, std::int64_t{1} << 40);
  }
  return copied;
}

// Copies what can be read from the damaged file `aside` (with its -wal)
// into the new library `to`. The old file is only read: no checkpoint of
// its log on close.
LibrarySalvage SalvageFrom(const GbkText& aside, SqliteDb& to) {
  LibrarySalvage counts;
  sqlite3* from = nullptr;
  if (sqlite3_open_v2(aside.c_str(), &from, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(from);
    return counts;
  }
  sqlite3_db_config(from, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_exec(from, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
  Transaction transaction(to);
  for (const char* table : kSalvagedTables) {
    const std::int64_t copied = SalvageTable(from, to.handle(), table);
    const std::string name = table;
    if (name == "books") counts.books = copied;
    if (name == "progress") counts.progress = copied;
    if (name == "kept_chapters") counts.chapters = copied;
    counts.rows += copied;
  }
  transaction.Commit();
  sqlite3_close_v2(from);
  return counts;
}

GbkText SalvageText(const LibrarySalvage& counts) {
  if (counts.rows == 0) return "旧书库中没有能读出的内容。"_gbk;
  return "从旧书库中救回了 "_gbk + std::to_string(counts.books) + " 本书、"_gbk +
         std::to_string(counts.progress) + " 条阅读进度、"_gbk + std::to_string(counts.chapters) +
         " 个已存章节。"_gbk;
}

std::mutex programLibraryMutex;
std::shared_ptr<LibraryStore> programLibrary;

}  // namespace

LibraryStore::~LibraryStore() {
  db_.Close();
  if (!path_.empty()) NotePathOpen(path_, -1);
}

LibraryStore::OpenResult LibraryStore::Open(const GbkText& folder, const OpenOptions& options) {
  OpenResult result;
  if (folder.empty() || !CreateFolderPath(folder, 0700)) {
    result.error = "无法建立书库文件夹 "_gbk + folder;
    return result;
  }
  std::shared_ptr<LibraryStore> store(new LibraryStore());
  const GbkText path = folder + "/" + kFileName;
  struct stat info {};
  const bool check = options.thoroughCheck ||
                     (::stat(path.c_str(), &info) == 0 &&
                      static_cast<std::uint64_t>(info.st_size) <= kLibraryCheckAtOpenBytes);
  // Opens, waiting while another program keeps the file locked.
  bool told = false;
  auto openWaiting = [&](bool checkNow, GbkText* error) {
    for (;;) {
      const OpenOutcome outcome = OpenAndMigrate(store->db_, path, checkNow, error);
      if (outcome != OpenOutcome::kBusy) return outcome;
      if (options.stopWaiting && options.stopWaiting()) return OpenOutcome::kFailed;
      if (!told && options.onWaiting) options.onWaiting();
      told = true;
    }
  };
  GbkText error;
  OpenOutcome outcome = openWaiting(check, &error);
  if (outcome == OpenOutcome::kDamaged) {
    // Damage is what SQLite itself reports. The file is moved aside only
    // when no connection anywhere may be using it.
    if (InUse(path)) {
      result.error = "书库文件已损坏，但另一个程序正在使用它，所以没有移开: "_gbk + path;
      return result;
    }
    const GbkText aside = MoveAside(path);
    if (aside.empty()) {
      result.error = "书库文件已损坏，且无法移到一旁: "_gbk + path;
      return result;
    }
    outcome = openWaiting(false, &error);
    if (outcome == OpenOutcome::kOpen) {
      result.salvaged = SalvageFrom(aside, store->db_);
      result.warning = "书库文件已损坏，已移到 "_gbk + aside + "，并新建了书库；"_gbk +
                       SalvageText(result.salvaged);
    }
  }
  if (outcome == OpenOutcome::kFailed && ::access(folder.c_str(), W_OK) != 0 && FileExists(path) &&
      OpenForReading(store->db_, path)) {
    // A folder that cannot be written (read-only): what is kept can still be
    // read, exported included.
    store->readOnly_ = true;
    result.warning = "书库所在的文件夹是只读的：这次只能读出书库的内容，不会记录任何改动。"_gbk;
    outcome = OpenOutcome::kOpen;
  }
  if (outcome != OpenOutcome::kOpen) {
    result.error = error;
    return result;
  }
  store->path_ = path;
  NotePathOpen(path, +1);
  result.store = std::move(store);
  return result;
}

std::optional<bool> LibraryStore::CheckIntegrity(GbkText* error) {
  // A connection of its own, so that the store's other callers are not held
  // up while a large file is read through.
  SqliteDb db;
  if (!db.Open(path_)) {
    NoteLibraryError(db, error);
    return std::nullopt;
  }
  db.SetBusyTimeout(kLibraryBusyTimeoutMs);
  const std::string verdict = QuickCheck(db);
  if (verdict.empty()) {
    if (db.LastFailureWasDamage()) return false;
    NoteLibraryError(db, error);
    return std::nullopt;
  }
  if (verdict != "ok" && error != nullptr) *error = "书库文件已损坏: "_gbk + verdict;
  return verdict == "ok";
}

bool LibraryStore::DamageSeen() const {
  return db_.DamageSeen();
}

std::int64_t LibraryStore::Now() const {
  return clock_ ? clock_() : SystemNow();
}

void LibraryStore::SetClock(LibraryClock clock) {
  clock_ = std::move(clock);
}

GbkText LibraryFolder() {
  const GbkText data = UserDataFolder();
  if (data.empty()) return GbkText();
  return (data.back() == '/' ? data : data + "/") + "tavelin-library";
}

namespace {
std::atomic<ProgramLibraryState> programLibraryState{ProgramLibraryState::kClosed};
}  // namespace

void NoteProgramLibraryOpening() {
  programLibraryState = ProgramLibraryState::kOpening;
}

ProgramLibraryState ProgramLibraryNow() {
  return programLibraryState;
}

LibraryStore::OpenResult OpenProgramLibrary(const LibraryStore::OpenOptions& given) {
  LibraryStore::OpenOptions options = given;
  options.onWaiting = [&given] {
    programLibraryState = ProgramLibraryState::kWaiting;
    if (given.onWaiting) given.onWaiting();
  };
  programLibraryState = ProgramLibraryState::kOpening;
  {
    // The old store lets go of the file first, so that a damaged one can be
    // moved aside.
    std::lock_guard<std::mutex> lock(programLibraryMutex);
    programLibrary.reset();
  }
  LibraryStore::OpenResult result = LibraryStore::Open(LibraryFolder(), options);
  std::lock_guard<std::mutex> lock(programLibraryMutex);
  programLibrary = result.store;
  programLibraryState = result.store ? ProgramLibraryState::kOpen : ProgramLibraryState::kFailed;
  return result;
}

LibraryStore::OpenResult RecoverProgramLibraryIfDamaged(bool checkLarge) {
  LibraryStore::OpenResult result;
  {
    std::shared_ptr<LibraryStore> store = ProgramLibrary();
    if (!store) return result;
    struct stat info {};
    const bool large = ::stat(store->path().c_str(), &info) == 0 &&
                       static_cast<std::uint64_t>(info.st_size) > kLibraryCheckAtOpenBytes;
    const bool damaged =
        store->DamageSeen() || (checkLarge && large && store->CheckIntegrity() == false);
    if (!damaged) {
      result.store = std::move(store);
      return result;
    }
  }
  LibraryStore::OpenOptions options;
  options.thoroughCheck = true;
  result = OpenProgramLibrary(options);
  if (!result.store) {
    // Still in use here or elsewhere: go on with the file as it is.
    const GbkText why = result.error;
    result = OpenProgramLibrary();
    result.warning = why;
  }
  return result;
}

std::shared_ptr<LibraryStore> ProgramLibrary() {
  std::lock_guard<std::mutex> lock(programLibraryMutex);
  return programLibrary;
}

std::shared_ptr<LibraryStore> ProgramLibraryOnceOpen() {
  // The open ends on a job of its own, which may wait long for a lock: a
  // short look every few milliseconds costs nothing beside it.
  for (;;) {
    const ProgramLibraryState state = programLibraryState;
    if (state != ProgramLibraryState::kOpening && state != ProgramLibraryState::kWaiting)
      return ProgramLibrary();
    if (StopRequested()) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void CloseProgramLibrary() {
  std::lock_guard<std::mutex> lock(programLibraryMutex);
  programLibrary.reset();
  programLibraryState = ProgramLibraryState::kClosed;
}

namespace {

// The failure in the user's words, from the system's error or SQLite's.
GbkText LibraryFailureWords(const SqliteDb& db) {
  switch (db.SystemErrno()) {
    case ENOSPC:
    case EDQUOT:
      return "磁盘已满"_gbk;
    case EROFS:
    case EACCES:
    case EPERM:
      return "书库所在的文件夹或文件是只读的"_gbk;
    case EFBIG:
      return "文件超过了系统允许的大小"_gbk;
    default:
      break;
  }
  switch (db.ErrorCode()) {
    case SQLITE_FULL:
      return "磁盘已满"_gbk;
    case SQLITE_READONLY:
      return "书库是只读的"_gbk;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return "书库文件已损坏"_gbk;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "书库正被另一个程序占用"_gbk;
    case SQLITE_IOERR:
      return "读写磁盘出错"_gbk;
    default:
      return GbkText();
  }
}

}  // namespace

void NoteLibraryError(const SqliteDb& db, GbkText* error) {
  if (error == nullptr) return;
  const GbkText words = LibraryFailureWords(db);
  *error = "书库操作失败: "_gbk + (words.empty() ? GbkText() : words + "（"_gbk) + db.ErrorText() +
           (words.empty() ? GbkText() : "）"_gbk);
}
