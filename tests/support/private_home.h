/*
 * SetUp first records every listed variable, or its absence, and unsets it, and only then creates
 * the temporary root and points HOME, three XDG folders and TMPDIR into it. TearDown puts each
 * recorded value back or unsets it, then removes the root. Listed variables that SetUp does not
 * set stay unset during the test unless the test sets them with Set. RecordingSeam keeps each
 * message under a mutex and hands out copies.
 */
#pragma once

// Test support shared by the core tests: a private home for each test (HOME,
// the XDG folders, TMPDIR and the Windows-named variables point into a fresh
// temporary folder or are unset, and are put back afterwards, so the real
// home is never touched), a desktop seam that records message boxes instead
// of showing them, and whole-file helpers.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/desktop_seam.h"

class PrivateHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Absent variables are stored as nullopt, so TearDown can tell a value to restore from a
    // variable to unset.
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_[name] = value == nullptr ? std::nullopt : std::optional<std::string>(value);
      ::unsetenv(name);
    }
    // This runs after the unsetting, so an inherited TMPDIR no longer decides where the folder
    // goes; mkdtemp replaces the six X characters in place, leaving the created path in pattern.
    std::string pattern = (std::filesystem::temp_directory_path() / "tavelin-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    home_ = root_ + "/home";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(root_ + "/tmp");
    Set("HOME", home_);
    Set("XDG_CONFIG_HOME", root_ + "/config");
    Set("XDG_DATA_HOME", root_ + "/data");
    Set("XDG_CACHE_HOME", root_ + "/cache");
    Set("TMPDIR", root_ + "/tmp");
  }

  void TearDown() override {
    // This also undoes any Set or Unset a test made, but only for listed variables.
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    // The error_code overload reports failures instead of throwing, so a leftover file cannot fail
    // teardown.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  static void Set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
  static void Unset(const char* name) { ::unsetenv(name); }

  // Writes a file, creating its folder.
  static void WriteFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
  }

  // A file that cannot be opened reads as empty.
  static std::string ReadFile(const std::string& path) {
    std::string content;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
      char buffer[4096];
      std::size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
      std::fclose(file);
    }
    return content;
  }

  std::string root_;  // the test's temporary folder
  std::string home_;  // root_ + "/home", the test's HOME

 private:
  // Variable names are case-sensitive on POSIX, so some are listed in both spellings.
  static constexpr const char* kVariables[] = {"HOME",
                                               "XDG_CONFIG_HOME",
                                               "XDG_DATA_HOME",
                                               "XDG_CACHE_HOME",
                                               "XDG_DATA_DIRS",
                                               "XDG_DOCUMENTS_DIR",
                                               "XDG_RUNTIME_DIR",
                                               "TMPDIR",
                                               "TEMP",
                                               "TMP",
                                               "temp",
                                               "APPDATA",
                                               "LOCALAPPDATA",
                                               "USERPROFILE",
                                               "ALLUSERSPROFILE",
                                               "SystemDrive",
                                               "SYSTEMDRIVE",
                                               "SystemRoot",
                                               "SYSTEMROOT",
                                               "ProgramFiles",
                                               "PROGRAMFILES",
                                               "CommonProgramFiles",
                                               "COMMONPROGRAMFILES"};
  std::map<std::string, std::optional<std::string>> saved_;
};

// Records message boxes instead of showing them; opens nothing, ends nothing.
class RecordingSeam final : public DesktopSeam {
 public:
  struct Message {
    GbkText text, title;
    MessageIcon icon;
  };
  // The lock lets messages be shown from several threads while Messages copies the list out.
  void ShowMessage(const GbkText& text, const GbkText& title, MessageIcon icon) override {
    std::lock_guard lock(mutex_);
    messages_.push_back({text, title, icon});
  }
  void OpenUrl(const GbkText&) override {}
  void EndProgram(int) override {}
  std::vector<Message> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::vector<Message> messages_;
};
