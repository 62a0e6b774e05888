#pragma once

// A thin layer over the SQLite C library: a connection, prepared statements
// that finalise themselves, and transactions that roll back unless committed.
//
// Nothing here throws. A call that fails returns false (or an empty result)
// and leaves SQLite's message in the connection's ErrorText(). Texts go in
// and out as BLOBs: the library's texts are GBK bytes (GbkText), which are
// not UTF-8, so they are never handed to SQLite as TEXT.
//
// A connection is not thread-safe by itself; LibraryStore guards its one
// connection with a mutex.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class SqliteDb final {
 public:
  SqliteDb() = default;
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // Opens (creating when missing) the database file at `path`. Any previous
  // connection is closed first.
  bool Open(const std::string& path);
  // Opens the existing file at `path` for reading only. `immutable`: nothing
  // writes it while open (no log beside it, the folder read-only), so SQLite
  // needs no -shm file either.
  bool OpenReadOnly(const std::string& path, bool immutable);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  // Runs one or more statements without results.
  bool Execute(std::string_view sql);

  // The first column of the first row of `sql` as an integer, or nothing
  // when the statement fails or gives no row.
  std::optional<std::int64_t> QueryInteger(std::string_view sql);

  // How long a statement waits for another connection's lock before it gives
  // up with "database is locked".
  void SetBusyTimeout(int milliseconds);

  // SQLite's message for the last failure, and its primary result code.
  const std::string& ErrorText() const { return error_; }
  int ErrorCode() const { return errorCode_; }
  // The operating system's error number behind the last failure (0 when
  // there was none, or it was not a system call's).
  int SystemErrno() const { return systemErrno_; }
  // Whether the last failure says the file is not a database or is damaged.
  // A full-text table that finds its own records inconsistent
  // (SQLITE_CORRUPT_VTAB) is not damage of the file: it is rebuilt from the
  // rows it indexes (chapter_index.h).
  bool LastFailureWasDamage() const;
  // Whether the last failure was a full-text table's inconsistent records.
  bool LastFailureWasIndexDamage() const { return indexDamage_; }
  // Whether the last failure was another connection's lock (busy or locked).
  bool LastFailureWasBusy() const;
  // Whether any failure since Open said the file is damaged.
  bool DamageSeen() const { return damageSeen_.load(); }

  // Rows changed by the last INSERT, UPDATE or DELETE.
  int ChangedRows() const;

  sqlite3* handle() const { return db_; }

  // Records the connection's current error (for Statement).
  void NoteError(int code);
  void NoteError(int code, std::string text);
  // Puts back a failure noted earlier, with its system error number.
  void RestoreError(int code, std::string text, int systemErrno);

 private:
  sqlite3* db_ = nullptr;
  std::string error_;
  int errorCode_ = 0;
  int systemErrno_ = 0;
  bool indexDamage_ = false;
  std::atomic<bool> damageSeen_{false};
};

// A prepared statement. Parameters are numbered from 1, columns from 0.
class Statement final {
 public:
  Statement(SqliteDb& db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // False when the statement could not be prepared (see the db's ErrorText).
  bool ok() const { return stmt_ != nullptr; }

  Statement& Bind(int index, std::string_view bytes);  // as a BLOB
  Statement& BindText(int index, std::string_view utf8);  // as TEXT (UTF-8 only)
  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
  Statement& Bind(int index, bool value) { return Bind(index, static_cast<std::int64_t>(value)); }
  Statement& Bind(int index, double value);
  Statement& BindNull(int index);

  // Steps once: true when a row is ready. At the end, or on a failure, false;
  // Failed() tells them apart.
  bool Step();
  // Steps to the end: true when the statement ran without failure.
  bool Run();
  bool Failed() const { return failed_; }
  // Makes the statement ready to run again (bindings are kept).
  void Reset();

  std::string Bytes(int column) const;  // a BLOB or TEXT column; "" for NULL
  std::int64_t Integer(int column) const;
  double Real(int column) const;
  bool IsNull(int column) const;

 private:
  SqliteDb& db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool failed_ = false;
};

// BEGIN IMMEDIATE on construction (so that a writer waits for the lock at
// the start, not halfway), ROLLBACK on destruction unless Commit() was
// called and succeeded.
class Transaction final {
 public:
  explicit Transaction(SqliteDb& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool ok() const { return begun_; }
  bool Commit();

 private:
  SqliteDb& db_;
  bool begun_ = false;
  bool done_ = false;
};
