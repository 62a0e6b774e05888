#include "library/chapter_index.h"

#include <sqlite3.h>

#include <algorithm>

#include "base/charset.h"
#include "base/gbk_literal.h"
#include "base/job.h"
#include "scrape/chapter_plain_text.h"

namespace {

// The index's state in chapter_index_state: absent or kIncomplete until an
// update has indexed every kept chapter; kDamaged when a change of the index
// failed and it must be built again.
constexpr std::int64_t kIncomplete = 0;
constexpr std::int64_t kComplete = 1;
constexpr std::int64_t kDamaged = 2;

constexpr const char* kCreateTables = R"sql(
CREATE TABLE IF NOT EXISTS chapter_index_rows (
  id INTEGER PRIMARY KEY,
  site BLOB NOT NULL, book_id BLOB NOT NULL, chapter_id BLOB NOT NULL,
  kept_at INTEGER NOT NULL,
  UNIQUE (site, book_id, chapter_id));
CREATE TABLE IF NOT EXISTS chapter_index_state (
  key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);
CREATE VIRTUAL TABLE IF NOT EXISTS chapter_index
  USING fts5(text, tokenize = 'trigram', detail = 'none', columnsize = 0);
)sql";

bool SetState(SqliteDb& db, std::int64_t state) {
  Statement statement(
      db, "INSERT OR REPLACE INTO chapter_index_state (key, value) VALUES ('state', ?1)");
  statement.Bind(1, state);
  return statement.Run();
}

std::int64_t State(SqliteDb& db) {
  Statement statement(db, "SELECT value FROM chapter_index_state WHERE key = 'state'");
  return statement.Step() ? statement.Integer(0) : kIncomplete;
}

bool TablesPresent(SqliteDb& db) {
  Statement statement(db, R"sql(
SELECT count(*) FROM sqlite_master
WHERE name IN ('chapter_index_rows', 'chapter_index_state', 'chapter_index'))sql");
  return statement.Step() && statement.Integer(0) == 3;
}

// Drops the index and makes it again, empty. The virtual table is dropped
// with its shadow tables; when FTS5 cannot even drop it, the shadow tables go
// one by one and the table's entry is taken out of the schema.
bool RecreateTables(SqliteDb& db) {
  Transaction transaction(db);
  if (!transaction.ok()) return false;
  if (!db.Execute("DROP TABLE IF EXISTS chapter_index")) {
    for (const char* shadow : {"data", "idx", "content", "docsize", "config"}) {
      db.Execute(std::string("DROP TABLE IF EXISTS chapter_index_") + shadow);
    }
    if (!db.Execute("PRAGMA writable_schema = ON;"
                    "DELETE FROM sqlite_master WHERE name = 'chapter_index';"
                    "PRAGMA writable_schema = OFF;"))
      return false;
  }
  if (!db.Execute("DROP TABLE IF EXISTS chapter_index_rows;"
                  "DROP TABLE IF EXISTS chapter_index_state;") ||
      !CreateChapterIndexTables(db) || !SetState(db, kIncomplete))
    return false;
  return transaction.Commit();
}

bool DeleteChapterRows(SqliteDb& db, const BookKey& key, const GbkText* chapterId) {
  const std::string where = chapterId != nullptr
                                ? " WHERE site = ?1 AND book_id = ?2 AND chapter_id = ?3"
                                : " WHERE site = ?1 AND book_id = ?2";
  Statement text(db, "DELETE FROM chapter_index WHERE rowid IN (SELECT id FROM chapter_index_rows" +
                         where + ")");
  Statement rows(db, "DELETE FROM chapter_index_rows" + where);
  for (Statement* statement : {&text, &rows}) {
    statement->Bind(1, key.site).Bind(2, key.bookId);
    if (chapterId != nullptr) statement->Bind(3, *chapterId);
    if (!statement->Run()) return false;
  }
  return true;
}

bool InsertChapter(SqliteDb& db, const BookKey& key, const GbkText& chapterId,
                   const std::string& text, std::int64_t keptAt) {
  Statement row(db, R"sql(
INSERT INTO chapter_index_rows (site, book_id, chapter_id, kept_at) VALUES (?1, ?2, ?3, ?4))sql");
  row.Bind(1, key.site).Bind(2, key.bookId).Bind(3, chapterId).Bind(4, keptAt);
  if (!row.Run()) return false;
  const std::int64_t id = sqlite3_last_insert_rowid(db.handle());
  // A text left behind under the same row by rows lost earlier goes first.
  Statement stray(db, "DELETE FROM chapter_index WHERE rowid = ?1");
  stray.Bind(1, id);
  Statement indexed(db, "INSERT INTO chapter_index (rowid, text) VALUES (?1, ?2)");
  indexed.Bind(1, id).BindText(2, text);
  return stray.Run() && indexed.Run();
}

