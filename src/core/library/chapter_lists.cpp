/*
 * Keeps a book's last fetched chapter list in chapter_rows and one row of counts per book in
 * chapter_checks, from which the shelf's check state is read back. StoreChapterList rewrites both
 * tables in one transaction. RecordCheckFailure touches only the counts row, and ChapterCheck and
 * LastCheckTime read it. The list's address is kept in the settings table under a key made for
 * each book. Each call runs through store.WithDb, and a failure is turned into words by
 * NoteLibraryError.
 */
#include "library/chapter_lists.h"

#include <algorithm>

#include "library/library_settings.h"
#include "library/site_identity.h"

bool StoreChapterList(LibraryStore& store, const BookKey& key, const std::vector<ChapterRow>& rows,
                      ListSeenBy seenBy, GbkText* error) {
  // The time is read once, before the database is entered, and bound as ?5 for checked_at.
  const std::int64_t now = store.Now();
  return store.WithDb([&](SqliteDb& db) {
    Transaction transaction(db);
    bool ok = transaction.ok();
    if (ok) {
      // The old rows go first: a new list shorter than the stored one must leave no rows of the
      // old list past its end.
      Statement clear(db, "DELETE FROM chapter_rows WHERE site = ?1 AND book_id = ?2");
      clear.Bind(1, key.site).Bind(2, key.bookId);
      ok = clear.Run();
    }
    // Only chapter rows are counted; `row` counts volume rows too. For example, rows [volume, ch,
    // ch, volume, ch] get chapter_index -1, 0, 1, -1, 2, and `chapters` ends at 3.
    int chapters = 0;
    if (ok) {
      Statement insert(db, R"sql(
INSERT INTO chapter_rows (site, book_id, row, is_volume, chapter_id, title, chapter_index)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7))sql");
      insert.Bind(1, key.site).Bind(2, key.bookId);
      // `ok` is in the loop's condition, so the first failing insert ends the loop.
      for (std::size_t row = 0; ok && row < rows.size(); ++row) {
        const ChapterRow& chapter = rows[row];
        insert.Reset();
        insert.Bind(3, static_cast<std::int64_t>(row))
            .Bind(4, chapter.volume)
            .Bind(5, chapter.volume ? GbkText() : chapter.chapterId)
            .Bind(6, chapter.title)
            .Bind(7, chapter.volume ? -1 : chapters);
        ok = insert.Run();
        if (!chapter.volume) ++chapters;
      }
    }
    if (ok) {
      const bool byReader = seenBy == ListSeenBy::kReader;
      // ?4 is byReader. A new row always takes the count as seen, so a book's first check finds
      // nothing new. The reader sets count_at_read and leaves the check columns alone. A check
      // keeps count_at_read unless it is NULL (a row first made by RecordCheckFailure), sets the
      // check count and time, and clears a failure. For example, read at 100 and checked at 105
      // gives chapter_count 105 and count_at_read 100.
      Statement counts(db, R"sql(
INSERT INTO chapter_checks (site, book_id, chapter_count, count_at_read, count_at_check,
                            checked_at, check_failed, failure)
VALUES (?1, ?2, ?3, ?3, CASE WHEN ?4 THEN NULL ELSE ?3 END,
        CASE WHEN ?4 THEN 0 ELSE ?5 END, 0, x'')
ON CONFLICT (site, book_id) DO UPDATE SET
  chapter_count = ?3,
  count_at_read = CASE WHEN ?4 OR count_at_read IS NULL THEN ?3 ELSE count_at_read END,
  count_at_check = CASE WHEN ?4 THEN count_at_check ELSE ?3 END,
  checked_at = CASE WHEN ?4 THEN checked_at ELSE ?5 END,
  check_failed = CASE WHEN ?4 THEN check_failed ELSE 0 END,
  failure = CASE WHEN ?4 THEN failure ELSE x'' END)sql");
      counts.Bind(1, key.site).Bind(2, key.bookId).Bind(3, chapters).Bind(4, byReader).Bind(5, now);
      ok = counts.Run() && transaction.Commit();
    }
    if (!ok) NoteLibraryError(db, error);
    return ok;
  });
}

