// Kills a program that saves bookmarks and the remembered login (save_loop/)
// at random moments and checks what each kill leaves: every bookmark file and
// user.ini whole, with all its keys from one and the same save, and no draft
// once the start-up sweep has run.
//
// 200 kills by default; TAVELIN_KILL_ROUNDS=N runs N.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "account_test_env.h"
#include "base/gbk_literal.h"
#include "store/draft_sweep.h"
#include "store/ini_file.h"
#include "store/known_folders.h"
#include "store/local_files.h"

namespace {

namespace fs = std::filesystem;

// The number a value carries after `prefix`, or nullopt when the value is not
// `prefix` + number + `suffix`.
std::optional<long> SaveNumber(const std::string& value, const std::string& prefix,
                               const std::string& suffix = "") {
  if (value.size() <= prefix.size() + suffix.size() || !value.starts_with(prefix) ||
      !value.ends_with(suffix)) {
    return std::nullopt;
  }
  const std::string digits =
      value.substr(prefix.size(), value.size() - prefix.size() - suffix.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stol(digits);
}

// What a kill left in one file.
enum class Left { kWhole, kMixed, kPartial, kMissing };

// The save numbers of a file's values: whole when every value is there and
// all carry one number (given back in `save`).
Left Judge(const std::vector<std::optional<long>>& numbers, long* save) {
  bool partial = false;
  std::set<long> seen;
  for (const auto& number : numbers) {
    if (number) {
      seen.insert(*number);
    } else {
      partial = true;
    }
  }
  if (partial) return Left::kPartial;
  if (seen.size() != 1) return Left::kMixed;
  *save = *seen.begin();
  return Left::kWhole;
}

Left JudgeBookmark(const std::string& file, long* save) {
  if (!fs::exists(file)) return Left::kMissing;
  return Judge({SaveNumber(ReadIniValue(file, "0", "书名"_gbk), "斗破苍穹 "_gbk),
                SaveNumber(ReadIniValue(file, "0", "章节名"_gbk), "第"_gbk, "章"_gbk),
                SaveNumber(ReadIniValue(file, "0", "ID"), ""),
                SaveNumber(ReadIniValue(file, "0", "章节数"_gbk), "")},
               save);
}

Left JudgeUserIni(const std::string& file, long* save) {
  if (!fs::exists(file)) return Left::kMissing;
  return Judge({SaveNumber(ReadIniValue(file, "user", "username"), "reader-"),
                SaveNumber(ReadIniValue(file, "user", "password"), "secret ")},
               save);
}

int KillRounds() {
  const char* text = std::getenv("TAVELIN_KILL_ROUNDS");
  const int rounds = text == nullptr ? 0 : std::atoi(text);
  return rounds > 0 ? rounds : 200;
}

class KillDuringSaveTest : public AccountTest {
 protected:
  // Starts the save loop with saves numbered from `first`, its standard
  // output going to a pipe; the pid, and the pipe's reading end in `output`.
  static pid_t StartSaveLoop(long first, int* output) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    const std::string number = std::to_string(first);
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(ends[1], STDOUT_FILENO);
      ::execl(TAVELIN_SAVE_LOOP, TAVELIN_SAVE_LOOP, number.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(ends[1]);
    *output = ends[0];
    return child;
  }

  // Waits for the loop's first complete round ("r"); false when it ended
  // before (a failed save) or gave no sign within a minute.
  static bool WaitUntilSaving(int output) {
    pollfd ready{output, POLLIN, 0};
    char sign = 0;
    return ::poll(&ready, 1, 60'000) == 1 && ::read(output, &sign, 1) == 1 && sign == 'r';
  }

  // The drafts in `folder`; every other entry must be one of `files`.
  static int CountDrafts(const std::string& folder, const std::set<std::string>& files,
                         mode_t draftMode) {
    int drafts = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (IsDraftName(name)) {
        ++drafts;
        if (draftMode != 0) {
          struct stat info {};
          EXPECT_EQ(::lstat(entry.path().c_str(), &info), 0);
          EXPECT_EQ(info.st_mode & 07777, draftMode) << "a draft of user.ini holds a password";
        }
      } else {
        EXPECT_TRUE(files.contains(name)) << "unexpected " << entry.path();
      }
    }
    return drafts;
  }
};

TEST_F(KillDuringSaveTest, EveryFileLeftIsWholeAndTheSweepLeavesNoDraft) {
  const std::string marks = BookmarkFolder(), settings = SettingsDir();
  const std::string kept = BookmarkFile("1"), fresh = BookmarkFile("2"), user = UserIni();
  // Files that exist before the first save, with sections the saves keep.
  WriteFile(kept, "[notes]\r\nnote=kept\r\n[0]\r\nID=0\r\n[after]\r\nk=v\r\n");
  WriteFile(user, "[other]\r\nkey=kept\r\n[user]\r\nusername=x\r\n");
  ASSERT_EQ(::chmod(user.c_str(), 0600), 0);

  const int rounds = KillRounds();
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  // Up to twice the time one round of saves takes here, so that kills fall
  // into every step of a write.
  std::uniform_int_distribution<int> delayMicroseconds(0, 4000);
  int mixed = 0, partial = 0, drafts = 0, draftsAfterSweep = 0, killedBeforeFresh = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
    const long first = (round + 1) * 1'000'000L;
    int output = -1;
    const pid_t child = StartSaveLoop(first, &output);
    ASSERT_GT(child, 0);
    const bool saving = WaitUntilSaving(output);
    if (saving) std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(output);
    ASSERT_TRUE(saving) << "the save loop ended by itself, status " << status;
    ASSERT_TRUE(WIFSIGNALED(status));

    // Every file left is whole, from a save of this round, with the other
    // sections kept; bookmark 2 may be missing (removed before its save).
    long keptSave = 0, freshSave = 0, userSave = 0;
    const Left keptLeft = JudgeBookmark(kept, &keptSave);
    const Left freshLeft = JudgeBookmark(fresh, &freshSave);
    const Left userLeft = JudgeUserIni(user, &userSave);
    for (const Left left : {keptLeft, freshLeft, userLeft}) {
      mixed += left == Left::kMixed;
      partial += left == Left::kPartial;
    }
    killedBeforeFresh += freshLeft == Left::kMissing;
    EXPECT_EQ(keptLeft, Left::kWhole) << ReadFile(kept);
    EXPECT_NE(freshLeft, Left::kMixed) << ReadFile(fresh);
    EXPECT_NE(freshLeft, Left::kPartial) << ReadFile(fresh);
    EXPECT_EQ(userLeft, Left::kWhole) << ReadFile(user);
    // The saves numbered as this round's: the kill came after the first.
    if (keptLeft == Left::kWhole) {
      EXPECT_GE(keptSave, first);
    }
    if (userLeft == Left::kWhole) {
      EXPECT_GE(userSave, first);
    }
    if (freshLeft == Left::kWhole) {
      EXPECT_GE(freshSave, first);
    }
    EXPECT_EQ(ReadIniValue(kept, "notes", "note"), "kept");
    EXPECT_EQ(ReadIniValue(kept, "after", "k"), "v");
    EXPECT_EQ(ReadIniValue(user, "other", "key"), "kept");
    struct stat info {};
    ASSERT_EQ(::stat(user.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // What the sweep at the next start finds: drafts of the killed write,
    // young now, old with the clock moved on.
    drafts += CountDrafts(marks, {"1.ini", "2.ini"}, 0) + CountDrafts(settings, {"user.ini"}, 0600);
    SweepOldDrafts(kDraftSweepMinAge, std::chrono::system_clock::now() + std::chrono::minutes(2));
    const int remaining =
        CountDrafts(marks, {"1.ini", "2.ini"}, 0) + CountDrafts(settings, {"user.ini"}, 0);
    EXPECT_EQ(remaining, 0);
    draftsAfterSweep += remaining;
    EXPECT_EQ(JudgeBookmark(kept, &keptSave), Left::kWhole);
    EXPECT_EQ(JudgeUserIni(user, &userSave), Left::kWhole);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(partial, 0);
  std::printf(
      "%d kills: %d mixed, %d partial files; %d drafts left by the kills, %d after the "
      "sweep; bookmark 2 missing after %d\n",
      rounds, mixed, partial, drafts, draftsAfterSweep, killedBeforeFresh);
}

}  // namespace
