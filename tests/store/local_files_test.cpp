/*
 * Exercises the local file store through the LocalFilesTest fixture. Each test builds files,
 * folders and symbolic links under root_, then checks both the return values and what is left on
 * disk. The deletion tests check that links are removed or skipped while their targets stay
 * unchanged, and that every path naming the root is refused; the last of these runs in a chrooted
 * child process. The whole-file write tests arm faults through system_call_faults before a write
 * and check that a failure leaves the old content and no draft. Name-pattern rules are checked
 * with tables of cases.
 */
#include "store/local_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/gbk_literal.h"
#include "store_test_env.h"
#include "system_call_faults.h"

namespace fs = std::filesystem;

namespace {

class LocalFilesTest : public StoreTest {
 protected:
  // Takes the vector by value and returns it sorted, so lists compare equal whatever order the
  // file system gives.
  static std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }
  // directory_iterator never yields "." or "..", so only real entries are listed, sorted by name.
  static std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    return Sorted(names);
  }
  // lstat reports a link's own mode, not its target's; the 07777 mask keeps the permission,
  // setuid, setgid and sticky bits and drops the file type.
  static mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
};

TEST_F(LocalFilesTest, FileExistsForFilesFoldersAndLinks) {
  WriteFile(root_ + "/file", "x");
  fs::create_symlink(root_ + "/nowhere", root_ + "/dangling");
  EXPECT_TRUE(FileExists(root_ + "/file"));
  EXPECT_TRUE(FileExists(root_));
  // A dangling link counts as existing: the link is there even though its target is not.
  EXPECT_TRUE(FileExists(root_ + "/dangling"));
  EXPECT_FALSE(FileExists(root_ + "/nowhere"));
  EXPECT_FALSE(FileExists(""));
  // The string is two bytes, "/" and a zero; read as a C string it would be "/", which exists, so
  // false shows the embedded zero is refused rather than cut off.
  EXPECT_FALSE(FileExists(std::string("/\0", 2)));
}

TEST_F(LocalFilesTest, CreateFolderMakesOneLevel) {
  // With umask 022 a folder made with the default mode ends as 0755; the old mask is restored at
  // the end, and EXPECT rather than ASSERT keeps that restore reachable.
  const mode_t mask = ::umask(022);
  EXPECT_TRUE(CreateFolder(root_ + "/a"));
  EXPECT_EQ(ModeOf(root_ + "/a"), 0755u);
  EXPECT_TRUE(CreateFolder(root_ + "/a"));  // already there
  // Only one level is made: with the parent missing the call fails and creates nothing.
  EXPECT_FALSE(CreateFolder(root_ + "/missing/b"));
  EXPECT_FALSE(fs::exists(root_ + "/missing"));
  // 0700 has no bits that umask 022 clears, so the requested mode must show up unchanged.
  EXPECT_TRUE(CreateFolder(root_ + "/settings", 0700));
  EXPECT_EQ(ModeOf(root_ + "/settings"), 0700u);
  WriteFile(root_ + "/file", "x");
  EXPECT_FALSE(CreateFolder(root_ + "/file"));  // a file of that name is no folder
  EXPECT_FALSE(CreateFolder(""));
  ::umask(mask);
}

TEST_F(LocalFilesTest, CreateFolderPathMakesTheMissingParents) {
  const mode_t mask = ::umask(022);
  const std::string deep = root_ + "/fresh/.local/share/tavelin";
  // Every missing level is created; the mode check covers only the deepest one.
  EXPECT_TRUE(CreateFolderPath(deep, 0700));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(ModeOf(deep), 0700u);
  EXPECT_TRUE(CreateFolderPath(deep + "/", 0700)) << "a trailing slash and an existing folder";
  WriteFile(root_ + "/plain", "x");
  // A plain file in the middle of the path makes the call fail.
  EXPECT_FALSE(CreateFolderPath(root_ + "/plain/below"));
  EXPECT_FALSE(CreateFolderPath(""));
  ::umask(mask);
}

