/*
 * Reads and writes the settings table, where each key holds one value. Each call is a single
 * statement run through store.WithDb, and a failure is put into words by NoteLibraryError.
 */
#include "library/library_settings.h"

bool SaveSetting(LibraryStore& store, const GbkText& key, const GbkText& value, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    // key is the primary key, so a second save replaces the first value.
    Statement statement(db, "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)");
    statement.Bind(1, key).Bind(2, value);
    if (!statement.Run()) {
      NoteLibraryError(db, error);
      return false;
    }
    return true;
  });
}

std::optional<GbkText> FindSetting(LibraryStore& store, const GbkText& key, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) -> std::optional<GbkText> {
    Statement statement(db, "SELECT value FROM settings WHERE key = ?1");
    statement.Bind(1, key);
    if (statement.Step()) return statement.Bytes(0);
    // A missing key and a failed read both give nullopt; only `error` tells them apart.
    if (statement.Failed()) NoteLibraryError(db, error);
    return std::nullopt;
  });
}

bool DropSetting(LibraryStore& store, const GbkText& key, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    Statement statement(db, "DELETE FROM settings WHERE key = ?1");
    // Deleting a key that was never stored still succeeds.
    statement.Bind(1, key);
    if (!statement.Run()) {
      NoteLibraryError(db, error);
      return false;
    }
    return true;
  });
}