// Runs `change` inside a savepoint of the caller's transaction; a failure is
// undone and the index marked damaged, keeping the caller's other changes.
template <typename Change>
bool WithinSavepoint(SqliteDb& db, Change&& change) {
  if (!db.Execute("SAVEPOINT chapter_index")) return SetState(db, kDamaged);
  if (change()) return db.Execute("RELEASE chapter_index");
  const int code = db.ErrorCode();
  const std::string text = db.ErrorText();
  db.Execute("ROLLBACK TO chapter_index");
  db.Execute("RELEASE chapter_index");
  db.RestoreError(code, text, 0);
  return SetState(db, kDamaged);
}

}  // namespace

std::string ChapterIndexText(const GbkText& keptText) {
  return GbkToUtf8(ChapterBodyText(keptText));
}

bool CreateChapterIndexTables(SqliteDb& db) {
  if (!db.Execute(kCreateTables)) return false;
  // A library without kept chapters has its whole index at once; one with
  // chapters gets it from UpdateChapterIndex.
  Statement present(db, "SELECT value FROM chapter_index_state WHERE key = 'state'");
  if (present.Step()) return true;
  if (present.Failed()) return false;
  const auto kept = db.QueryInteger("SELECT count(*) FROM kept_chapters");
  return kept && SetState(db, *kept == 0 ? kComplete : kIncomplete);
}

bool IndexKeptChapter(SqliteDb& db, const BookKey& key, const GbkText& chapterId,
                      const GbkText& keptText, std::int64_t keptAt) {
  const std::string text = ChapterIndexText(keptText);
  return WithinSavepoint(db, [&] {
    return DeleteChapterRows(db, key, &chapterId) &&
           InsertChapter(db, key, chapterId, text, keptAt);
  });
}

bool UnindexBook(SqliteDb& db, const BookKey& key) {
  return WithinSavepoint(db, [&] { return DeleteChapterRows(db, key, nullptr); });
}

void MarkChapterIndexDamaged(SqliteDb& db) {
  SetState(db, kDamaged);
}

bool ChapterIndexComplete(LibraryStore& store) {
  return store.WithDb([](SqliteDb& db) {
    if (State(db) != kComplete || !TablesPresent(db)) return false;
    // Rows lost from the index's own table show in the counts (both cheap:
    // kept_chapters is counted on its key's index).
    return db.QueryInteger("SELECT count(*) FROM chapter_index_rows") ==
           db.QueryInteger("SELECT count(*) FROM kept_chapters");
  });
}

