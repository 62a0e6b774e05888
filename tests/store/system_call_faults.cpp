/*
 * Replaces renameat and fsync for the test program, passing each call on to the C library's
 * definition that dlsym(RTLD_NEXT) finds unless a fault is armed. An armed error is taken with
 * exchange(0), so it fails only the one call that takes it. fsync also counts folder flushes by
 * device and inode in a mutex-guarded map that FolderFlushes reads.
 */
#include "system_call_faults.h"

#include <dlfcn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace {

std::atomic<int> renameError{0};
std::atomic<int> fileFlushError{0};

// Function-local statics are built on first use, so the hooks work even if called before other
// globals are initialized.
std::mutex& FlushMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::pair<dev_t, ino_t>, int>& FolderFlushCounts() {
  static std::map<std::pair<dev_t, ino_t>, int> counts;
  return counts;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace system_call_faults {

void FailNextRename(int error) {
  renameError = error;
}

void FailNextFileFlush(int error) {
  fileFlushError = error;
}

int FolderFlushes(dev_t device, ino_t inode) {
  std::lock_guard lock(FlushMutex());
  const auto found = FolderFlushCounts().find({device, inode});
  return found == FolderFlushCounts().end() ? 0 : found->second;
}

void Reset() {
  renameError = 0;
  fileFlushError = 0;
}

}  // namespace system_call_faults

extern "C" int renameat(int oldFolder, const char* oldName, int newFolder,
                        const char* newName) noexcept {
  using Renameat = int (*)(int, const char*, int, const char*);
  static const auto next = Next<Renameat>("renameat");
  if (const int error = renameError.exchange(0)) {
    errno = error;
    return -1;
  }
  return next(oldFolder, oldName, newFolder, newName);
}

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const auto next = Next<Fsync>("fsync");
  struct stat info {};
  // If fstat fails the call simply passes through; folders are counted but never failed, so the
  // file fault waits for a descriptor that is not a folder.
  if (::fstat(fd, &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      std::lock_guard lock(FlushMutex());
      ++FolderFlushCounts()[{info.st_dev, info.st_ino}];
    } else if (const int error = fileFlushError.exchange(0)) {
      errno = error;
      return -1;
    }
  }
  return next(fd);
}
