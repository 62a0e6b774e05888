#pragma once

// A real WebDAV server for the sync tests: `rclone serve webdav` on a free
// loopback port, serving a folder of the test, with a user name and
// password. Start() waits (generously) until the server answers.

#include <sys/types.h>

#include <string>
#include <vector>

#include "net/webdav.h"

class WebDavTestServer final {
 public:
  // Serves `folder` (which must exist); `extraArguments` go to rclone.
  WebDavTestServer(std::string folder, std::string logPath,
                   std::vector<std::string> extraArguments = {});
  ~WebDavTestServer();
  WebDavTestServer(const WebDavTestServer&) = delete;
  WebDavTestServer& operator=(const WebDavTestServer&) = delete;

  // Starts the server (on the same port as before when started again) and
  // waits up to 60 s until it answers a listing. False when it never does.
  bool Start();
  // Ends the server and waits until it has gone.
  void Stop();

  // "http://127.0.0.1:<port>/<path>".
  std::string Url(const std::string& path = "") const;
  // An account for `path` on the server (the right password unless given).
  WebDavAccount Account(const std::string& path, const std::string& password = kPassword) const;

  static constexpr const char* kUser = "reader";
  static constexpr const char* kPassword = "s3cret &pass";

 private:
  std::string folder_;
  std::string logPath_;
  std::vector<std::string> extraArguments_;
  int port_ = 0;
  pid_t pid_ = -1;
};