TEST_F(LocalFilesTest, DeleteFolderTreeRemovesEverythingButNeverFollowsLinks) {
  const std::string cache = root_ + "/data/tavelin";
  fs::create_directories(cache + "/sub/deeper");
  WriteFile(cache + "/1.html", "<html>");
  WriteFile(cache + "/sub/2.html", "<html>");
  WriteFile(cache + "/sub/deeper/3.html", "<html>");
  const std::string outside = root_ + "/outside";
  fs::create_directories(outside + "/folder");
  WriteFile(outside + "/keep.txt", "keep");
  WriteFile(outside + "/folder/keep.txt", "keep");
  // Links at three depths, to a file, to a folder and to a folder above the tree: deleting the
  // tree must remove the links themselves and leave everything under outside as it was.
  fs::create_symlink(outside + "/keep.txt", cache + "/link-to-file");
  fs::create_symlink(outside + "/folder", cache + "/sub/link-to-folder");
  fs::create_symlink(outside, cache + "/sub/deeper/link-to-outside");

  EXPECT_TRUE(DeleteFolderTree("  " + cache));  // leading blanks skipped
  EXPECT_FALSE(fs::exists(cache));
  // Only the named folder goes; its parent stays.
  EXPECT_TRUE(fs::exists(root_ + "/data"));
  EXPECT_EQ(ReadFile(outside + "/keep.txt"), "keep");
  EXPECT_EQ(ReadFile(outside + "/folder/keep.txt"), "keep");
  // A second call fails because the folder no longer exists.
  EXPECT_FALSE(DeleteFolderTree(cache));  // already gone
}

TEST_F(LocalFilesTest, DeleteReadingPagesTakesOnlyWhatTheReaderWrote) {
  const std::string pages = root_ + "/data/tavelin/pages";
  const std::string outside = root_ + "/outside.html";
  WriteFile(outside, "keep");
  // Each case refills an empty folder; a "link:" or "dir:" prefix makes a link or a folder of that
  // name instead of a file, and left lists the sorted names expected to remain.
  struct Case {
    const char* what;
    std::vector<std::string> files;  // written into the folder first
    bool folderGone;
    std::vector<std::string> left;
  } cases[] = {
      {"reading pages alone: all of them and the folder go", {"1.html", "1000001.html"}, true, {}},
      {"an empty folder goes", {}, true, {}},
      {"files the reader did not write stay, and so does the folder",
       {"2.html", "page.css", "notes.html", "12a.html", ".html"},
       false,
       {".html", "12a.html", "notes.html", "page.css"}},
      {"a link named like a page stays with what it points to", {"link:3.html"}, false, {"3.html"}},
      {"a folder named like a page stays", {"dir:4.html"}, false, {"4.html"}},
  };
  // Only names of digits followed by ".html" count as pages: 2.html goes, while 12a.html,
  // notes.html and .html stay.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(pages);
    for (const std::string& file : c.files) {
      // substr(5) and substr(4) strip the prefixes "link:" and "dir:", five and four characters
      // long.
      if (file.starts_with("link:")) {
        fs::create_symlink(outside, pages + "/" + file.substr(5));
      } else if (file.starts_with("dir:")) {
        fs::create_directories(pages + "/" + file.substr(4));
      } else {
        WriteFile(pages + "/" + file, "<html>");
      }
    }
    // In every case here the return value tells whether the folder is gone afterwards.
    EXPECT_EQ(DeleteReadingPages(pages), c.folderGone);
    EXPECT_EQ(fs::exists(pages), !c.folderGone);
    if (!c.folderGone) {
      EXPECT_EQ(Entries(pages), c.left);
    }
    EXPECT_EQ(ReadFile(outside), "keep");
    // Clears what a case left so the next one starts from nothing.
    fs::remove_all(pages);
  }
  // Nothing to delete is no failure; a file in the folder's place is kept.
  EXPECT_TRUE(DeleteReadingPages(pages));
  WriteFile(pages, "not a folder");
  // A plain file at the folder's path makes the call fail and is left with its content.
  EXPECT_FALSE(DeleteReadingPages(pages));
  EXPECT_EQ(ReadFile(pages), "not a folder");
}

