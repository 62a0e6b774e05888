#include "net/request_turns.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/job.h"

namespace {

std::mutex turnsMutex;
std::condition_variable turnFreed;
std::size_t inFlight = 0;
thread_local int backgroundDepth = 0;

// How often a waiting background request looks whether its job was asked to
// stop: a stop request does not wake the wait itself.
constexpr std::chrono::milliseconds kStopCheck{50};

}  // namespace

BackgroundRequests::BackgroundRequests() {
  ++backgroundDepth;
}

BackgroundRequests::~BackgroundRequests() {
  --backgroundDepth;
}

RequestTurn::RequestTurn() {
  std::unique_lock lock(turnsMutex);
  if (backgroundDepth > 0) {
    while (inFlight >= kSiteRequestsAtOnce) {
      if (StopRequested()) return;
      turnFreed.wait_for(lock, kStopCheck);
    }
    if (StopRequested()) return;
  }
  ++inFlight;
  granted_ = true;
}

RequestTurn::~RequestTurn() {
  if (!granted_) return;
  {
    std::lock_guard lock(turnsMutex);
    --inFlight;
  }
  turnFreed.notify_all();
}

std::size_t RequestsInFlight() {
  std::lock_guard lock(turnsMutex);
  return inFlight;
}
