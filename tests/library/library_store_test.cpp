// Opening the library: where it lives, its schema version, damaged files,
// two stores writing one file at once.

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "library/kept_chapters.h"
#include "library/library_settings.h"
#include "library/reading_progress.h"
#include "library_test_env.h"
#include "shelf/shelf_books.h"
#include "stats/reading_events.h"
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
  store_->WithDb([](SqliteDb& db) { return db.Execute("PRAGMA user_version=99"); });
  store_.reset();
  const std::string before = ReadFile(DatabasePath());

  LibraryStore::OpenResult opened = LibraryStore::Open(folder_);
  EXPECT_EQ(opened.store, nullptr);
  EXPECT_NE(opened.error.find("99"), std::string::npos) << opened.error;
  EXPECT_EQ(opened.warning, "");
  EXPECT_TRUE(DamagedFiles(folder_).empty());
  EXPECT_EQ(UserVersion(DatabasePath()), 99);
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

// Overwrites `bytes.size()` bytes of the file at `path` from `offset`.
void Overwrite(const std::string& path, std::size_t offset, const std::string& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t HeaderNumber(const std::string& header, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(header[at + i]);
  return value;
}

std::string BigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A checkpoint writes the file's first page (with the new page count) before
// the others: a file caught in the middle of one, by a program that starts
// beside it or after a kill, is shorter than its header says while its log
// still holds every page. SQLite reads such a file whole.
class CheckpointLibraryTest : public LibraryTest, public testing::WithParamInterface<bool> {};

TEST_P(CheckpointLibraryTest, AFileInTheMiddleOfACheckpointIsReadWholeAndNeverMovedAside) {
  const bool anotherConnectionOpen = GetParam();
  // The schema in the file, the settings only in the log.
  store_->WithDb([](SqliteDb& db) { return db.Execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(SaveSetting(*store_, "key" + std::to_string(i), std::string(300, 'v')));
  const std::string file = ReadFile(DatabasePath());
  const std::string log = ReadFile(DatabasePath() + "-wal");
  ASSERT_GE(file.size(), 100u);
  ASSERT_FALSE(log.empty());
  // The header as the checkpoint writes it first: a page count far past the
  // file's end, valid for the current change.
  const std::uint32_t pageSize =
      (static_cast<unsigned char>(file[16]) << 8) | static_cast<unsigned char>(file[17]);
  const std::uint32_t pages = static_cast<std::uint32_t>(file.size() / pageSize) + 40;
  std::string header = file.substr(0, 100);
  header.replace(28, 4, BigEndian(pages));
  header.replace(92, 4, header.substr(24, 4));
  if (anotherConnectionOpen) {
    Overwrite(DatabasePath(), 0, header);
  } else {
    // The writer was killed: its files as they were, without the -shm.
    store_.reset();
    WriteFile(DatabasePath(), header + file.substr(100));
    WriteFile(DatabasePath() + "-wal", log);
    fs::remove(DatabasePath() + "-shm");
  }
  ASSERT_LT(fs::file_size(DatabasePath()), std::uint64_t{pages} * pageSize);
  ASSERT_EQ(HeaderNumber(ReadFile(DatabasePath()), 28), pages);

  LibraryStore::OpenResult opened = LibraryStore::Open(folder_);
  ASSERT_NE(opened.store, nullptr) << opened.error;
  EXPECT_EQ(opened.warning, "");
  EXPECT_TRUE(DamagedFiles(folder_).empty());
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(FindSetting(*opened.store, "key" + std::to_string(i)), std::string(300, 'v')) << i;
  if (anotherConnectionOpen) {
    // Both still work on one file.
    ASSERT_TRUE(SaveSetting(*store_, "later", "1"));
    EXPECT_EQ(FindSetting(*opened.store, "later"), "1");
  }
}

INSTANTIATE_TEST_SUITE_P(KilledOrLive, CheckpointLibraryTest, testing::Bool());

// A library with a shelf, progress, kept chapters, reading and settings, written
// through to the file; returns the file's page size.
std::uint32_t FillAndCheckpoint(LibraryStore& store) {
  for (int book = 0; book < 5; ++book) {
    const BookKey key{"http://site", std::to_string(100 + book)};
    BookRecord record;
    record.key = key;
    record.title = "书" + std::to_string(book);
    EXPECT_TRUE(AddToShelf(store, record));
    ReadingProgress progress;
    progress.chapterId = "7";
    progress.chapterIndex = book;
    progress.fraction = 0.5;
    EXPECT_TRUE(SaveProgress(store, key, progress));
    EXPECT_TRUE(SaveReadingStretch(
        store, {key, "7", "章", ReadingKind::kReading, 1'700'000'000, 1'700'000'600, 900}));
    for (int chapter = 0; chapter < 20; ++chapter)
      EXPECT_TRUE(KeepChapter(store, key, std::to_string(chapter), "章",
                              std::string(1500, static_cast<char>('a' + chapter))));
  }
  EXPECT_TRUE(SaveSetting(store, "font", "x"));
  store.WithDb([](SqliteDb& db) { return db.Execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
  return static_cast<std::uint32_t>(
      *store.WithDb([](SqliteDb& db) { return db.QueryInteger("PRAGMA page_size"); }));
}

std::int64_t RootPage(LibraryStore& store, const std::string& name) {
  return *store.WithDb([&](SqliteDb& db) {
    return db.QueryInteger("SELECT rootpage FROM sqlite_master WHERE name = '" + name + "'");
  });
}

struct DamagedPageCase {
  const char* name;
  const char* object;  // whose root page is overwritten
  int chaptersBack;
  bool settingBack;
};

class DamagedPageTest : public LibraryTest, public testing::WithParamInterface<DamagedPageCase> {};

TEST_P(DamagedPageTest, IsFoundAtOpenMovedAsideAndWhatCanBeReadComesBack) {
  const DamagedPageCase& damage = GetParam();
  const std::uint32_t pageSize = FillAndCheckpoint(*store_);
  const std::int64_t page = RootPage(*store_, damage.object);
  ASSERT_GT(page, 1);
  store_.reset();
  Overwrite(DatabasePath(), static_cast<std::size_t>(page - 1) * pageSize,
            std::string(pageSize, '\x55'));

  LibraryStore::OpenResult opened = LibraryStore::Open(folder_);
  ASSERT_NE(opened.store, nullptr) << opened.error;
  ASSERT_FALSE(DamagedFiles(folder_).empty());
  EXPECT_NE(opened.warning.find(DamagedFiles(folder_)[0]), std::string::npos);
  EXPECT_EQ(opened.salvaged.books, 5);
  EXPECT_EQ(opened.salvaged.progress, 5);
  EXPECT_EQ(opened.salvaged.chapters, damage.chaptersBack);
  EXPECT_NE(opened.warning.find(std::to_string(damage.chaptersBack) + " 个已存章节"_gbk),
            std::string::npos)
      << opened.warning;
  LibraryStore& store = *opened.store;
  EXPECT_EQ(ShelfBooks(store).size(), 5u);
  EXPECT_EQ(LoadProgress(store, {"http://site", "104"})->chapterIndex, 4);
  EXPECT_EQ(KeptChapterCount(store, {"http://site", "103"}) * 5, damage.chaptersBack);
  EXPECT_EQ(FindSetting(store, "font").has_value(), damage.settingBack);
  EXPECT_EQ(LoadReadingStretches(store).size(), 5u);
  EXPECT_EQ(store.CheckIntegrity(), true);
}

INSTANTIATE_TEST_SUITE_P(Pages, DamagedPageTest,
                         testing::Values(DamagedPageCase{"KeptChapterIndex",
                                                         "sqlite_autoindex_kept_chapters_1", 100,
                                                         true},
                                         DamagedPageCase{"SettingsTable", "settings", 100, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A page damaged while the library is open is met by the first statement
// that reads it; the store says so, and the check a job runs finds it.
TEST_F(LibraryTest, DamageMetByAStatementIsNoted) {
  const std::uint32_t pageSize = FillAndCheckpoint(*store_);
  const std::int64_t page = RootPage(*store_, "sqlite_autoindex_kept_chapters_1");
  EXPECT_FALSE(store_->DamageSeen());
  EXPECT_EQ(store_->CheckIntegrity(), true);
  Overwrite(DatabasePath(), static_cast<std::size_t>(page - 1) * pageSize,
            std::string(pageSize, '\x55'));
  // The store's cache lets go of the pages it holds.
  store_->WithDb([](SqliteDb& db) { return db.Execute("PRAGMA shrink_memory"); });
  GbkText error;
  EXPECT_FALSE(FindKeptChapter(*store_, {"http://site", "101"}, "3", &error).has_value());
  EXPECT_NE(error, "");
  EXPECT_TRUE(store_->DamageSeen());
  EXPECT_EQ(store_->CheckIntegrity(), false);
}

// A damaged file that another connection has open stays where it is.
TEST_F(LibraryTest, ADamagedFileInUseIsNotMovedAside) {
  const std::uint32_t pageSize = FillAndCheckpoint(*store_);
  Overwrite(DatabasePath(), static_cast<std::size_t>(RootPage(*store_, "settings") - 1) * pageSize,
            std::string(pageSize, '\x55'));
  LibraryStore::OpenResult opened = LibraryStore::Open(folder_);
  EXPECT_EQ(opened.store, nullptr);
  EXPECT_NE(opened.error, "");
  EXPECT_TRUE(DamagedFiles(folder_).empty());
  EXPECT_TRUE(fs::exists(DatabasePath()));
}

// Another program's lock: a write lock does not keep an open out (the schema
// is current, so opening only reads); an exclusive lock held past the busy
// time-out is waited out, and the open says that it waits.
class LockedLibraryTest : public LibraryTest, public testing::WithParamInterface<bool> {};

TEST_P(LockedLibraryTest, AnotherProgramsLockIsWaitedOut) {
  const bool exclusive = GetParam();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &other), SQLITE_OK);
  if (exclusive) {
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  store_.reset();
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO settings VALUES (x'61', x'62')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::promise<void> waiting;
  std::atomic<bool> told{false};
  std::thread holder([&] {
    if (exclusive) {
      waiting.get_future().wait();
      // Longer than any one statement waits for a lock.
      std::this_thread::sleep_for(std::chrono::milliseconds(kLibraryBusyTimeoutMs + 500));
      sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(other);
    }
  });
  LibraryStore::OpenOptions options;
  options.onWaiting = [&] {
    told = true;
    waiting.set_value();
  };
  LibraryStore::OpenResult opened = LibraryStore::Open(folder_, options);
  holder.join();
  EXPECT_EQ(told.load(), exclusive);
  ASSERT_NE(opened.store, nullptr) << opened.error;
  if (exclusive) {
    EXPECT_EQ(FindSetting(*opened.store, "a"), "b");
  } else {
    EXPECT_EQ(FindSetting(*opened.store, "a"), std::nullopt);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(FindSetting(*opened.store, "a"), "b");
  }
}

INSTANTIATE_TEST_SUITE_P(WriteOrExclusive, LockedLibraryTest, testing::Bool());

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

// A look-up started while the program's library is being opened (a key
// pressed at start) waits for that open instead of finding no library.
TEST_F(LibraryTest, ALookUpDuringTheProgramsOpenWaitsForIt) {
  NoteProgramLibraryOpening();
  std::promise<std::shared_ptr<LibraryStore>> found;
  std::future<std::shared_ptr<LibraryStore>> answer = found.get_future();
  std::thread lookUp([&] { found.set_value(ProgramLibraryOnceOpen()); });
  // Not answered while the open is on its way.
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  const LibraryStore::OpenResult opened = OpenProgramLibrary();
  lookUp.join();
  ASSERT_NE(opened.store, nullptr) << opened.error;
  EXPECT_EQ(answer.get(), opened.store);
  CloseProgramLibrary();
  // With no open under way it answers at once, also with no library.
  EXPECT_EQ(ProgramLibraryOnceOpen(), nullptr);
}
