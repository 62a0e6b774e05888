/*
 * Implements SqliteDb, Statement and Transaction on the SQLite C API. Every failure passes through
 * SqliteDb::NoteError, which keeps the primary result code, the message, the system errno and the
 * damage flags on the connection, so callers can read them after a false return. Statement
 * prepares, binds, steps and finalises against a SqliteDb and reports errors through it.
 * Transaction runs BEGIN IMMEDIATE, COMMIT and ROLLBACK with Execute and puts back the failure
 * that led to a rollback.
 */
#include "library/sqlite_db.h"

#include <sqlite3.h>

SqliteDb::~SqliteDb() {
  Close();
}

bool SqliteDb::Open(const std::string& path) {
  // The error state is reset so a new connection starts with no stale failure or damage flag from
  // the previous file.
  Close();
  error_.clear();
  errorCode_ = SQLITE_OK;
  systemErrno_ = 0;
  damageSeen_ = false;
  sqlite3* db = nullptr;
  // FULLMUTEX: the connection itself stays sound even if a caller forgets
  // the store's lock; the store serialises its use anyway.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  const int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (code != SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails. The message is read from that handle
    // before it is closed; closing a null handle does nothing.
    NoteError(code, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    sqlite3_close_v2(db);
    return false;
  }
  db_ = db;
  // With extended codes off, calls return primary codes. NoteError asks sqlite3_extended_errcode
  // separately for the one extended case it needs.
  sqlite3_extended_result_codes(db_, 0);
  return true;
}

bool SqliteDb::OpenReadOnly(const std::string& path, bool immutable) {
  Close();
  error_.clear();
  errorCode_ = SQLITE_OK;
  systemErrno_ = 0;
  damageSeen_ = false;
  std::string uri = "file:";
  for (const char c : path) {
    // These three characters have meanings in a URI, so they are percent-escaped. A path "a#b.db"
    // becomes "file:a%23b.db".
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789abcdef";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[static_cast<unsigned char>(c) & 15];
    } else {
      uri += c;
    }
  }
  // immutable=1 makes SQLite skip locking and change checks altogether. mode=ro still locks and
  // sees other writers.
  uri += immutable ? "?immutable=1" : "?mode=ro";
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX;
  const int code = sqlite3_open_v2(uri.c_str(), &db, flags, nullptr);
  if (code != SQLITE_OK) {
    NoteError(code, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    sqlite3_close_v2(db);
    return false;
  }
  db_ = db;
  sqlite3_extended_result_codes(db_, 0);
  return true;
}

