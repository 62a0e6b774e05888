/*
 * Holds the process-wide request limits as atomics, so requests on any thread can read them while
 * a test replaces them. Each setter maps a value of 0 or less back to its default.
 */
#include "net/request_limits.h"

#include <atomic>

namespace {

std::atomic<int> connectTimeoutMs{kDefaultConnectTimeoutMs};
std::atomic<int> idleTimeoutMs{kDefaultIdleTimeoutMs};
std::atomic<int> deadlineMs{kDefaultRequestDeadlineMs};
std::atomic<int> lowSpeedBytesPerSecond{kDefaultLowSpeedBytesPerSecond};
std::atomic<int> lowSpeedWindowMs{kDefaultLowSpeedWindowMs};
std::atomic<std::size_t> bodyLimit{kMaxBodyBytes};

// For example, OrDefault(0, 18000) gives 18000, and OrDefault(500, 18000) gives 500.
int OrDefault(int value, int fallback) {
  return value > 0 ? value : fallback;
}

}  // namespace

int RequestConnectTimeoutMs() {
  return connectTimeoutMs.load();
}

int RequestIdleTimeoutMs() {
  return idleTimeoutMs.load();
}

int RequestDeadlineMs() {
  return deadlineMs.load();
}

int RequestLowSpeedBytesPerSecond() {
  return lowSpeedBytesPerSecond.load();
}

int RequestLowSpeedWindowMs() {
  return lowSpeedWindowMs.load();
}

std::size_t RequestBodyLimit() {
  return bodyLimit.load();
}

// The two stores are separate, so a request that reads between them can see the new connect limit
// with the old idle limit.
void SetRequestTimeoutsForTesting(int connectMs, int idleMs) {
  connectTimeoutMs.store(OrDefault(connectMs, kDefaultConnectTimeoutMs));
  idleTimeoutMs.store(OrDefault(idleMs, kDefaultIdleTimeoutMs));
}

void SetRequestDeadlineForTesting(int ms) {
  deadlineMs.store(OrDefault(ms, kDefaultRequestDeadlineMs));
}

void SetRequestLowSpeedForTesting(int bytesPerSecond, int windowMs) {
  lowSpeedBytesPerSecond.store(OrDefault(bytesPerSecond, kDefaultLowSpeedBytesPerSecond));
  lowSpeedWindowMs.store(OrDefault(windowMs, kDefaultLowSpeedWindowMs));
}

void SetRequestBodyLimitForTesting(long long bytes) {
  // A count of zero or less restores kMaxBodyBytes. A negative long long cast straight to size_t
  // would instead wrap to a huge limit.
  bodyLimit.store(bytes > 0 ? static_cast<std::size_t>(bytes) : kMaxBodyBytes);
}
