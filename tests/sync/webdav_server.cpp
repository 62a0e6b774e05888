/*
 * Runs `rclone serve webdav` as a child process for the tests, on a loopback port chosen once in
 * the constructor and reused on every restart. Start spawns the process with its output going to a
 * log file. It then polls a listing of the server root until the server answers, the child exits,
 * or 60 seconds pass. Stop sends SIGTERM and reaps the child, and the destructor calls Stop. Url
 * and Account build addresses and credentials against that same port. pid_ is the shared state:
 * positive while a child is known to run, -1 otherwise.
 */
#include "sync/webdav_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

// A port that is free now (the system's choice for a socket bound to port 0).
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = 0;
  // If bind or getsockname fails, port stays 0, and Start then refuses to spawn anything.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

}  // namespace

WebDavTestServer::WebDavTestServer(std::string folder, std::string logPath,
                                   std::vector<std::string> extraArguments)
    : folder_(std::move(folder)),
      logPath_(std::move(logPath)),
      extraArguments_(std::move(extraArguments)),
      port_(FreePort()) {}

WebDavTestServer::~WebDavTestServer() {
  Stop();
}

std::string WebDavTestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

WebDavAccount WebDavTestServer::Account(const std::string& path,
                                        const std::string& password) const {
  return {Url(path), kUser, password};
}

bool WebDavTestServer::Start() {
  // A running child makes this return true without spawning again; a port of 0 makes it return
  // false.
  if (pid_ > 0 || port_ == 0) return pid_ > 0;
  std::vector<std::string> arguments = {"rclone", "serve", "webdav", "--addr",
                                        "127.0.0.1:" + std::to_string(port_), "--user", kUser,
                                        "--pass", kPassword,
                                        // Files the tests put into the folder show at once.
                                        "--dir-cache-time", "0s"};
  arguments.insert(arguments.end(), extraArguments_.begin(), extraArguments_.end());
  arguments.push_back(folder_);
  std::vector<char*> argv;
  // argv points into the strings of `arguments`, so that vector must stay alive and unchanged
  // until posix_spawnp returns.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // posix_spawnp looks up rclone on PATH and reports failure through its return value, not through
  // -1 and errno.
  const int spawned = posix_spawnp(&pid, "rclone", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  // The pid is stored before waiting, so Stop and the destructor can end a child that never
  // answered.
  pid_ = pid;
  // Waits for the server to answer (rclone takes a moment to start, more
  // on a loaded machine).
  WebDavFolder root(Account(""));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<WebDavEntry> entries;
    if (root.List(&entries).ok()) return true;
    int status = 0;
    // WNOHANG notices a child that has already exited and reaps it, so a failed start returns at
    // once instead of polling until the deadline.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // On timeout pid_ stays set, and the child keeps running until Stop.
  return false;
}

void WebDavTestServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}
