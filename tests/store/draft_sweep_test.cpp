#include "store/draft_sweep.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "store/known_folders.h"
#include "store_test_env.h"

namespace {

namespace fs = std::filesystem;

class DraftSweepTest : public StoreTest {
 protected:
  // A draft-named file last changed an hour ago.
  void OldFile(const std::string& path) {
    WriteFile(path, "draft");
    const std::time_t hourAgo =
        std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) - 3600;
    const struct timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }
};

// The start-up sweep looks in the bookmark and settings folders and nowhere
// else: not in the documents folder itself, not in the chapter pages' folder.
TEST_F(DraftSweepTest, OnlyTheBookmarkAndSettingsFoldersAreSwept) {
  fs::create_directories(home_ + "/Documents");
  const std::string documents = home_ + "/Documents/";
  ASSERT_EQ(DocumentsFolder(), documents);
  const std::string swept[] = {BookmarkFolder() + "/.tv-Mark01", SettingsFolder() + "/.tv-User01"};
  const std::string kept[] = {documents + ".tv-Docs01", ChapterCacheDir() + "/.tv-Page01",
                              BookmarkFolder() + "/1234.ini", SettingsFolder() + "/user.ini",
                              BookmarkFolder() + "/sub/.tv-Deep01"};
  for (const std::string& path : swept) OldFile(path);
  for (const std::string& path : kept) OldFile(path);
  WriteFile(BookmarkFolder() + "/.tv-Young1", "draft");

  EXPECT_EQ(SweepOldDrafts(), 2);
  for (const std::string& path : swept) EXPECT_FALSE(fs::exists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(BookmarkFolder() + "/.tv-Young1")) << "a write may still be going on";

  EXPECT_EQ(
      SweepOldDrafts(kDraftSweepMinAge, std::chrono::system_clock::now() + std::chrono::minutes(2)),
      1);
  EXPECT_FALSE(fs::exists(BookmarkFolder() + "/.tv-Young1"));
}

// Without a documents folder the folders would be relative to the working
// folder: nothing there is touched.
TEST_F(DraftSweepTest, NothingIsSweptWithoutADocumentsFolder) {
  Unset("HOME");
  Unset("XDG_CONFIG_HOME");
  ASSERT_EQ(DocumentsFolder(), "");
  const fs::path cwd = fs::current_path();
  fs::current_path(root_);
  OldFile(root_ + "/tvmarks/.tv-Mark01");
  OldFile(root_ + "/bookwisp/.tv-User01");
  EXPECT_EQ(SweepOldDrafts(), 0);
  fs::current_path(cwd);
  EXPECT_TRUE(fs::exists(root_ + "/tvmarks/.tv-Mark01"));
  EXPECT_TRUE(fs::exists(root_ + "/bookwisp/.tv-User01"));
}

}  // namespace
