#include "store/local_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "store/gbk_chars.h"

namespace fs = std::filesystem;

namespace {

// The path as a C string, or nullopt when it is empty or holds a zero byte.
std::optional<std::string> CPath(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(path);
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor final {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Hands the descriptor over to the caller, who closes it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports whether the close succeeded (a late write error
  // may show only here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

constexpr std::string_view kDraftPrefix = ".tv-";
constexpr std::size_t kDraftRandomChars = 6;
constexpr std::string_view kDraftAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A fresh draft name (IsDraftName). Random, so that writers in other threads
// and processes rarely pick the same one; the exclusive create decides.
std::string DraftName() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string name(kDraftPrefix);
  for (std::size_t i = 0; i < kDraftRandomChars; ++i) {
    name += kDraftAlphabet[random() % kDraftAlphabet.size()];
  }
  return name;
}

// The file that a write to `path` should replace: the path itself, or the file
// a link at that path points to.
std::string WriteTarget(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

// "." and ".." as the last part of a path (trailing slashes ignored).
bool EndsInDotPart(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return last == "." || last == "..";
}

}  // namespace

bool FileExists(std::string_view path) {
  const auto cpath = CPath(path);
  struct stat info {};
  return cpath && ::lstat(cpath->c_str(), &info) == 0;
}

bool CreateFolder(std::string_view path, unsigned mode) {
  const auto cpath = CPath(path);
  if (!cpath) return false;
  if (::mkdir(cpath->c_str(), static_cast<mode_t>(mode)) == 0) return true;
  struct stat info {};
  return errno == EEXIST && ::stat(cpath->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateFolderPath(std::string_view path, unsigned mode) {
  if (path.empty()) return false;
  // Each level from the top down; existing levels are passed over.
  for (size_t slash = path.find('/', 1); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    CreateFolder(path.substr(0, slash), mode);
  }
  return CreateFolder(path, mode);
}

bool DeleteFolderTree(std::string_view path) {
  while (!path.empty() && (path.front() == ' ' || path.front() == '\t')) path.remove_prefix(1);
  auto cpath = CPath(path);
  if (!cpath || EndsInDotPart(*cpath)) return false;
  // Without trailing slashes a link names itself, not the folder it points to.
  while (cpath->size() > 1 && cpath->back() == '/') cpath->pop_back();

  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(fs::path(*cpath), error);
  if (error || resolved == resolved.root_path()) return false;

  struct stat info {};
  if (::lstat(cpath->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  // remove_all looks at every entry without following links: a link is
  // removed as a link and what it points to stays.
  fs::remove_all(fs::path(*cpath), error);
  return !error;
}

namespace {

// "<digits>.html": the name of a reading page (ReadingPageFileName).
bool IsReadingPageName(const std::string& name) {
  constexpr std::string_view kSuffix = ".html";
  if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) return false;
  for (size_t i = 0; i < name.size() - kSuffix.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

}  // namespace

bool DeleteReadingPages(std::string_view folder) {
  const auto cpath = CPath(folder);
  if (!cpath || cpath->empty()) return false;
  struct stat info {};
  if (::lstat(cpath->c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return false;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(*cpath), error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(error) && !entry.is_symlink(error) && IsReadingPageName(name))
      ::unlink(entry.path().c_str());
  }
  // rmdir refuses a folder that still holds anything.
  return ::rmdir(cpath->c_str()) == 0;
}

WholeFileDraft::WholeFileDraft(std::string_view path, NewFileAccess access) {
  const auto cpath = CPath(path);
  if (!cpath) return;
  const std::string target = WriteTarget(*cpath);

  // The draft, the replacement and the flush all go through the folder's
  // descriptor: the draft is sure to be in the same folder, and its name is
  // never longer than the folder's path plus a short fixed name.
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : target.substr(0, slash);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) return;
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return;

  struct stat info {};
  if (::fstatat(directory.get(), name.c_str(), &info, 0) == 0) {
    if (S_ISDIR(info.st_mode)) return;
    if (access != NewFileAccess::kOwnerOnlyAlways) keptMode_ = info.st_mode & 07777;
  }
  // The draft is created with the final access bits (a file kept at 0600
  // never has a moment with wider ones); fchmod below then sets the bits the
  // umask took away from a kept mode.
  const mode_t createMode = keptMode_                          ? (*keptMode_ & 0777)
                            : access == NewFileAccess::kShared ? 0666
                                                               : 0600;
  std::string draft;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    draft = DraftName();
    fd = ::openat(directory.get(), draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  createMode);
    if (fd < 0 && errno != EEXIST) return;
  }
  if (fd < 0) return;
  if (keptMode_ && ::fchmod(fd, static_cast<mode_t>(*keptMode_)) != 0) {
    ::close(fd);
    ::unlinkat(directory.get(), draft.c_str(), 0);
    return;
  }
  fd_ = fd;
  directoryFd_ = directory.Release();
  draftName_ = std::move(draft);
  draftPath_ = (folder == "/" ? std::string() : folder) + "/" + draftName_;
  targetName_ = std::move(name);
}

WholeFileDraft::~WholeFileDraft() {
  Discard();
}

bool WholeFileDraft::Write(std::string_view bytes) {
  return fd_ >= 0 && WriteAll(fd_, bytes);
}

bool WholeFileDraft::Commit(Flush flush) {
  if (fd_ < 0) return false;
  const bool flushed = flush == Flush::kNoFlush || ::fsync(fd_) == 0;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!flushed || !closed ||
      ::renameat(directoryFd_, draftName_.c_str(), directoryFd_, targetName_.c_str()) != 0) {
    Discard();
    return false;
  }
  // The new name must reach the disk too. A file system that cannot flush a
  // folder (EINVAL) still has the file replaced: that is no failure.
  if (flush == Flush::kToDisk) ::fsync(directoryFd_);
  ::close(directoryFd_);
  directoryFd_ = -1;
  draftName_.clear();
  draftPath_.clear();
  return true;
}

void WholeFileDraft::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (directoryFd_ >= 0) {
    if (!draftName_.empty()) ::unlinkat(directoryFd_, draftName_.c_str(), 0);
    ::close(directoryFd_);
  }
  directoryFd_ = -1;
  draftName_.clear();
  draftPath_.clear();
}

bool WriteWholeFile(std::string_view path, std::string_view bytes, NewFileAccess access) {
  WholeFileDraft draft(path, access);
  return draft.Write(bytes) && draft.Commit();
}

bool WriteCacheFile(std::string_view path, std::string_view bytes) {
  WholeFileDraft draft(path, NewFileAccess::kShared);
  return draft.Write(bytes) && draft.Commit(WholeFileDraft::Flush::kNoFlush);
}

bool IsDraftName(std::string_view name) {
  if (name.size() != kDraftPrefix.size() + kDraftRandomChars || !name.starts_with(kDraftPrefix)) {
    return false;
  }
  return name.substr(kDraftPrefix.size()).find_first_not_of(kDraftAlphabet) ==
         std::string_view::npos;
}

bool IsEarlierDraftName(std::string_view name) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
  constexpr std::string_view kLoginDraft = "user.ini.";
  if (name.size() == kLoginDraft.size() + 6 && name.starts_with(kLoginDraft)) {
    const std::string_view tail = name.substr(kLoginDraft.size());
    bool marked = false;
    for (char c : tail) {
      if (!isDigit(c) && !isUpper(c) && !isLower(c)) return false;
      marked = marked || isDigit(c) || isUpper(c);
    }
    return marked;
  }
  // ".<name>.<digits>-<digits>-<digits>.tmp"
  constexpr std::string_view kTmp = ".tmp";
  if (name.size() < 2 + kTmp.size() || name.front() != '.' || !name.ends_with(kTmp)) return false;
  std::string_view rest = name.substr(1, name.size() - 1 - kTmp.size());
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  rest = rest.substr(dot + 1);
  int numbers = 0;
  for (std::size_t start = 0; start <= rest.size(); ++numbers) {
    const std::size_t end = std::min(rest.find('-', start), rest.size());
    if (end == start) return false;
    for (std::size_t i = start; i < end; ++i) {
      if (!isDigit(rest[i])) return false;
    }
    start = end + 1;
  }
  return numbers == 3;
}

int RemoveOldDrafts(std::string_view folder, std::chrono::seconds minAge,
                    std::chrono::system_clock::time_point now) {
  const auto cfolder = CPath(folder);
  if (!cfolder) return 0;
  DIR* directory = ::opendir(cfolder->c_str());
  if (directory == nullptr) return 0;
  const int directoryFd = ::dirfd(directory);
  const std::time_t newest = std::chrono::system_clock::to_time_t(now - minAge);
  int removed = 0;
  while (const dirent* entry = ::readdir(directory)) {
    if (!IsDraftName(entry->d_name) && !IsEarlierDraftName(entry->d_name)) continue;
    struct stat info {};
    if (::fstatat(directoryFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_mtime >= newest) {
      continue;
    }
    if (::unlinkat(directoryFd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(directory);
  return removed;
}

std::optional<ByteString> ReadWholeFile(std::string_view path, std::size_t maxBytes) {
  const auto cpath = CPath(path);
  if (!cpath) return std::nullopt;
  FileDescriptor file(::open(cpath->c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;

  ByteString content;
  if (info.st_size > 0) {
    content.reserve(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), maxBytes) + 1);
  }
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    if (content.size() + static_cast<std::size_t>(got) > maxBytes) return std::nullopt;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

GbkTextList FindFolderEntries(std::string_view folder, std::string_view pattern, EntryKind kind) {
  GbkTextList names;
  const auto cfolder = folder.empty() ? std::optional<std::string>(".") : CPath(folder);
  if (!cfolder) return names;
  DIR* directory = ::opendir(cfolder->c_str());
  if (directory == nullptr) return names;
  const int directoryFd = ::dirfd(directory);
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (!WildcardMatch(pattern, name)) continue;
    struct stat info {};
    if (::fstatat(directoryFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    bool isFolder = S_ISDIR(info.st_mode);
    bool isFile = !isFolder;
    if (S_ISLNK(info.st_mode)) {
      // A link to a folder is neither: listing it as a file would have it read
      // as one, listing it as a folder could make a recursive scan loop.
      struct stat targetInfo {};
      isFile = ::fstatat(directoryFd, entry->d_name, &targetInfo, 0) != 0 ||
               !S_ISDIR(targetInfo.st_mode);
    }
    if (kind == EntryKind::kFolders ? isFolder : isFile) names.emplace_back(name);
  }
  ::closedir(directory);
  return names;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") pattern = "*";
  // Cut both into characters first; then the usual star matcher with one
  // backtracking point.
  auto characters = [](std::string_view text) {
    std::vector<std::string_view> result;
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t length = GbkCharLength(text, i);
      result.push_back(text.substr(i, length));
      i += length;
    }
    return result;
  };
  const auto p = characters(pattern);
  const auto n = characters(name);
  std::size_t pi = 0;
  std::size_t ni = 0;
  std::size_t starAt = std::string_view::npos;
  std::size_t starName = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == "*") {
      starAt = pi++;
      starName = ni;
    } else if (pi < p.size() && (p[pi] == "?" || GbkCharsEqualIgnoringCase(p[pi], n[ni]))) {
      ++pi;
      ++ni;
    } else if (starAt != std::string_view::npos) {
      pi = starAt + 1;
      ni = ++starName;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == "*") ++pi;
  return pi == p.size();
}