TEST_F(LocalFilesTest, DeleteFolderTreeRefusesWhatIsNotAFolderOfItsOwn) {
  WriteFile(root_ + "/file", "x");
  fs::create_directories(root_ + "/real/inner");
  WriteFile(root_ + "/real/inner/keep", "k");
  fs::create_symlink(root_ + "/real", root_ + "/link");
  // Each path is refused: empty or blank, a file, a link with or without a trailing slash, paths
  // with "." or ".." parts even where they name a real folder, and forms of the root.
  for (const std::string& path :
       {std::string(), std::string("   "), std::string("\t"), root_ + "/file", root_ + "/link",
        root_ + "/link/", root_ + "/real/inner/..", root_ + "/real/.", std::string("/"),
        std::string("//"), std::string("  /"), std::string("/..")}) {
    EXPECT_FALSE(DeleteFolderTree(path)) << "'" << path << "'";
  }
  EXPECT_EQ(ReadFile(root_ + "/file"), "x");
  EXPECT_EQ(ReadFile(root_ + "/real/inner/keep"), "k");
  // The link itself survives, not only what it points to.
  EXPECT_TRUE(fs::is_symlink(root_ + "/link"));
}

// Paths that resolve to the root are checked inside a child process whose
// root is a scratch folder, so that a fault can only ever reach that folder.
TEST_F(LocalFilesTest, DeleteFolderTreeRefusesPathsThatResolveToTheRoot) {
  // The jail holds a sentinel file and a link to "/", which inside the child's new root points
  // back at the jail itself.
  const std::string jail = root_ + "/jail";
  fs::create_directories(jail + "/a/b");
  WriteFile(jail + "/sentinel", "s");
  fs::create_symlink("/", jail + "/a/to-root");
  // Only the child changes its root; the test process keeps its own.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // chroot needs privilege, and exit code 100 reports that it failed so the parent skips;
    // chdir("/") moves the working folder into the new root so that the relative "a/b/../.."
    // resolves there.
    if (::chroot(jail.c_str()) != 0 || ::chdir("/") != 0) ::_exit(100);
    int refused = 0;
    for (const char* path : {"/", "//", "/a/..", "/a/b/../..", "a/b/../..", "/a/to-root",
                             "/a/to-root/", "/./", "/a/to-root/a/.."}) {
      if (!DeleteFolderTree(path)) ++refused;
    }
    ::_exit(::access("/sentinel", F_OK) == 0 ? refused : 101);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "no permission to change the root";
  // Nine paths are tried, so 9 means every one was refused.
  EXPECT_EQ(WEXITSTATUS(status), 9) << "101 means the scratch root lost its files";
  EXPECT_EQ(ReadFile(jail + "/sentinel"), "s");
}

TEST_F(LocalFilesTest, WriteWholeFileReplacesAndKeepsTheMode) {
  const std::string file = root_ + "/page.html";
  // The whole literal, its zero byte included (a count of our own could run
  // past the literal's end).
  using namespace std::string_literals;
  // The s suffix builds the string from the whole literal.
  const std::string bytes = "GBK \xD6\xD0 and a zero \0 byte"s;
  // "GBK " is 4 bytes, the two escaped bytes make 6, and " and a zero " adds 12, which puts the
  // zero at index 18.
  ASSERT_EQ(bytes.find('\0'), 18u);
  ASSERT_TRUE(WriteWholeFile(file, bytes));
  EXPECT_EQ(ReadFile(file), bytes);
  // The mode set here must survive the next replacement.
  ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
  ASSERT_TRUE(WriteWholeFile(file, "short"));
  EXPECT_EQ(ReadFile(file), "short");
  EXPECT_EQ(ModeOf(file), 0604u);
  // Empty content still replaces the file.
  ASSERT_TRUE(WriteWholeFile(file, ""));
  EXPECT_EQ(ReadFile(file), "");

  // A new file written with kOwnerOnly gets 0600.
  ASSERT_TRUE(WriteWholeFile(root_ + "/secret", "pw", NewFileAccess::kOwnerOnly));
  EXPECT_EQ(ModeOf(root_ + "/secret"), 0600u);

  // A link is written through: the file it points to changes, the link stays.
  ASSERT_TRUE(WriteWholeFile(root_ + "/target", "old"));
  fs::create_symlink(root_ + "/target", root_ + "/link");
  // Writing through the link replaces the target's content and keeps the link.
  ASSERT_TRUE(WriteWholeFile(root_ + "/link", "new"));
  EXPECT_TRUE(fs::is_symlink(root_ + "/link"));
  EXPECT_EQ(ReadFile(root_ + "/target"), "new");

  // Only the written names remain beside the home and tmp folders every test starts with, so no
  // draft was left.
  EXPECT_EQ(Entries(root_),
            (std::vector<std::string>{"home", "link", "page.html", "secret", "target", "tmp"}));
}

