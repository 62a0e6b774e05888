// Opening the library: where it lives, its schema version, damaged files,
// two stores writing one file at once.

#include <sqlite3.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "library/library_settings.h"
#include "library/reading_progress.h"
#include "library/shelf_books.h"
#include "library_test_env.h"
#include "store/known_folders.h"

namespace fs = std::filesystem;

namespace {

// Names in the library folder that start with "library.sqlite3.damaged-".
std::vector<std::string> DamagedFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("library.sqlite3.damaged-", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

int UserVersion(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
  const int version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return version;
}

}  // namespace

TEST_F(LibraryTest, LivesInItsOwnFolderUnderTheDataFolderInWalMode) {
  ASSERT_NE(store_, nullptr);
  EXPECT_EQ(folder_, root_ + "/data/tavelin-library");
  EXPECT_EQ(store_->path(), folder_ + "/library.sqlite3");
  EXPECT_TRUE(fs::exists(DatabasePath()));
  EXPECT_EQ(UserVersion(DatabasePath()), kLibrarySchemaVersion);
  const std::string mode = store_->WithDb([](SqliteDb& db) {
    Statement statement(db, "PRAGMA journal_mode");
    return statement.Step() ? statement.Bytes(0) : std::string();
  });
  EXPECT_EQ(mode, "wal");
  // Never inside the reading-page folder that is deleted at exit.
  EXPECT_EQ(folder_.rfind(ChapterCacheDir(), 0), std::string::npos);
}

TEST_F(LibraryTest, WithoutXdgDataHomeItIsUnderTheHomeFolder) {
  Unset("XDG_DATA_HOME");
  EXPECT_EQ(LibraryFolder(), home_ + "/.local/share/tavelin-library");
  Set("XDG_DATA_HOME", "relative/data");  // ignored, as the XDG rules ask
  EXPECT_EQ(LibraryFolder(), home_ + "/.local/share/tavelin-library");
  Unset("HOME");
  Unset("XDG_DATA_HOME");
  EXPECT_EQ(LibraryFolder(), "");
  LibraryStore::OpenResult opened = LibraryStore::Open(LibraryFolder());
  EXPECT_EQ(opened.store, nullptr);
  EXPECT_NE(opened.error, "");
}

TEST_F(LibraryTest, ReopeningKeepsWhatWasStored) {
  ASSERT_TRUE(SaveSetting(*store_, "font", "宋体"_gbk));
  store_.reset();
  store_ = OpenStore();
  ASSERT_NE(store_, nullptr);
  EXPECT_EQ(FindSetting(*store_, "font"), "宋体"_gbk);
  EXPECT_TRUE(DamagedFiles(folder_).empty());
}

TEST_F(LibraryTest, AFileFromANewerProgramIsRefusedAndLeftAsItIs) {
  ASSERT_TRUE(SaveSetting(*store_, "kept", "yes"));
  store_->WithDb([](SqliteDb& db) { return db.Execute("PRAGMA user_version=7"); });
  store_.reset();
  const std::string before = ReadFile(DatabasePath());

  LibraryStore::OpenResult opened = LibraryStore::Open(folder_);
  EXPECT_EQ(opened.store, nullptr);
  EXPECT_NE(opened.error.find("7"), std::string::npos) << opened.error;
  EXPECT_EQ(opened.warning, "");
  EXPECT_TRUE(DamagedFiles(folder_).empty());
  EXPECT_EQ(UserVersion(DatabasePath()), 7);
  EXPECT_EQ(ReadFile(DatabasePath()), before);
}

// A damaged file is moved aside with its log files and a new library made;
// the open says so.
class DamagedLibraryTest : public LibraryTest {
 protected:
  void ExpectMovedAsideAndRenewed(const std::string& damagedBytes) {
    LibraryStore::OpenResult opened = LibraryStore::Open(folder_);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    EXPECT_NE(opened.warning, "");
    const std::vector<std::string> aside = DamagedFiles(folder_);
    ASSERT_FALSE(aside.empty());
    EXPECT_NE(opened.warning.find(aside[0]), std::string::npos);
    EXPECT_EQ(ReadFile(folder_ + "/" + aside[0]), damagedBytes);
    // The new library works and starts empty.
    EXPECT_EQ(FindSetting(*opened.store, "font"), std::nullopt);
    EXPECT_TRUE(SaveSetting(*opened.store, "font", "x"));
    EXPECT_EQ(FindSetting(*opened.store, "font"), "x");
    EXPECT_EQ(UserVersion(DatabasePath()), kLibrarySchemaVersion);
  }
};

TEST_F(DamagedLibraryTest, GarbageBytesAreMovedAside) {
  store_.reset();
  fs::remove(DatabasePath());
  fs::remove(DatabasePath() + "-wal");
  fs::remove(DatabasePath() + "-shm");
  std::string garbage;
  for (int i = 0; i < 8192; ++i) garbage.push_back(static_cast<char>((i * 7919) % 251));
  WriteFile(DatabasePath(), garbage);
  ExpectMovedAsideAndRenewed(garbage);
}

TEST_F(DamagedLibraryTest, AShortFileIsMovedAside) {
  store_.reset();
  fs::remove(DatabasePath() + "-wal");
  fs::remove(DatabasePath() + "-shm");
  WriteFile(DatabasePath(), "SQLite format 3");
  ExpectMovedAsideAndRenewed("SQLite format 3");
}

TEST_F(DamagedLibraryTest, ATruncatedDatabaseIsMovedAsideWithItsLogs) {
  // A library with enough rows for several pages, checkpointed into the file.
  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(SaveSetting(*store_, "key" + std::to_string(i), std::string(300, 'v')));
  store_->WithDb([](SqliteDb& db) { return db.Execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
  store_.reset();
  const std::string whole = ReadFile(DatabasePath());
  ASSERT_GT(whole.size(), 16384u);
  const std::string truncated = whole.substr(0, whole.size() / 2);
  WriteFile(DatabasePath(), truncated);
  WriteFile(DatabasePath() + "-wal", "stale log");
  ExpectMovedAsideAndRenewed(truncated);
  const std::vector<std::string> aside = DamagedFiles(folder_);
  EXPECT_NE(std::find(aside.begin(), aside.end(), aside[0] + "-wal"), aside.end());
}

TEST_F(LibraryTest, TwoStoresOnOneFileWriteAtOnce) {
  std::shared_ptr<LibraryStore> other = OpenStore();
  ASSERT_NE(other, nullptr);
  constexpr int kThreads = 4;
  constexpr int kWrites = 50;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    LibraryStore& store = t % 2 == 0 ? *store_ : *other;
    threads.emplace_back([&store, &failures, t] {
      for (int i = 0; i < kWrites; ++i) {
        const BookKey key{"http://site", std::to_string(t * 1000 + i)};
        BookRecord book;
        book.key = key;
        book.title = "书" + std::to_string(i);
        ReadingProgress progress;
        progress.chapterIndex = i;
        progress.fraction = 0.5;
        GbkText error;
        if (!NoteBookRead(store, book, &error) || !SaveProgress(store, key, progress, &error))
          ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(ShelfBooks(*store_).size(), static_cast<std::size_t>(kThreads * kWrites));
  EXPECT_EQ(ShelfBooks(*other).size(), static_cast<std::size_t>(kThreads * kWrites));
  const auto progress = LoadProgress(*other, {"http://site", "3049"});
  ASSERT_TRUE(progress.has_value());
  EXPECT_EQ(progress->chapterIndex, 49);
  const auto integrity = store_->WithDb([](SqliteDb& db) {
    Statement statement(db, "PRAGMA integrity_check");
    return statement.Step() ? statement.Bytes(0) : std::string();
  });
  EXPECT_EQ(integrity, "ok");
}
