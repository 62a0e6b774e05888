#pragma once

// A folder on a WebDAV server, reached through the program's request engine
// (transfer.h) with basic authentication: list it (PROPFIND, depth 1), make
// it (MKCOL), read a file (GET, with a size cap), write a file (PUT to a
// temporary name in the folder, then MOVE onto the name, so that a reader
// never sees half a file) and delete one. The request limits of every
// request apply, and a stop request of the calling job ends a call promptly.
//
// Each call says how it ended as a WebDavError with a plain message in the
// user's words (WebDavMessage): a wrong address, a TLS failure, a refused
// password (401), no permission (403), no space (507), a server that does
// not answer.

#include <cstdint>
#include <string>
#include <vector>

#include "base/gbk_text.h"

struct WebDavAccount {
  GbkText folderUrl;  // http(s)://host[:port]/path, with or without a final "/"
  GbkText user;
  GbkText password;
};

enum class WebDavError {
  kNone,
  kBadAddress,    // not an http or https address with a plain host name
  kHostNotFound,  // the host name did not resolve
  kUnreachable,   // nothing answered, or the connection broke (server down)
  kTls,           // the encrypted connection failed
  kUnauthorized,  // 401: user name or password refused
  kForbidden,     // 403: no permission
  kNotFound,      // 404 or 409: no such file or folder
  kNoSpace,       // 507 (or 413): the server has no room for the file
  kTooLarge,      // the answer went past the caller's size cap
  kBadAnswer,     // an answer that is not what WebDAV gives (an unreadable listing)
  kServer,        // any other error status
  kStopped,       // the calling job was asked to stop
};

struct WebDavResult {
  WebDavError error = WebDavError::kNone;
  long status = 0;  // the HTTP status, 0 when none arrived
  ByteString body;  // GET: the file

  bool ok() const { return error == WebDavError::kNone; }
};

struct WebDavEntry {
  std::string name;  // the file's name in the folder (decoded)
  std::int64_t size = -1;
  bool folder = false;
};

// The user's words for an error ("" for kNone); `status` is named for
// kServer.
GbkText WebDavMessage(WebDavError error, long status = 0);

class WebDavFolder final {
 public:
  explicit WebDavFolder(WebDavAccount account);

  // The folder's files and folders (not the folder itself).
  WebDavResult List(std::vector<WebDavEntry>* entries);
  // Creates the folder (its parent must exist); a folder that is there
  // already counts as made.
  WebDavResult Make();
  // The file `name`; a file larger than `maxBytes` fails with kTooLarge.
  WebDavResult Get(const std::string& name, std::size_t maxBytes);
  // Writes the file whole: first to a temporary name, then moved onto
  // `name`. A failure on the way leaves the file as it was (a temporary file
  // may stay behind; List shows it under its own name).
  WebDavResult Put(const std::string& name, const ByteString& bytes);
  WebDavResult Remove(const std::string& name);

  // The temporary name a Put of `name` writes first.
  static std::string TemporaryName(const std::string& name);

 private:
  WebDavResult Send(const std::string& method, const std::string& name,
                    std::vector<GbkText> headers, const ByteString* body, std::size_t maxBytes = 0);

  WebDavAccount account_;
  GbkText folder_;  // folderUrl ending in "/"
};