std::vector<ChapterRow> StoredChapterList(LibraryStore& store, const BookKey& key, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    std::vector<ChapterRow> rows;
    Statement statement(db, R"sql(
SELECT is_volume, chapter_id, title, chapter_index FROM chapter_rows
WHERE site = ?1 AND book_id = ?2 ORDER BY row)sql");
    statement.Bind(1, key.site).Bind(2, key.bookId);
    // A failing step ends the loop, and the rows read so far are returned with the error noted.
    while (statement.Step()) {
      ChapterRow row;
      row.volume = statement.Integer(0) != 0;
      row.chapterId = statement.Bytes(1);
      row.title = statement.Bytes(2);
      row.chapterIndex = static_cast<int>(statement.Integer(3));
      rows.push_back(std::move(row));
    }
    if (statement.Failed()) NoteLibraryError(db, error);
    return rows;
  });
}

bool RecordCheckFailure(LibraryStore& store, const BookKey& key, const GbkText& reason,
                        GbkText* error) {
  const std::int64_t now = store.Now();
  return store.WithDb([&](SqliteDb& db) {
    // A book with no row yet gets chapter_count 0 and NULL counts; an existing row keeps its
    // counts and list.
    Statement statement(db, R"sql(
INSERT INTO chapter_checks (site, book_id, checked_at, check_failed, failure)
VALUES (?1, ?2, ?3, 1, ?4)
ON CONFLICT (site, book_id) DO UPDATE SET
  checked_at = ?3, check_failed = 1, failure = ?4)sql");
    statement.Bind(1, key.site).Bind(2, key.bookId).Bind(3, now).Bind(4, reason);
    if (!statement.Run()) {
      NoteLibraryError(db, error);
      return false;
    }
    return true;
  });
}

ChapterCheckState ChapterCheck(LibraryStore& store, const BookKey& key, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    ChapterCheckState check;
    Statement statement(db, R"sql(
SELECT chapter_count, count_at_read, count_at_check, checked_at, check_failed, failure
FROM chapter_checks WHERE site = ?1 AND book_id = ?2)sql");
    statement.Bind(1, key.site).Bind(2, key.bookId);
    // No row (or a failed read) gives the default state: kNeverChecked with zeros.
    if (!statement.Step()) {
      if (statement.Failed()) NoteLibraryError(db, error);
      return check;
    }
    check.chapterCount = static_cast<int>(statement.Integer(0));
    check.countAtRead = static_cast<int>(statement.Integer(1));
    check.checkedAt = statement.Integer(3);
    // A failed check wins over the counts, and newChapters stays 0.
    if (statement.Integer(4) != 0) {
      check.state = ChapterCheckState::State::kFailed;
      check.failure = statement.Bytes(5);
      return check;
    }
    const bool listed = !statement.IsNull(1) || !statement.IsNull(2);
    check.state =
        listed ? ChapterCheckState::State::kChecked : ChapterCheckState::State::kNeverChecked;
    // For example, chapterCount 105 against countAtRead 100 gives 5; a list that shrank to 98
    // gives 0, not -3.
    check.newChapters = std::max(0, check.chapterCount - check.countAtRead);
    return check;
  });
}

std::int64_t LastCheckTime(LibraryStore& store, const BookKey& key) {
  return store.WithDb([&](SqliteDb& db) -> std::int64_t {
    Statement statement(db,
                        "SELECT checked_at FROM chapter_checks WHERE site = ?1 AND book_id = ?2");
    statement.Bind(1, key.site).Bind(2, key.bookId);
    // Gives 0 both when there is no row and when the read fails; no error is reported.
    return statement.Step() ? statement.Integer(0) : 0;
  });
}

namespace {

// One setting per book; a site address and a book id hold no tab.
GbkText ChapterListAddressKey(const BookKey& key) {
  return "chapter-list-address\t" + key.site + "\t" + key.bookId;
}

}  // namespace

bool SaveChapterListAddress(LibraryStore& store, const BookKey& key, const GbkText& url,
                            GbkText* error) {
  // An empty address writes nothing, so an address saved earlier stays.
  if (url.empty()) return true;
  return SaveSetting(store, ChapterListAddressKey(key), url, error);
}

GbkText ChapterListAddress(LibraryStore& store, const BookKey& key) {
  // A missing setting is passed on as an empty text.
  return CurrentAddressOf(key.site,
                          FindSetting(store, ChapterListAddressKey(key)).value_or(GbkText()));
}
