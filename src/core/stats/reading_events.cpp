/*
 * Writes and reads rows of reading_events through the store's database. SaveReadingStretch checks
 * a stretch, stamps it with the local day of its start and inserts it. LoadReadingStretches reads
 * rows back for a range of stored days. Both run inside store.WithDb and report failures through
 * NoteLibraryError.
 */
#include "stats/reading_events.h"

#include "base/gbk_literal.h"

bool SaveReadingStretch(LibraryStore& store, const ReadingStretch& stretch, GbkText* error) {
  const auto kind = static_cast<int>(stretch.kind);
  if (stretch.endedAt < stretch.startedAt || stretch.chars < 0 || kind < 0 ||
      kind > static_cast<int>(ReadingKind::kListening)) {
    if (error != nullptr) *error = "阅读记录不完整，没有保存。"_gbk;
    return false;
  }
  // The day is fixed here, from the time zone at save time, and is stored rather than recomputed
  // on reading.
  const std::int64_t day = LocalDay(stretch.startedAt);
  return store.WithDb([&](SqliteDb& db) {
    Statement insert(db, R"sql(
INSERT INTO reading_events (site, book_id, chapter_id, chapter_title, kind, started_at, ended_at,
                            chars, day)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9))sql");
    insert.Bind(1, stretch.book.site)
        .Bind(2, stretch.book.bookId)
        .Bind(3, stretch.chapterId)
        .Bind(4, stretch.chapterTitle)
        .Bind(5, kind)
        .Bind(6, stretch.startedAt)
        .Bind(7, stretch.endedAt)
        .Bind(8, stretch.chars)
        .Bind(9, day);
    if (!insert.Run()) {
      NoteLibraryError(db, error);
      return false;
    }
    return true;
  });
}

std::vector<RecordedStretch> LoadReadingStretches(LibraryStore& store, std::int64_t fromDay,
                                                  std::int64_t toDay, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    std::vector<RecordedStretch> stretches;
    // The kind filter lets only values 0 to 2 reach the cast to ReadingKind. Ordering by id keeps
    // stretches that started in the same second in insertion order.
    Statement rows(db, R"sql(
SELECT site, book_id, chapter_id, chapter_title, kind, started_at, ended_at, chars, day
FROM reading_events WHERE day BETWEEN ?1 AND ?2 AND kind BETWEEN 0 AND 2 ORDER BY started_at, id)sql");
    rows.Bind(1, fromDay).Bind(2, toDay);
    while (rows.Step()) {
      RecordedStretch row;
      row.stretch.book = {rows.Bytes(0), rows.Bytes(1)};
      row.stretch.chapterId = rows.Bytes(2);
      row.stretch.chapterTitle = rows.Bytes(3);
      row.stretch.kind = static_cast<ReadingKind>(rows.Integer(4));
      row.stretch.startedAt = rows.Integer(5);
      row.stretch.endedAt = rows.Integer(6);
      row.stretch.chars = rows.Integer(7);
      row.day = rows.Integer(8);
      stretches.push_back(std::move(row));
    }
    if (rows.Failed()) {
      NoteLibraryError(db, error);
      // A failed step drops the rows already read, so callers get all the rows or none.
      stretches.clear();
    }
    return stretches;
  });
}
