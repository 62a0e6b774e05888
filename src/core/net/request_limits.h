#pragma once

// Limits of every request (site requests and HttpReadFile), all in this one
// place. A request that hits one ends at once with what arrived so far and a
// named error (request_error.h).
//
//   connect     18 s  to have a connection.
//   idle        18 s  without a byte received or sent, once connected.
//   deadline    60 s  for the whole request, redirects included. The largest
//                     pages (a long book's chapter list, a few hundred KB)
//                     come in well under that even at 10 KB/s.
//   low speed   fewer than 50 bytes/s averaged over 20 s, counted from the
//                     first byte of the answer. The window is longer than
//                     the idle limit, so a server that sends its headers and
//                     then thinks for up to 18 s before the body is not cut
//                     (a slow link of 1 KB/s still brings 2 KB in the other
//                     2 s); a trickle of a few bytes every few seconds, which
//                     the idle limit never catches, ends after 20 s instead
//                     of at the deadline.
//   body        64 MiB; the body is cut there.

#include <cstddef>

// A body is cut at this size; the transfer then counts as failed part-way.
inline constexpr std::size_t kMaxBodyBytes = 64u * 1024u * 1024u;

inline constexpr int kDefaultConnectTimeoutMs = 18000;
inline constexpr int kDefaultIdleTimeoutMs = 18000;
inline constexpr int kDefaultRequestDeadlineMs = 60000;
inline constexpr int kDefaultLowSpeedBytesPerSecond = 50;
inline constexpr int kDefaultLowSpeedWindowMs = 20000;

// Connect limit and stalled-transfer limit (no byte received or sent for
// that long), the defaults above unless a test has changed them.
int RequestConnectTimeoutMs();
int RequestIdleTimeoutMs();

// The total deadline of one request.
int RequestDeadlineMs();

// The low-speed limit: a request whose answer brought fewer than
// bytesPerSecond × windowMs / 1000 bytes over the last windowMs (once that
// long has passed since its first byte) is ended as too slow.
int RequestLowSpeedBytesPerSecond();
int RequestLowSpeedWindowMs();

// The body size limit: kMaxBodyBytes unless a test has changed it.
std::size_t RequestBodyLimit();

// Replace the limits for the whole process (tests only). A value of 0 or
// less restores the default.
void SetRequestTimeoutsForTesting(int connectMs, int idleMs);
void SetRequestDeadlineForTesting(int deadlineMs);
void SetRequestLowSpeedForTesting(int bytesPerSecond, int windowMs);
void SetRequestBodyLimitForTesting(long long bytes);
