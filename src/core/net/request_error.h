#pragma once

// How a request ended, named, so that a caller can tell the user why a page
// did not come (the plain request functions keep returning bytes only; the
// *Result variants carry this name).

#include <string_view>

enum class RequestError {
  kNone,             // the whole answer arrived with a status below 400
  kBadAddress,       // the address cannot be requested (no plain host name,
                     // a line break, a port out of range)
  kHostNotFound,     // the host name (or the proxy's) did not resolve
  kRefused,          // nothing accepted the connection
  kConnectTimedOut,  // no connection within the connect limit
  kIdleTimedOut,     // connected, but no byte moved within the idle limit
  kDeadlineReached,  // the request as a whole outlasted the total deadline
  kTooSlow,          // bytes kept coming, but slower than the low-speed limit
  kConnectionLost,   // the connection broke or closed before the answer was whole
  kHttpStatus,       // the whole answer arrived, with a status of 400 or above
  kBodyTooLarge,     // the body went past the size limit and was cut there
  kStopped,          // the calling job was asked to stop
  kTls,              // the encrypted connection failed (certificate, handshake)
  kFailed,           // anything else (too many redirects, no memory)
};

// A short lower-case English name ("deadline reached", "too slow"), distinct
// for each value; meant for logs and test messages, not as the user's text.
std::string_view RequestErrorName(RequestError error);
