/*
 * Keeps chapter texts in kept_chapters, one row per site, book and chapter id, and keeps the
 * full-text index in step with them. KeepChapter and DropKeptChapters change the table and call
 * IndexKeptChapter or UnindexBook within one transaction, so the row and its index entry are
 * committed together or not at all. The read calls query the table directly. WholeListKept
 * compares it with the chapter list stored in chapter_rows.
 */
#include "library/kept_chapters.h"

#include "base/gbk_literal.h"
#include "library/chapter_index.h"

bool KeepChapter(LibraryStore& store, const BookKey& key, const GbkText& chapterId,
                 const GbkText& title, const GbkText& text, GbkText* error) {
  // Refused before the database is touched, so the earlier kept copy stays as it was.
  if (text.empty()) {
    if (error != nullptr) *error = "章节内容为空，没有保存"_gbk;
    return false;
  }
  // The same time is written as kept_at and handed to the index, so the index entry names the
  // row's own kept_at.
  const std::int64_t now = store.Now();
  return store.WithDb([&](SqliteDb& db) {
    // The chapter and its entry in the full-text index change together.
    Transaction transaction(db);
    if (!transaction.ok()) {
      NoteLibraryError(db, error);
      return false;
    }
    // The key is (site, book_id, chapter_id), so keeping a chapter again replaces its earlier row.
    Statement statement(db, R"sql(
INSERT OR REPLACE INTO kept_chapters (site, book_id, chapter_id, title, text, kept_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql");
    statement.Bind(1, key.site)
        .Bind(2, key.bookId)
        .Bind(3, chapterId)
        .Bind(4, title)
        .Bind(5, text)
        .Bind(6, now);
    // The order matters: the index is written only after the row, and commit only after both
    // succeed. IndexKeptChapter returns false only when it cannot even mark the index damaged.
    if (!statement.Run() || !IndexKeptChapter(db, key, chapterId, text, now) ||
        !transaction.Commit()) {
      NoteLibraryError(db, error);
      return false;
    }
    return true;
  });
}

std::optional<KeptChapter> FindKeptChapter(LibraryStore& store, const BookKey& key,
                                           const GbkText& chapterId, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) -> std::optional<KeptChapter> {
    Statement statement(db, R"sql(
SELECT title, text, kept_at FROM kept_chapters
WHERE site = ?1 AND book_id = ?2 AND chapter_id = ?3)sql");
    statement.Bind(1, key.site).Bind(2, key.bookId).Bind(3, chapterId);
    // No row and a failed read both give nullopt; only `error` tells them apart.
    if (!statement.Step()) {
      if (statement.Failed()) NoteLibraryError(db, error);
      return std::nullopt;
    }
    return KeptChapter{statement.Bytes(0), statement.Bytes(1), statement.Integer(2)};
  });
}

int KeptChapterCount(LibraryStore& store, const BookKey& key, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    Statement statement(db, "SELECT count(*) FROM kept_chapters WHERE site = ?1 AND book_id = ?2");
    statement.Bind(1, key.site).Bind(2, key.bookId);
    if (statement.Step()) return static_cast<int>(statement.Integer(0));
    NoteLibraryError(db, error);
    return 0;
  });
}

std::vector<GbkText> KeptChapterIds(LibraryStore& store, const BookKey& key, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    Statement statement(db, R"sql(
SELECT chapter_id FROM kept_chapters WHERE site = ?1 AND book_id = ?2 ORDER BY chapter_id)sql");
    statement.Bind(1, key.site).Bind(2, key.bookId);
    std::vector<GbkText> ids;
    while (statement.Step()) ids.push_back(statement.Bytes(0));
    if (statement.Failed()) NoteLibraryError(db, error);
    return ids;
  });
}

bool WholeListKept(LibraryStore& store, const BookKey& key, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    // Chapters of the list, and those of them without a kept copy.
    Statement statement(db, R"sql(
SELECT count(*), count(*) FILTER (WHERE NOT EXISTS (
  SELECT 1 FROM kept_chapters k
  WHERE k.site = r.site AND k.book_id = r.book_id AND k.chapter_id = r.chapter_id))
FROM chapter_rows r WHERE r.site = ?1 AND r.book_id = ?2 AND r.is_volume = 0)sql");
    statement.Bind(1, key.site).Bind(2, key.bookId);
    if (!statement.Step()) {
      NoteLibraryError(db, error);
      return false;
    }
    // For example, 120 chapters with 0 missing gives true. A book with no stored list counts 0
    // chapters and gives false.
    return statement.Integer(0) > 0 && statement.Integer(1) == 0;
  });
}

bool DropKeptChapters(LibraryStore& store, const BookKey& key, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    Transaction transaction(db);
    if (!transaction.ok()) {
      NoteLibraryError(db, error);
      return false;
    }
    Statement statement(db, "DELETE FROM kept_chapters WHERE site = ?1 AND book_id = ?2");
    statement.Bind(1, key.site).Bind(2, key.bookId);
    // UnindexBook runs after the delete, within the same transaction.
    if (!statement.Run() || !UnindexBook(db, key) || !transaction.Commit()) {
      NoteLibraryError(db, error);
      return false;
    }
    return true;
  });
}