TEST_F(LocalFilesTest, WriteWholeFileFailures) {
  // A missing parent is not created.
  EXPECT_FALSE(WriteWholeFile(root_ + "/missing/file", "x"));
  EXPECT_FALSE(fs::exists(root_ + "/missing"));
  // home is a folder; the write fails and leaves it a folder.
  EXPECT_FALSE(WriteWholeFile(root_ + "/home", "x"));  // a folder
  EXPECT_TRUE(fs::is_directory(root_ + "/home"));
  EXPECT_FALSE(WriteWholeFile("", "x"));
  // None of the failures left anything new in root_.
  EXPECT_EQ(Entries(root_), (std::vector<std::string>{"home", "tmp"}));
}

// A write that fails part-way (here: past the file size limit, which also
// stops root) leaves the old file whole and no temporary file behind.
TEST_F(LocalFilesTest, WriteThatFailsPartWayLeavesTheOldFile) {
  const std::string file = root_ + "/1234.ini";
  ASSERT_TRUE(WriteWholeFile(file, "[0]\r\nID=1234\r\n"));

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // A 64 KiB limit against a write of 1 << 20 = 1048576 bytes, so the write fails part-way.
  small.rlim_cur = 64 * 1024;
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process;
  // limit and handler are put back right after the write.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = WriteWholeFile(file, std::string(1 << 20, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(file), "[0]\r\nID=1234\r\n");
  // The draft that hit the limit has been removed.
  EXPECT_EQ(Entries(root_), (std::vector<std::string>{"1234.ini", "home", "tmp"}));
}

// A draft written in pieces shows nothing at the target until it is
// committed; one that is discarded or dropped leaves the old file and no draft.
TEST_F(LocalFilesTest, WholeFileDraftReplacesOnlyOnCommit) {
  const std::string folder = root_ + "/books";
  fs::create_directories(folder);
  const std::string file = folder + "/book.txt";
  ASSERT_TRUE(WriteWholeFile(file, "old"));
  {
    // The draft lives in the target's folder, under a name IsDraftName accepts.
    WholeFileDraft draft(file);
    ASSERT_TRUE(draft.IsOpen());
    EXPECT_TRUE(IsDraftName(fs::path(draft.DraftPath()).filename().string()));
    EXPECT_EQ(fs::path(draft.DraftPath()).parent_path(), fs::path(folder));
    EXPECT_TRUE(draft.Write("first "));
    EXPECT_TRUE(draft.Write("second"));
    EXPECT_EQ(ReadFile(file), "old");
    // Two entries while drafting: the old file and the draft.
    EXPECT_EQ(Entries(folder).size(), 2u);
    EXPECT_TRUE(draft.Commit());
    // After Commit the draft is closed, and later writes fail.
    EXPECT_FALSE(draft.IsOpen());
    EXPECT_FALSE(draft.Write("late"));
  }
  EXPECT_EQ(ReadFile(file), "first second");
  {
    // Dropped without Commit or Discard, the draft is cleaned up when destroyed: the target keeps
    // its content and no draft remains.
    WholeFileDraft dropped(file);
    ASSERT_TRUE(dropped.Write("half"));
  }
  WholeFileDraft discarded(folder + "/new.txt");
  ASSERT_TRUE(discarded.Write("half"));
  // Discard may be repeated, and Commit afterwards fails.
  discarded.Discard();
  discarded.Discard();
  EXPECT_FALSE(discarded.Commit());
  EXPECT_EQ(ReadFile(file), "first second");
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"book.txt"});

  // No draft opens for a missing folder, for a folder as target or for an empty path.
  EXPECT_FALSE(WholeFileDraft(root_ + "/missing/file").IsOpen());
  EXPECT_FALSE(WholeFileDraft(folder).IsOpen());
  EXPECT_FALSE(WholeFileDraft("").IsOpen());
}

