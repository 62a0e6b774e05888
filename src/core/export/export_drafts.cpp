/*
 * Tracks the drafts that exports write, so that a later sweep deletes only those whose writer is
 * gone. An ExportDraftRecord puts its absolute path into an in-process set and appends a "pid
 * path" line to the record file. Its destructor removes the path from the set only, so the line
 * stays until SweepExportDrafts drops it: another process's line once that process has ended, and
 * this process's line once its path has left the set.
 */
#include "export/export_drafts.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>

#include "library/library_store.h"
#include "store/local_files.h"

namespace {

// Guards the live set against a sweep that runs on another thread while drafts are added or ended.
std::mutex liveMutex;
std::set<std::string>& LiveDrafts() {
  static std::set<std::string> drafts;
  return drafts;
}

std::string RecordPath() {
  const GbkText folder = LibraryFolder();
  return folder.empty() ? std::string() : folder + "/export-drafts";
}

std::string Absolute(std::string_view path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(std::string(path), error);
  return error ? std::string(path) : absolute.lexically_normal().string();
}

bool ProcessAlive(long long pid) {
  // Signal 0 sends nothing and only tests the pid; EPERM means the process exists but belongs to
  // another user. A pid of 0 or less, as an unparsable line gives, counts as ended.
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace

ExportDraftRecord::ExportDraftRecord(std::string_view draftPath) : path_(Absolute(draftPath)) {
  {
    std::lock_guard<std::mutex> lock(liveMutex);
    LiveDrafts().insert(path_);
  }
  const std::string record = RecordPath();
  // Kept in the library's folder; without one (no library yet) the export
  // goes on unrecorded rather than make the folder for it.
  if (record.empty()) return;
  // One short line in one append: lines of two programs never mix.
  const int fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string line = std::to_string(::getpid()) + " " + path_ + "\n";
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

ExportDraftRecord::~ExportDraftRecord() {
  std::lock_guard<std::mutex> lock(liveMutex);
  LiveDrafts().erase(path_);
}

int SweepExportDrafts() {
  const std::string record = RecordPath();
  if (record.empty()) return 0;
  const std::optional<ByteString> bytes = ReadWholeFile(record);
  if (!bytes || bytes->empty()) return 0;
  std::istringstream lines(*bytes);
  std::string kept;
  std::string line;
  int removed = 0;
  bool dropped = false;
  while (std::getline(lines, line)) {
    const std::size_t space = line.find(' ');
    long long pid = 0;
    try {
      pid = space == std::string::npos ? 0 : std::stoll(line.substr(0, space));
    } catch (...) {
      pid = 0;
    }
    const std::string path = space == std::string::npos ? std::string() : line.substr(space + 1);
    bool live = false;
    // kill would always find this process alive, so its own lines are judged by the live set
    // alone.
    if (pid == ::getpid()) {
      std::lock_guard<std::mutex> lock(liveMutex);
      live = LiveDrafts().count(path) > 0;
    } else {
      live = ProcessAlive(pid);
    }
    if (live) {
      kept += line + "\n";
      continue;
    }
    dropped = true;
    struct stat info {};
    const std::string name = std::filesystem::path(path).filename().string();
    // lstat does not follow links, so a symlink that has a draft's name is never unlinked through.
    if (!path.empty() && IsDraftName(name) && ::lstat(path.c_str(), &info) == 0 &&
        S_ISREG(info.st_mode) && ::unlink(path.c_str()) == 0)
      ++removed;
  }
  if (dropped) {
    if (kept.empty()) {
      ::unlink(record.c_str());
    } else {
      WriteWholeFile(record, kept, NewFileAccess::kOwnerOnlyAlways);
    }
  }
  return removed;
}
