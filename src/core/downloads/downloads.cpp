/*
 * Reads and writes two tables: downloads, one row per book with state, counts and update time, and
 * download_failures, one row per failed chapter with its attempt count and last error. Every
 * function works inside store.WithDb and reports a store failure through NoteLibraryError into the
 * optional error text. RunForBook is the common path for row-less statements that bind the book
 * key as ?1 and ?2. States are stored as their enum numbers and read back through StateFromNumber.
 */
#include "downloads/downloads.h"

namespace {

// Runs one statement that returns no rows, with the book key as ?1 and ?2
// and `bind` for the rest.
template <typename Bind>
bool RunForBook(LibraryStore& store, const char* sql, const BookKey& key, Bind&& bind,
                GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    Statement statement(db, sql);
    statement.Bind(1, key.site).Bind(2, key.bookId);
    bind(statement);
    if (!statement.Run()) {
      NoteLibraryError(db, error);
      return false;
    }
    return true;
  });
}

// kCancelled, the last enumerator, is the upper bound: 4 reads as kCancelled, while 5 or -1 read
// as kPaused.
DownloadState StateFromNumber(std::int64_t number) {
  if (number < 0 || number > static_cast<int>(DownloadState::kCancelled))
    return DownloadState::kPaused;  // unknown: keep it, but never run it by itself
  return static_cast<DownloadState>(number);
}

constexpr const char* kDownloadColumns =
    "SELECT site, book_id, state, total, done, updated_at FROM downloads ";

DownloadRecord DownloadFromRow(const Statement& row) {
  DownloadRecord record;
  record.key = {row.Bytes(0), row.Bytes(1)};
  record.state = StateFromNumber(row.Integer(2));
  record.total = static_cast<int>(row.Integer(3));
  record.done = static_cast<int>(row.Integer(4));
  record.updatedAt = row.Integer(5);
  return record;
}

}  // namespace

bool SaveDownload(LibraryStore& store, const DownloadRecord& record, GbkText* error) {
  // The time comes from the store clock and record.updatedAt is not used; the whole row is
  // replaced, so every earlier column is overwritten.
  const std::int64_t now = store.Now();
  return RunForBook(
      store, R"sql(
INSERT OR REPLACE INTO downloads (site, book_id, state, total, done, updated_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql",
      record.key,
      [&](Statement& statement) {
        statement.Bind(3, static_cast<int>(record.state))
            .Bind(4, record.total)
            .Bind(5, record.done)
            .Bind(6, now);
      },
      error);
}

std::optional<DownloadRecord> FindDownload(LibraryStore& store, const BookKey& key,
                                           GbkText* error) {
  return store.WithDb([&](SqliteDb& db) -> std::optional<DownloadRecord> {
    Statement statement(db, std::string(kDownloadColumns) + "WHERE site = ?1 AND book_id = ?2");
    statement.Bind(1, key.site).Bind(2, key.bookId);
    // Only the first row is read; no row and no failure gives nothing, with error left untouched.
    if (statement.Step()) return DownloadFromRow(statement);
    if (statement.Failed()) NoteLibraryError(db, error);
    return std::nullopt;
  });
}

std::vector<DownloadRecord> UnfinishedDownloads(LibraryStore& store, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    std::vector<DownloadRecord> records;
    // The filter compares the stored numbers 0, 1 and 2, so a row holding an out-of-range number,
    // which StateFromNumber would read as kPaused, is not returned.
    Statement statement(db, std::string(kDownloadColumns) +
                                "WHERE state IN (0, 1, 2) ORDER BY updated_at, site, book_id");
    while (statement.Step()) records.push_back(DownloadFromRow(statement));
    if (statement.Failed()) NoteLibraryError(db, error);
    return records;
  });
}

// A first failure inserts attempts 1, and each later one adds one and keeps only the newest
// reason, so three failed tries leave attempts 3.
bool RecordChapterFailure(LibraryStore& store, const BookKey& key, const GbkText& chapterId,
                          const GbkText& reason, GbkText* error) {
  return RunForBook(
      store, R"sql(
INSERT INTO download_failures (site, book_id, chapter_id, attempts, last_error)
VALUES (?1, ?2, ?3, 1, ?4)
ON CONFLICT (site, book_id, chapter_id) DO UPDATE SET
  attempts = attempts + 1, last_error = excluded.last_error)sql",
      key, [&](Statement& statement) { statement.Bind(3, chapterId).Bind(4, reason); }, error);
}

bool ClearChapterFailure(LibraryStore& store, const BookKey& key, const GbkText& chapterId,
                         GbkText* error) {
  return RunForBook(
      store, "DELETE FROM download_failures WHERE site = ?1 AND book_id = ?2 AND chapter_id = ?3",
      key, [&](Statement& statement) { statement.Bind(3, chapterId); }, error);
}

std::vector<ChapterFailure> ChapterFailures(LibraryStore& store, const BookKey& key,
                                            GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    std::vector<ChapterFailure> failures;
    // Ordered by stored chapter id, not by place in the chapter list.
    Statement statement(db, R"sql(
SELECT chapter_id, attempts, last_error FROM download_failures
WHERE site = ?1 AND book_id = ?2 ORDER BY chapter_id)sql");
    statement.Bind(1, key.site).Bind(2, key.bookId);
    while (statement.Step())
      failures.push_back(
          {statement.Bytes(0), static_cast<int>(statement.Integer(1)), statement.Bytes(2)});
    if (statement.Failed()) NoteLibraryError(db, error);
    return failures;
  });
}

bool DropDownload(LibraryStore& store, const BookKey& key, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    Transaction transaction(db);
    Statement record(db, "DELETE FROM downloads WHERE site = ?1 AND book_id = ?2");
    record.Bind(1, key.site).Bind(2, key.bookId);
    Statement failures(db, "DELETE FROM download_failures WHERE site = ?1 AND book_id = ?2");
    failures.Bind(1, key.site).Bind(2, key.bookId);
    // The first failing step returns before Commit, so the record and the failures are only
    // deleted together.
    if (!transaction.ok() || !record.Run() || !failures.Run() || !transaction.Commit()) {
      NoteLibraryError(db, error);
      return false;
    }
    return true;
  });
}
