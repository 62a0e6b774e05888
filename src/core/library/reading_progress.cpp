/*
 * Keeps one reading position per book in the progress table, keyed by site and book id.
 * SaveProgress reads the store's clock and, through WithDb, has WriteProgress normalise the values
 * and upsert the row. LoadProgress reads that row back through WithDb and yields nothing when
 * there is no row or the query fails.
 */
#include "library/reading_progress.h"

#include <algorithm>
#include <cmath>

namespace {

double ClampedFraction(double fraction) {
  // std::clamp would pass NaN straight through, because every comparison with NaN is false.
  // Infinities go to 0 here as well. Finite values are clamped: 1.7 becomes 1 and -0.2 becomes 0.
  if (!std::isfinite(fraction)) return 0;
  return std::clamp(fraction, 0.0, 1.0);
}

bool WriteProgress(SqliteDb& db, const BookKey& key, const ReadingProgress& progress,
                   std::int64_t updatedAt, GbkText* error) {
  // On a repeated (site, book_id) the conflict clause overwrites every column but the key. A save
  // therefore replaces the row and never adds a second one.
  Statement statement(db, R"sql(
INSERT INTO progress (site, book_id, chapter_id, chapter_title, chapter_index, fraction,
                      updated_at, text_offset)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
ON CONFLICT (site, book_id) DO UPDATE SET
  chapter_id = excluded.chapter_id, chapter_title = excluded.chapter_title,
  chapter_index = excluded.chapter_index, fraction = excluded.fraction,
  updated_at = excluded.updated_at, text_offset = excluded.text_offset)sql");
  // Out-of-range inputs are normalised before binding. An index of -3 is stored as 0, and a text
  // offset of -5 is stored as -1, the value that means the offset is not known.
  statement.Bind(1, key.site)
      .Bind(2, key.bookId)
      .Bind(3, progress.chapterId)
      .Bind(4, progress.chapterTitle)
      .Bind(5, std::max(progress.chapterIndex, 0))
      .Bind(6, ClampedFraction(progress.fraction))
      .Bind(7, updatedAt)
      .Bind(8, std::max<std::int64_t>(progress.textOffset, -1));
  // Run steps the upsert to its end. A failure is copied into error only when the caller passed
  // one.
  if (!statement.Run()) {
    NoteLibraryError(db, error);
    return false;
  }
  return true;
}

}  // namespace

bool SaveProgress(LibraryStore& store, const BookKey& key, const ReadingProgress& progress,
                  GbkText* error) {
  const std::int64_t now = store.Now();
  return store.WithDb([&](SqliteDb& db) { return WriteProgress(db, key, progress, now, error); });
}

std::optional<ReadingProgress> LoadProgress(LibraryStore& store, const BookKey& key,
                                            GbkText* error) {
  return store.WithDb([&](SqliteDb& db) -> std::optional<ReadingProgress> {
    Statement statement(db, R"sql(
SELECT chapter_id, chapter_title, chapter_index, fraction, updated_at, text_offset FROM progress
WHERE site = ?1 AND book_id = ?2)sql");
    statement.Bind(1, key.site).Bind(2, key.bookId);
    // A false Step covers both "no row" and "failure". Only a real failure records an error, so a
    // book that was never saved yields nothing and leaves error untouched.
    if (!statement.Step()) {
      if (statement.Failed()) NoteLibraryError(db, error);
      return std::nullopt;
    }
    ReadingProgress progress;
    progress.chapterId = statement.Bytes(0);
    progress.chapterTitle = statement.Bytes(1);
    progress.chapterIndex = static_cast<int>(statement.Integer(2));
    progress.fraction = statement.Real(3);
    progress.updatedAt = statement.Integer(4);
    progress.textOffset = statement.Integer(5);
    return progress;
  });
}