namespace {

// Checks the index (tables there, not marked damaged, FTS5's integrity check
// when asked) and rebuilds it when it fails; then drops the rows of chapters
// no longer kept, or kept again since they were indexed. False when the
// index could not be made usable.
bool PrepareUpdate(SqliteDb& db) {
  const bool rebuild = !TablesPresent(db) || State(db) == kDamaged;
  if (rebuild && !RecreateTables(db)) return false;
  if (State(db) == kComplete && db.QueryInteger("SELECT count(*) FROM chapter_index_rows") ==
                                    db.QueryInteger("SELECT count(*) FROM kept_chapters"))
    return true;
  Transaction transaction(db);
  return transaction.ok() && db.Execute(R"sql(
CREATE TEMP TABLE IF NOT EXISTS stale_index_rows (id INTEGER PRIMARY KEY);
DELETE FROM stale_index_rows;
INSERT INTO stale_index_rows
SELECT m.id FROM chapter_index_rows m
LEFT JOIN kept_chapters k
  ON k.site = m.site AND k.book_id = m.book_id AND k.chapter_id = m.chapter_id
WHERE k.kept_at IS NULL OR k.kept_at != m.kept_at;
DELETE FROM chapter_index WHERE rowid IN (SELECT id FROM stale_index_rows);
DELETE FROM chapter_index_rows WHERE id IN (SELECT id FROM stale_index_rows);
DELETE FROM stale_index_rows;
)sql") && transaction.Commit();
}

struct StepOutcome {
  bool ok = false;
  bool finished = false;
  std::int64_t done = 0;
  std::int64_t total = 0;
};

// Indexes up to `count` kept chapters after `after` (in key order) that the
// index lacks, in one transaction; marks the index complete when none is left.
StepOutcome IndexStep(SqliteDb& db, BookKey& afterBook, GbkText& afterChapter, bool& started,
                      int count) {
  StepOutcome outcome;
  Transaction transaction(db);
  if (!transaction.ok()) return outcome;
  Statement next(db, R"sql(
SELECT k.site, k.book_id, k.chapter_id, k.text, k.kept_at FROM kept_chapters k
WHERE (?1 = 0 OR (k.site, k.book_id, k.chapter_id) > (?2, ?3, ?4))
  AND NOT EXISTS (SELECT 1 FROM chapter_index_rows m
                  WHERE m.site = k.site AND m.book_id = k.book_id AND m.chapter_id = k.chapter_id)
ORDER BY k.site, k.book_id, k.chapter_id LIMIT ?5)sql");
  next.Bind(1, started).Bind(2, afterBook.site).Bind(3, afterBook.bookId).Bind(4, afterChapter);
  next.Bind(5, count);
  int seen = 0;
  while (next.Step()) {
    ++seen;
    afterBook = BookKey{next.Bytes(0), next.Bytes(1)};
    afterChapter = next.Bytes(2);
    started = true;
    if (!InsertChapter(db, afterBook, afterChapter, ChapterIndexText(next.Bytes(3)),
                       next.Integer(4)))
      return outcome;
  }
  if (next.Failed()) return outcome;
  outcome.finished = seen < count;
  if (outcome.finished && !SetState(db, kComplete)) return outcome;
  const auto done = db.QueryInteger("SELECT count(*) FROM chapter_index_rows");
  const auto total = db.QueryInteger("SELECT count(*) FROM kept_chapters");
  if (!done || !total) return outcome;
  outcome.done = *done;
  outcome.total = *total;
  outcome.ok = transaction.Commit();
  return outcome;
}

// FTS5's integrity check of the index, on a connection of its own; false
// only when the check ran and failed. A library with more kept chapters than
// `limit` is not checked.
bool IndexSound(LibraryStore& store, std::int64_t limit) {
  const bool small = store.WithDb([&](SqliteDb& db) {
    return TablesPresent(db) &&
           db.QueryInteger("SELECT count(*) FROM kept_chapters").value_or(limit + 1) <= limit;
  });
  if (!small) return true;
  SqliteDb db;
  if (!db.Open(store.path())) return true;
  db.SetBusyTimeout(kLibraryBusyTimeoutMs);
  if (db.Execute("INSERT INTO chapter_index (chapter_index, rank) VALUES ('integrity-check', 0)"))
    return true;
  return !db.LastFailureWasIndexDamage() && !db.LastFailureWasDamage();
}

}  // namespace

ChapterIndexOutcome UpdateChapterIndex(LibraryStore& store,
                                       const ChapterIndexUpdateOptions& options, GbkText* error) {
  if (store.readOnly()) {
    if (ChapterIndexComplete(store)) return ChapterIndexOutcome::kComplete;
    if (error != nullptr) *error = "书库是只读的，无法建立全文索引"_gbk;
    return ChapterIndexOutcome::kFailed;
  }
  if (options.checkIntegrity && !IndexSound(store, options.integrityCheckChapters)) {
    store.WithDb([](SqliteDb& db) {
      MarkChapterIndexDamaged(db);
      return true;
    });
  }
  const bool prepared = store.WithDb([&](SqliteDb& db) {
    if (PrepareUpdate(db)) return true;
    NoteLibraryError(db, error);
    return false;
  });
  if (!prepared) return ChapterIndexOutcome::kFailed;
  if (ChapterIndexComplete(store)) return ChapterIndexOutcome::kComplete;
  BookKey afterBook;
  GbkText afterChapter;
  bool started = false;
  bool indexed = false;
  for (bool firstStep = true;; firstStep = false) {
    if (!firstStep && StopRequested()) return ChapterIndexOutcome::kStopped;
    const StepOutcome step = store.WithDb([&](SqliteDb& db) {
      StepOutcome outcome = IndexStep(db, afterBook, afterChapter, started,
                                      firstStep ? 0 : std::max(1, options.chaptersPerStep));
      if (!outcome.ok) {
        NoteLibraryError(db, error);
        // An index that fails as it is written is built again next time.
        if (db.LastFailureWasIndexDamage()) MarkChapterIndexDamaged(db);
      }
      return outcome;
    });
    if (!step.ok) return ChapterIndexOutcome::kFailed;
    if (options.progress) options.progress({step.done, step.total});
    if (step.finished && !firstStep) break;
    indexed = !firstStep;
  }
  // Many steps leave the index in many small segments: merged in steps too,
  // it is smaller and quicker to read.
  while (indexed && !StopRequested()) {
    const bool more = store.WithDb([](SqliteDb& db) {
      const int before = sqlite3_total_changes(db.handle());
      return db.Execute("INSERT INTO chapter_index (chapter_index, rank) VALUES ('merge', -500)") &&
             sqlite3_total_changes(db.handle()) - before > 1;
    });
    if (!more) break;
  }
  return ChapterIndexOutcome::kComplete;
}