TEST_F(LocalFilesTest, WriteIntoAReadOnlyFolderFails) {
  // Permission bits do not stop root, so the locked folder would not make the write fail.
  if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root";
  const std::string folder = root_ + "/locked";
  fs::create_directories(folder);
  ASSERT_TRUE(WriteWholeFile(folder + "/f", "old"));
  // 0500 allows reading and entering the folder but not creating entries, so no draft can be made
  // beside f.
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  EXPECT_FALSE(WriteWholeFile(folder + "/f", "new"));
  ::chmod(folder.c_str(), 0700);
  EXPECT_EQ(ReadFile(folder + "/f"), "old");
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"f"});
}

// Every way a write can fail after its draft exists leaves the old file (or
// no file) and no draft.
TEST_F(LocalFilesTest, FailedWritesLeaveTheOldFileAndNoDraft) {
  // fault is a lambda without captures, which converts to the plain function pointer; each one
  // arms a single failure.
  struct Case {
    const char* name;
    void (*fault)();
  } cases[] = {
      {"the replacement fails", [] { system_call_faults::FailNextRename(EXDEV); }},
      {"the flush fails", [] { system_call_faults::FailNextFileFlush(EIO); }},
  };
  const std::string folder = root_ + "/marks";
  fs::create_directories(folder);
  const std::string existing = folder + "/1.ini";
  ASSERT_TRUE(WriteWholeFile(existing, "old"));
  for (const Case& c : cases) {
    for (const NewFileAccess access : {NewFileAccess::kShared, NewFileAccess::kOwnerOnlyAlways}) {
      // Armed again before each write, because a fault is used up by the call it hits.
      c.fault();
      EXPECT_FALSE(WriteWholeFile(existing, "new", access)) << c.name;
      c.fault();
      // A new target must not appear after a failed write either.
      EXPECT_FALSE(WriteWholeFile(folder + "/2.ini", "new", access)) << c.name;
      // Clears any fault a write did not reach, so it cannot hit a later call.
      system_call_faults::Reset();
      EXPECT_EQ(ReadFile(existing), "old") << c.name;
      EXPECT_EQ(Entries(folder), std::vector<std::string>{"1.ini"}) << c.name;
    }
  }
}

TEST_F(LocalFilesTest, TheFolderIsFlushedAfterTheReplacement) {
  const std::string other = root_ + "/other";
  WriteFile(other + "/target", "old");
  fs::create_symlink(other + "/target", root_ + "/link");
  // Device and inode identify each folder, the key under which folder flushes are counted.
  struct stat rootInfo {
  }, otherInfo{};
  ASSERT_EQ(::stat(root_.c_str(), &rootInfo), 0);
  ASSERT_EQ(::stat(other.c_str(), &otherInfo), 0);
  auto flushes = [](const struct stat& info) {
    return system_call_faults::FolderFlushes(info.st_dev, info.st_ino);
  };
  const int rootBefore = flushes(rootInfo), otherBefore = flushes(otherInfo);
  ASSERT_TRUE(WriteWholeFile(root_ + "/file", "x"));
  // One folder flush per replacement.
  EXPECT_EQ(flushes(rootInfo), rootBefore + 1);
  // Through a link, the folder of the file that changes.
  ASSERT_TRUE(WriteWholeFile(root_ + "/link", "y"));
  EXPECT_EQ(ReadFile(other + "/target"), "y");
  // Through the link, the folder holding the target is flushed, and root_ is not flushed again.
  EXPECT_EQ(flushes(otherInfo), otherBefore + 1);
  EXPECT_EQ(flushes(rootInfo), rootBefore + 1);
}

