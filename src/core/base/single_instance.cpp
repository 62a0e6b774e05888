#include "base/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <nlohmann/json.hpp>

namespace {

constexpr std::size_t kMaxLine = 64 * 1024;

std::uint64_t Fnv1a64(const std::string& text) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

// The user's own folder for sockets: $XDG_RUNTIME_DIR when it is a folder,
// else /tmp/tavelin-<uid>, made readable by its owner only.
std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  if (runtime && *runtime == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
    return runtime;
  const std::string folder = "/tmp/tavelin-" + std::to_string(getuid());
  mkdir(folder.c_str(), 0700);
  // Anyone may make a folder of that name in /tmp first: only a folder (not
  // a link) of this user's own, closed to others, is used.
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
    return "";
  if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return "";
  return folder;
}

// The folder as an absolute path with its links resolved, so that two
// spellings of one folder name one socket. A folder not made yet (the first
// start) is resolved through the part of its path that exists, so that it
// names the same socket before and after it is made.
std::string CanonicalFolder(const std::string& folder) {
  std::string head = folder;
  std::string tail;
  while (!head.empty()) {
    while (head.size() > 1 && head.back() == '/') head.pop_back();
    if (char* resolved = realpath(head.c_str(), nullptr)) {
      std::string path = resolved;
      std::free(resolved);
      if (!tail.empty()) path += (path == "/" ? "" : "/") + tail;
      return path;
    }
    const std::size_t slash = head.rfind('/');
    if (slash == std::string::npos || head == "/") break;
    tail = tail.empty() ? head.substr(slash + 1) : head.substr(slash + 1) + "/" + tail;
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
  return folder;
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size());
  return true;
}

int NewSocket() {
  return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// Milliseconds left of `timeoutMs` since `start`, at least 0.
int Left(std::chrono::steady_clock::time_point start, int timeoutMs) {
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
  return spent >= timeoutMs ? 0 : int(timeoutMs - spent);
}

// Reads up to a newline (not kept) within `timeoutMs`; false on a timeout,
// an error or the peer's end before a newline.
bool ReadLine(int fd, std::string* line, int timeoutMs) {
  const auto start = std::chrono::steady_clock::now();
  line->clear();
  char buffer[4096];
  while (true) {
    pollfd wait{fd, POLLIN, 0};
    const int ready = poll(&wait, 1, Left(start, timeoutMs));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    line->append(buffer, std::size_t(n));
    const std::size_t end = line->find('\n');
    if (end != std::string::npos) {
      line->resize(end);
      return true;
    }
    if (line->size() > kMaxLine) return false;
  }
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// One line without its newlines.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

std::string InstanceSocketPath(const std::string& libraryFolder) {
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return "";
  char name[64];
  std::snprintf(name, sizeof name, "/tavelin-%016llx.sock",
                static_cast<unsigned long long>(Fnv1a64(CanonicalFolder(libraryFolder))));
  return folder + name;
}

InstanceListener::InstanceListener(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
  struct stat info {};
  if (stat(path_.c_str(), &info) == 0) inode_ = info.st_ino;
}

InstanceListener::InstanceListener(InstanceListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      inode_(std::exchange(other.inode_, 0)) {}

InstanceListener& InstanceListener::operator=(InstanceListener&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    inode_ = std::exchange(other.inode_, 0);
  }
  return *this;
}

InstanceListener::~InstanceListener() {
  Close();
}

std::function<void()> InstanceListener::SocketRemoval() const {
  return [path = path_, inode = inode_] {
    // Only our own socket file: a later run may have taken the name over.
    struct stat info {};
    if (!path.empty() && stat(path.c_str(), &info) == 0 && info.st_ino == inode)
      unlink(path.c_str());
  };
}

void InstanceListener::Close() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  SocketRemoval()();
}

bool InstanceListener::AnswerOne(const std::function<std::string(const std::string&)>& answerFor,
                                 int timeoutMs) {
  if (fd_ < 0) return false;
  const int peer = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (peer < 0) return false;
  std::string line;
  bool answered = false;
  if (ReadLine(peer, &line, timeoutMs)) answered = WriteAll(peer, OneLine(answerFor(line)) + "\n");
  close(peer);
  return answered;
}

InstanceClaim ClaimLibraryInstance(const std::string& libraryFolder, const std::string& message,
                                   int timeoutMs) {
  InstanceClaim claim;
  const std::string path = InstanceSocketPath(libraryFolder);
  if (path.empty()) {
    claim.error = "no private folder for the socket (/tmp/tavelin-" + std::to_string(getuid()) +
                  " is not this user's own)";
    return claim;
  }
  sockaddr_un address;
  if (!FillAddress(path, &address)) {
    claim.error = "the socket path is too long: " + path;
    return claim;
  }
  // Two starts at once: the lock lets one of them look and listen at a time.
  const std::string lockPath = path + ".lock";
  const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    claim.error = "cannot lock " + lockPath + ": " + std::strerror(errno);
    if (lock >= 0) close(lock);
    return claim;
  }
  const auto unlockAndReturn = [&]() -> InstanceClaim {
    flock(lock, LOCK_UN);
    close(lock);
    return std::move(claim);
  };

  const int fd = NewSocket();
  if (fd < 0) {
    claim.error = std::string("no socket: ") + std::strerror(errno);
    return unlockAndReturn();
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    // A program runs on this library: hand the message over.
    std::string answer;
    const bool answered =
        WriteAll(fd, OneLine(message) + "\n") && ReadLine(fd, &answer, timeoutMs);
    close(fd);
    if (answered) {
      claim.outcome = InstanceClaim::Outcome::kHandedOver;
      claim.answer = answer;
    } else {
      claim.error = "the program running on this library did not answer";
    }
    return unlockAndReturn();
  }
  const int connectError = errno;
  close(fd);
  // Nobody listens: a socket file left behind by a run that ended without
  // removing it (a crash) is taken over.
  if (connectError == ECONNREFUSED) unlink(path.c_str());
  else if (connectError != ENOENT) {
    claim.error = "cannot reach " + path + ": " + std::strerror(connectError);
    return unlockAndReturn();
  }
  const int listener = NewSocket();
  if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0) {
    claim.error = "cannot listen on " + path + ": " + std::strerror(errno);
    if (listener >= 0) close(listener);
    return unlockAndReturn();
  }
  // The window thread watches it: accept() must not block there.
  fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) | O_NONBLOCK);
  claim.outcome = InstanceClaim::Outcome::kFirst;
  claim.listener = InstanceListener(listener, path);
  return unlockAndReturn();
}

namespace {

std::string Dump(const nlohmann::json& json) {
  // Arguments are bytes from the command line: what is not UTF-8 is replaced.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string HandOverLine(const InstanceHandOver& handOver) {
  return Dump({{"site", handOver.site}, {"args", handOver.args}});
}

std::optional<InstanceHandOver> ReadHandOverLine(const std::string& line) {
  const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
  if (!json.is_object() || !json.contains("site") || !json["site"].is_string()) return std::nullopt;
  InstanceHandOver handOver;
  handOver.site = json["site"].get<std::string>();
  if (json.contains("args") && json["args"].is_array()) {
    for (const nlohmann::json& arg : json["args"])
      if (arg.is_string()) handOver.args.push_back(arg.get<std::string>());
  }
  return handOver;
}

std::string RunningSiteLine(const std::string& site) {
  return Dump({{"site", site}});
}

std::string ReadRunningSiteLine(const std::string& line) {
  const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
  if (!json.is_object() || !json.contains("site") || !json["site"].is_string()) return "";
  return json["site"].get<std::string>();
}
