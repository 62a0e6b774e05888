#include "library/library_store.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include "base/gbk_literal.h"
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
};

static_assert(sizeof kSchemaSteps / sizeof kSchemaSteps[0] == kLibrarySchemaVersion);

const GbkText kFileName = "library.sqlite3";

std::int64_t SystemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::uint32_t BigEndian32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// Whether the file at `path` is plainly not a whole database, judged from
// its 100-byte header without opening it: a file that is not empty but has
// no SQLite header, or one shorter than the page count its header gives.
// A missing or empty file is not damaged (SQLite makes a new database).
bool HeaderSaysDamaged(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || info.st_size == 0) return false;
  std::ifstream file(path, std::ios::binary);
  unsigned char header[100] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  if (file.gcount() < static_cast<std::streamsize>(sizeof header)) return true;
  static constexpr char kMagic[] = "SQLite format 3";  // with its zero byte: 16 bytes
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return true;
  std::uint32_t pageSize = (std::uint32_t{header[16]} << 8) | header[17];
  if (pageSize == 1) pageSize = 65536;
  const std::uint32_t changeCounter = BigEndian32(header + 24);
  const std::uint32_t pages = BigEndian32(header + 28);
  const std::uint32_t validFor = BigEndian32(header + 92);
  // The page count is to be trusted only when written by the same change.
  if (pages == 0 || changeCounter != validFor) return false;
  return static_cast<std::uint64_t>(info.st_size) < static_cast<std::uint64_t>(pages) * pageSize;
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

enum class OpenOutcome { kOpen, kDamaged, kFailed };

// Opens the connection and brings the schema up to date.
OpenOutcome OpenAndMigrate(SqliteDb& db, const GbkText& path, GbkText* error) {
  auto fail = [&]() {
    const bool damaged = db.LastFailureWasDamage();
    *error = "书库无法打开: "_gbk + db.ErrorText();
    db.Close();
    return damaged ? OpenOutcome::kDamaged : OpenOutcome::kFailed;
  };
  if (!db.Open(path)) return fail();
  db.SetBusyTimeout(kLibraryBusyTimeoutMs);
  // Reading the schema makes SQLite look at the file; a file that is not a
  // database fails here.
  if (!db.QueryInteger("SELECT count(*) FROM sqlite_master")) return fail();
  const auto mode = [&] {
    Statement statement(db, "PRAGMA journal_mode=WAL");
    return statement.Step() ? statement.Bytes(0) : std::string();
  }();
  if (mode != "wal") return fail();
  if (!db.Execute("PRAGMA synchronous=NORMAL")) return fail();
  for (const SchemaStep& step : kSchemaSteps) {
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
  return OpenOutcome::kOpen;
}

std::mutex programLibraryMutex;
std::shared_ptr<LibraryStore> programLibrary;

}  // namespace

LibraryStore::~LibraryStore() = default;

LibraryStore::OpenResult LibraryStore::Open(const GbkText& folder) {
  OpenResult result;
  if (folder.empty() || !CreateFolderPath(folder, 0700)) {
    result.error = "无法建立书库文件夹 "_gbk + folder;
    return result;
  }
  std::shared_ptr<LibraryStore> store(new LibraryStore());
  store->path_ = folder + "/" + kFileName;
  auto moveAside = [&]() {
    const GbkText aside = MoveAside(store->path_);
    if (aside.empty()) {
      result.error = "书库文件已损坏，且无法移到一旁: "_gbk + store->path_;
      return false;
    }
    result.warning = "书库文件已损坏，已移到 "_gbk + aside + "，并新建了一个空书库。"_gbk;
    return true;
  };
  if (HeaderSaysDamaged(store->path_) && !moveAside()) return result;
  GbkText error;
  OpenOutcome outcome = OpenAndMigrate(store->db_, store->path_, &error);
  if (outcome == OpenOutcome::kDamaged && result.warning.empty()) {
    if (!moveAside()) return result;
    outcome = OpenAndMigrate(store->db_, store->path_, &error);
  }
  if (outcome != OpenOutcome::kOpen) {
    result.error = error;
    return result;
  }
  result.store = std::move(store);
  return result;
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

LibraryStore::OpenResult OpenProgramLibrary() {
  LibraryStore::OpenResult result = LibraryStore::Open(LibraryFolder());
  std::lock_guard<std::mutex> lock(programLibraryMutex);
  programLibrary = result.store;
  return result;
}

std::shared_ptr<LibraryStore> ProgramLibrary() {
  std::lock_guard<std::mutex> lock(programLibraryMutex);
  return programLibrary;
}

void CloseProgramLibrary() {
  std::lock_guard<std::mutex> lock(programLibraryMutex);
  programLibrary.reset();
}

void NoteLibraryError(const SqliteDb& db, GbkText* error) {
  if (error != nullptr) *error = "书库操作失败: "_gbk + db.ErrorText();
}