// A name the folder takes is never refused for its draft's sake.
TEST_F(LocalFilesTest, EveryNameThatFitsIsWrittenWithoutLeftovers) {
  const std::string folder = root_ + "/marks";
  fs::create_directories(folder);
  // Names longer than 4 end in ".ini", for example 250 gives 246 'b' plus ".ini"; 255 is the
  // longest name common Linux file systems take.
  for (const std::size_t length :
       {std::size_t{1}, std::size_t{250}, std::size_t{254}, std::size_t{255}}) {
    const std::string name =
        std::string(length > 4 ? length - 4 : length, 'b') + (length > 4 ? ".ini" : "");
    ASSERT_EQ(name.size(), length);
    // A draft name is fixed in form, ".tv-" and six characters as IsDraftName requires, so it fits
    // even when the target's name is 255 long.
    EXPECT_TRUE(WriteWholeFile(folder + "/" + name, "v1")) << length;
    EXPECT_TRUE(WriteWholeFile(folder + "/" + name, "v2")) << length << ", replaced";
    EXPECT_EQ(ReadFile(folder + "/" + name), "v2") << length;
    // The replaced file is the only entry, so no draft was left.
    EXPECT_EQ(Entries(folder), std::vector<std::string>{name}) << length;
    fs::remove(folder + "/" + name);
  }
  // A 256-character name is too long; the write fails and leaves nothing.
  EXPECT_FALSE(WriteWholeFile(folder + "/" + std::string(256, 'c'), "x"));
  EXPECT_TRUE(Entries(folder).empty());
}

