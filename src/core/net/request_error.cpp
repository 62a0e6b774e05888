/*
 * Gives each RequestError a fixed English name for logs and test messages, through one switch with
 * a case for every enumerator.
 */
#include "net/request_error.h"

std::string_view RequestErrorName(RequestError error) {
  switch (error) {
    case RequestError::kNone:
      return "none";
    case RequestError::kBadAddress:
      return "bad address";
    case RequestError::kHostNotFound:
      return "host not found";
    case RequestError::kRefused:
      return "refused";
    case RequestError::kConnectTimedOut:
      return "connect timed out";
    case RequestError::kIdleTimedOut:
      return "idle timed out";
    case RequestError::kDeadlineReached:
      return "deadline reached";
    case RequestError::kTooSlow:
      return "too slow";
    case RequestError::kConnectionLost:
      return "connection lost";
    case RequestError::kHttpStatus:
      return "HTTP status";
    case RequestError::kBodyTooLarge:
      return "body too large";
    case RequestError::kStopped:
      return "stopped";
    case RequestError::kTls:
      return "TLS";
    case RequestError::kFailed:
      return "failed";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer, because
  // each listed value returns inside the switch.
  return "unknown";
}
