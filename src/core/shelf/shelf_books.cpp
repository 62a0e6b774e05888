/*
 * Keeps the books table: one row per site and book id, written by upsert and read back as
 * BookRecord. AddToShelf and NoteBookRead share SaveBook and differ only in whether the last-read
 * time is written. RemoveFromShelf clears the flag only. FindBook and ShelfBooks select the same
 * column list and convert rows through BookFromRow. Every call runs inside store.WithDb, and store
 * failures reach the optional error text through NoteLibraryError.
 */
#include "shelf/shelf_books.h"

#include "library/site_identity.h"

namespace {

bool SaveBook(LibraryStore& store, const BookRecord& book, bool read, GbkText* error) {
  const std::int64_t now = store.Now();
  return store.WithDb([&](SqliteDb& db) {
    // added_at is not in the update list, so a book keeps its first recorded time, and on_shelf is
    // always set back to 1.
    Statement statement(db, R"sql(
INSERT INTO books (site, book_id, title, author, cover_url, on_shelf, added_at, last_read_at)
VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6, ?7)
ON CONFLICT (site, book_id) DO UPDATE SET
  title = CASE WHEN length(excluded.title) > 0 THEN excluded.title ELSE title END,
  author = CASE WHEN length(excluded.author) > 0 THEN excluded.author ELSE author END,
  cover_url = CASE WHEN length(excluded.cover_url) > 0 THEN excluded.cover_url ELSE cover_url END,
  on_shelf = 1,
  last_read_at = CASE WHEN ?8 THEN excluded.last_read_at ELSE last_read_at END)sql");
    // A new book that is not being read gets last_read_at 0, meaning never read. ?8 decides
    // whether an existing row takes the new time.
    statement.Bind(1, book.key.site)
        .Bind(2, book.key.bookId)
        .Bind(3, book.title)
        .Bind(4, book.author)
        .Bind(5, book.coverUrl)
        .Bind(6, now)
        .Bind(7, read ? now : std::int64_t{0})
        .Bind(8, read);
    if (!statement.Run()) {
      NoteLibraryError(db, error);
      return false;
    }
    return true;
  });
}

// BookFromRow reads these columns by index, so the two must change together. The trailing space
// lets a WHERE clause be appended directly.
constexpr const char* kBookColumns =
    "SELECT site, book_id, title, author, cover_url, on_shelf, added_at, last_read_at FROM books ";

BookRecord BookFromRow(const Statement& row) {
  BookRecord book;
  book.key = {row.Bytes(0), row.Bytes(1)};
  book.title = row.Bytes(2);
  book.author = row.Bytes(3);
  // The cover is stored as saved and rewritten on reading to the site's current address.
  book.coverUrl = CurrentAddressOf(book.key.site, row.Bytes(4));
  book.onShelf = row.Integer(5) != 0;
  book.addedAt = row.Integer(6);
  book.lastReadAt = row.Integer(7);
  return book;
}

}  // namespace

bool AddToShelf(LibraryStore& store, const BookRecord& book, GbkText* error) {
  return SaveBook(store, book, false, error);
}

bool NoteBookRead(LibraryStore& store, const BookRecord& book, GbkText* error) {
  return SaveBook(store, book, true, error);
}

bool RemoveFromShelf(LibraryStore& store, const BookKey& key, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    // An update that matches no row still runs successfully.
    Statement statement(db, "UPDATE books SET on_shelf = 0 WHERE site = ?1 AND book_id = ?2");
    statement.Bind(1, key.site).Bind(2, key.bookId);
    if (!statement.Run()) {
      NoteLibraryError(db, error);
      return false;
    }
    return true;
  });
}

std::optional<BookRecord> FindBook(LibraryStore& store, const BookKey& key, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) -> std::optional<BookRecord> {
    Statement statement(db, std::string(kBookColumns) + "WHERE site = ?1 AND book_id = ?2");
    statement.Bind(1, key.site).Bind(2, key.bookId);
    if (statement.Step()) return BookFromRow(statement);
    // Both "no row" and a failure give nullopt; only a failure fills in the error.
    if (statement.Failed()) NoteLibraryError(db, error);
    return std::nullopt;
  });
}

std::vector<BookRecord> ShelfBooks(LibraryStore& store, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    std::vector<BookRecord> books;
    // Ties on the times fall back to site and id, so the order is stable. Books never read (0)
    // come after read ones.
    Statement statement(db, std::string(kBookColumns) +
                                "WHERE on_shelf = 1 ORDER BY last_read_at DESC, added_at DESC, "
                                "site, book_id");
    while (statement.Step()) books.push_back(BookFromRow(statement));
    if (statement.Failed()) NoteLibraryError(db, error);
    return books;
  });
}