// Accepted: ".tv-" in lower case followed by exactly six letters or digits and nothing more; five
// or seven characters, a dash inside, a missing dot, upper case or an added extension are refused.
TEST(DraftNames, OnlyTheWritersOwnPattern) {
  struct Case {
    const char* name;
    bool draft;
  } cases[] = {
      {".tv-Ab3xY9", true},  {".tv-000000", true},
      {".tv-Ab3xY", false},  {".tv-Ab3xY9Z", false},
      {".tv-Ab3-Y9", false}, {"tv-Ab3xY9", false},
      {".TV-Ab3xY9", false}, {".tv-Ab3xY9.ini", false},
      {"1234.ini", false},   {".tv-", false},
      {"", false},           {".1234.ini.77-0-5.tmp", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDraftName(c.name), c.draft) << c.name;
}

// Two further forms are accepted. One is a dot, a name, three dash-separated groups of digits and
// ".tmp", where two or four groups, an empty group, a letter in a group, no leading dot or no name
// before the groups are refused. The other is a name, a dot and six characters, but six letters
// alone are not enough: "backup" is refused while "QWERTY" is accepted.
TEST(DraftNames, WhatEarlierVersionsLeft) {
  struct Case {
    const char* name;
    bool draft;
  } cases[] = {
      {".1234.ini.77-0-5.tmp", true},
      {".user.ini.4242-12-999999.tmp", true},
      {"user.ini.a1B2c3", true},
      {"user.ini.QWERTY", true},
      {"user.ini.backup", false},
      {"user.ini.a1B2c", false},
      {"user.ini.a1B2c3d", false},
      {"user.ini.a1-2c3", false},
      {".1234.ini.77-0.tmp", false},
      {".1234.ini.77-0-5-1.tmp", false},
      {".1234.ini.77--5.tmp", false},
      {".1234.ini.7a-0-5.tmp", false},
      {"1234.ini.77-0-5.tmp", false},
      {".77-0-5.tmp", false},
      {".tmp", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsEarlierDraftName(c.name), c.draft) << c.name;
}

// Only old drafts of the folder itself go; everything else stays.
TEST_F(LocalFilesTest, RemoveOldDraftsLeavesEverythingElse) {
  const std::string folder = root_ + "/marks";
  fs::create_directories(folder + "/sub");
  const auto now = std::chrono::system_clock::now();
  // Whole seconds since the epoch, the unit the timestamps below are given in.
  const auto seconds = [](std::chrono::system_clock::time_point time) {
    return std::chrono::system_clock::to_time_t(time);
  };
  // Sets both access and modification time to now minus old; AT_SYMLINK_NOFOLLOW dates a link
  // itself and leaves its target alone.
  auto age = [&](const std::string& path, std::chrono::seconds old) {
    const struct timespec times[2] = {{seconds(now - old), 0}, {seconds(now - old), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  };
  // With a 60 second limit, drafts aged 61 s or more go and those aged 5 s or 0 s stay; names of
  // either draft form count, but a folder or link with a draft name stays, as does any other name.
  struct Case {
    const char* name;
    enum { kFile, kFolder, kLink } kind;
    std::chrono::seconds age;
    bool removed;
  } cases[] = {
      {".tv-Old001", Case::kFile, std::chrono::seconds(3600), true},
      {".tv-Old002", Case::kFile, std::chrono::seconds(61), true},
      {".tv-Young1", Case::kFile, std::chrono::seconds(5), false},
      {".tv-Young2", Case::kFile, std::chrono::seconds(0), false},
      {"1234.ini", Case::kFile, std::chrono::seconds(3600), false},
      {".tv-Old003.ini", Case::kFile, std::chrono::seconds(3600), false},
      {"user.ini.Xy12ab", Case::kFile, std::chrono::seconds(3600), true},
      {".1234.ini.77-0-5.tmp", Case::kFile, std::chrono::seconds(3600), true},
      {"user.ini.Xy12ac", Case::kFile, std::chrono::seconds(5), false},
      {"user.ini.backup", Case::kFile, std::chrono::seconds(3600), false},
      {".tv-Folder", Case::kFolder, std::chrono::seconds(3600), false},
      {".tv-ALink1", Case::kLink, std::chrono::seconds(3600), false},
  };
  const std::string outside = root_ + "/outside";
  WriteFile(outside, "kept");
  // outside is old too, so only the kind of entry keeps the link and its target.
  age(outside, std::chrono::seconds(3600));
  for (const Case& c : cases) {
    const std::string path = folder + "/" + c.name;
    if (c.kind == Case::kFile) WriteFile(path, "draft");
    if (c.kind == Case::kFolder) fs::create_directory(path);
    if (c.kind == Case::kLink) fs::create_symlink(outside, path);
    age(path, c.age);
  }
  WriteFile(folder + "/sub/.tv-Deeper", "draft");
  age(folder + "/sub/.tv-Deeper", std::chrono::seconds(3600));

  // The return is how many were removed: the four cases marked removed.
  EXPECT_EQ(
      RemoveOldDrafts(folder, std::chrono::seconds(60), now),
      std::count_if(std::begin(cases), std::end(cases), [](const Case& c) { return c.removed; }));
  for (const Case& c : cases) {
    EXPECT_NE(FileExists(folder + "/" + c.name), c.removed) << c.name;
  }
  // This entry is old and has a draft name, yet it stays.
  EXPECT_TRUE(fs::exists(folder + "/sub/.tv-Deeper")) << "subfolders are not looked in";
  EXPECT_EQ(ReadFile(outside), "kept");

  // With the clock moved on, the young drafts are old too.
  EXPECT_EQ(RemoveOldDrafts(folder, std::chrono::seconds(60), now + std::chrono::minutes(2)), 3);
  EXPECT_FALSE(fs::exists(folder + "/.tv-Young1"));
  EXPECT_FALSE(fs::exists(folder + "/.tv-Young2"));
  EXPECT_FALSE(fs::exists(folder + "/user.ini.Xy12ac"));
  // A missing folder removes nothing and returns 0.
  EXPECT_EQ(RemoveOldDrafts(root_ + "/missing", std::chrono::seconds(0), now), 0);
}

TEST_F(LocalFilesTest, ReadWholeFile) {
  const std::string bytes("a\0b\r\n", 5);
  WriteFile(root_ + "/f", bytes);
  EXPECT_EQ(ReadWholeFile(root_ + "/f"), bytes);
  // The limit is inclusive: 5 bytes are read with a limit of 5 and refused with a limit of 4.
  EXPECT_EQ(ReadWholeFile(root_ + "/f", 5), bytes);
  EXPECT_EQ(ReadWholeFile(root_ + "/f", 4), std::nullopt);  // larger than allowed
  WriteFile(root_ + "/empty", "");
  EXPECT_EQ(ReadWholeFile(root_ + "/empty"), "");
  EXPECT_EQ(ReadWholeFile(root_ + "/missing"), std::nullopt);
  // A folder is not read; it gives nullopt.
  EXPECT_EQ(ReadWholeFile(root_), std::nullopt);
}

TEST_F(LocalFilesTest, FindFolderEntriesByKindAndPattern) {
  const std::string folder = root_ + "/tvmarks";
  fs::create_directories(folder + "/sub");
  fs::create_directories(folder + "/.hidden");
  fs::create_directories(folder + "/folder.ini");
  for (const char* name : {"1.ini", "2.INI", "notes.txt", ".3.ini", "4.ini.bak", "noext"}) {
    WriteFile(folder + "/" + name, "x");
  }
  fs::create_symlink(folder + "/1.ini", folder + "/link.ini");
  fs::create_symlink(root_ + "/nowhere", folder + "/dangling.ini");
  fs::create_symlink(folder, folder + "/sub/loop");  // a link to a folder: in neither list
  // up.ini links to a folder; like loop, it is in neither list even though its name matches
  // "*.ini".
  fs::create_symlink(root_, folder + "/up.ini");

  // Matching ignores case and keeps hidden names; dangling links are listed as files; "." and ".."
  // appear among folders for patterns they match.
  struct Case {
    const char* pattern;
    EntryKind kind;
    std::vector<std::string> expected;
  } cases[] = {
      {"*.ini", EntryKind::kFiles, {".3.ini", "1.ini", "2.INI", "dangling.ini", "link.ini"}},
      {"?.ini", EntryKind::kFiles, {"1.ini", "2.INI"}},
      {"*.*",
       EntryKind::kFiles,
       {".3.ini", "1.ini", "2.INI", "4.ini.bak", "dangling.ini", "link.ini", "noext", "notes.txt"}},
      {"*.*", EntryKind::kFolders, {".", "..", ".hidden", "folder.ini", "sub"}},
      {"*", EntryKind::kFolders, {".", "..", ".hidden", "folder.ini", "sub"}},
      {"*.ini", EntryKind::kFolders, {"folder.ini"}},
      {"nothing*", EntryKind::kFiles, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sorted(FindFolderEntries(folder, c.pattern, c.kind)), c.expected) << c.pattern;
  }
  // A missing folder, or a file given as the folder, gives an empty list.
  EXPECT_TRUE(FindFolderEntries(root_ + "/missing", "*.*", EntryKind::kFolders).empty());
  EXPECT_TRUE(FindFolderEntries(folder + "/1.ini", "*.*", EntryKind::kFiles).empty());

  // The order is the file system's, as reading the folder gives it.
  std::vector<std::string> readOrder;
  // The expected order keeps regular files that are not links and match "*.ini", in
  // directory_iterator's order; links are left out of both lists because FindFolderEntries
  // includes them.
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && !entry.is_symlink() && WildcardMatch("*.ini", name)) {
      readOrder.push_back(name);
    }
  }
  std::vector<std::string> found;
  for (const auto& name : FindFolderEntries(folder, "*.ini", EntryKind::kFiles)) {
    if (!fs::is_symlink(folder + "/" + name)) found.push_back(name);
  }
  EXPECT_EQ(found, readOrder);
}

TEST(WildcardMatch, Patterns) {
  const std::string shu = "书"_gbk;
  // Matching ignores letter case; "*" matches any run, empty included, and "?" exactly one
  // character; "*.*" also matches names without a dot, yet "x.*" does not match "x".
  struct Case {
    std::string pattern, name;
    bool matches;
  } cases[] = {
      {"*.ini", "1234.ini", true},
      {"*.ini", "1234.INI", true},
      {"*.INI", "a.ini", true},
      {"*.ini", "a.ini.bak", false},
      {"*.ini", ".ini", true},
      {"*.ini", "ini", false},
      {"?.ini", "ab.ini", false},
      {"?.ini", shu + ".ini", true},  // "?" is one character, double-byte or not
      {"??.ini", shu + ".ini", false},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"*b", "abab", true},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"*.*", "noext", true},
      {"*.*", ".", true},
      {"x.*", "x", false},
      {"\xB0\x41*", "\xB0\x61x", false},  // a second byte is no letter
      {"\xB0\x41*", "\xB0\x41x", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  }
}

}  // namespace