void SqliteDb::Close() {
  if (db_ == nullptr) return;
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SqliteDb::NoteError(int code) {
  NoteError(code, db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
}

void SqliteDb::NoteError(int code, std::string text) {
  // The code is masked to its primary result code. SQLITE_CORRUPT_VTAB (267) & 0xff is 11,
  // SQLITE_CORRUPT, which is why indexDamage_ is then used to tell the two apart.
  errorCode_ = code & 0xff;
  error_ = std::move(text);
  indexDamage_ =
      code == SQLITE_CORRUPT_VTAB || (errorCode_ == SQLITE_CORRUPT && db_ != nullptr &&
                                      sqlite3_extended_errcode(db_) == SQLITE_CORRUPT_VTAB);
  // The system errno is taken from the connection while it still describes this failure. It is 0
  // on success or when there is no handle.
  systemErrno_ = code != SQLITE_OK && db_ != nullptr ? sqlite3_system_errno(db_) : 0;
  // damageSeen_ is set here and cleared only by Open or OpenReadOnly, so it survives later
  // successes and other failures.
  if (LastFailureWasDamage()) damageSeen_ = true;
}

void SqliteDb::RestoreError(int code, std::string text, int systemErrno) {
  NoteError(code, std::move(text));
  // NoteError read the system errno from the connection's present state, for example after a
  // ROLLBACK, so the saved value overwrites it.
  systemErrno_ = systemErrno;
}

bool SqliteDb::LastFailureWasBusy() const {
  return errorCode_ == SQLITE_BUSY || errorCode_ == SQLITE_LOCKED;
}

bool SqliteDb::LastFailureWasDamage() const {
  return (errorCode_ == SQLITE_CORRUPT && !indexDamage_) || errorCode_ == SQLITE_NOTADB;
}

bool SqliteDb::Execute(std::string_view sql) {
  if (db_ == nullptr) {
    NoteError(SQLITE_MISUSE, "database not open");
    return false;
  }
  const std::string text(sql);
  char* message = nullptr;
  const int code = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (code != SQLITE_OK) {
    NoteError(code, message != nullptr ? message : sqlite3_errstr(code));
    sqlite3_free(message);
    return false;
  }
  return true;
}

std::optional<std::int64_t> SqliteDb::QueryInteger(std::string_view sql) {
  Statement statement(*this, sql);
  // A failed statement and an empty result both give nothing; ErrorText tells them apart only
  // after a failure.
  if (!statement.Step()) return std::nullopt;
  return statement.Integer(0);
}

void SqliteDb::SetBusyTimeout(int milliseconds) {
  if (db_ != nullptr) sqlite3_busy_timeout(db_, milliseconds);
}

int SqliteDb::ChangedRows() const {
  return db_ != nullptr ? sqlite3_changes(db_) : 0;
}

Statement::Statement(SqliteDb& db, std::string_view sql) : db_(db) {
  if (db.handle() == nullptr) {
    db.NoteError(SQLITE_MISUSE, "database not open");
    failed_ = true;
    return;
  }
  const int code =
      sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (code != SQLITE_OK) {
    db.NoteError(code);
    // A failed prepare may leave a statement handle behind. It is finalised and cleared so that
    // ok() reports false and the destructor does not finalise it again.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    failed_ = true;
  }
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int index, std::string_view bytes) {
  // A zero-length blob from a null pointer would bind NULL; "" is not NULL.
  static const char kEmpty = 0;
  if (stmt_ != nullptr)
    sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &kEmpty : bytes.data(), bytes.size(),
                        SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindText(int index, std::string_view utf8) {
  static const char kEmpty = 0;
  if (stmt_ != nullptr)
    sqlite3_bind_text64(stmt_, index, utf8.empty() ? &kEmpty : utf8.data(), utf8.size(),
                        SQLITE_TRANSIENT, SQLITE_UTF8);
  return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
  if (stmt_ != nullptr) sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  if (stmt_ != nullptr) sqlite3_bind_double(stmt_, index, value);
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (stmt_ != nullptr) sqlite3_bind_null(stmt_, index);
  return *this;
}

bool Statement::Step() {
  // A statement that failed to prepare steps to nothing. failed_ was already set when the
  // statement was built.
  if (stmt_ == nullptr) return false;
  const int code = sqlite3_step(stmt_);
  if (code == SQLITE_ROW) return true;
  if (code != SQLITE_DONE) {
    db_.NoteError(code);
    failed_ = true;
  }
  return false;
}

bool Statement::Run() {
  if (stmt_ == nullptr) return false;
  // Any result rows are stepped past and discarded. The loop stops at the end of the statement or
  // at the first failure.
  while (Step()) {
  }
  return !failed_;
}

void Statement::Reset() {
  if (stmt_ == nullptr) return;
  sqlite3_reset(stmt_);
  // Clearing failed_ lets the statement be run again after a failure; its bindings stay in place.
  failed_ = false;
}

std::string Statement::Bytes(int column) const {
  // The blob pointer is fetched before its size, the order in which the size matches the bytes
  // returned. NULL and empty values both give "".
  const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  return data == nullptr ? std::string() : std::string(data, static_cast<std::size_t>(size));
}

std::int64_t Statement::Integer(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

double Statement::Real(int column) const {
  return sqlite3_column_double(stmt_, column);
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Transaction::Transaction(SqliteDb& db) : db_(db) {
  // When BEGIN fails, begun_ stays false. Commit then returns false and the destructor issues no
  // ROLLBACK.
  begun_ = db_.Execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  if (begun_ && !done_) {
    // Keep the failure that made us roll back, not ROLLBACK's own result.
    const std::string error = db_.ErrorText();
    const int code = db_.ErrorCode();
    const int systemErrno = db_.SystemErrno();
    db_.Execute("ROLLBACK");
    db_.RestoreError(code, error, systemErrno);
  }
}

bool Transaction::Commit() {
  if (!begun_ || done_) return false;
  // A failed COMMIT leaves done_ false, so the destructor still rolls back.
  if (!db_.Execute("COMMIT")) return false;
  done_ = true;
  return true;
}
