/*
 * Keeps the latest stamp in last_ and moves it forward on each local tick and on each remote stamp
 * taken. It reads the time only through wall_, so a caller can supply its own clock.
 */
#include "sync/hybrid_clock.h"

#include <algorithm>
#include <chrono>

HybridClock::HybridClock(WallClock wall, HlcStamp last) : wall_(std::move(wall)), last_(last) {
  if (!wall_) {
    wall_ = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
}

HlcStamp HybridClock::Tick() {
  return TickAt(wall_());
}

HlcStamp HybridClock::TickAt(std::int64_t eventWallMs) {
  // A saved event time is capped at now. E.g. last {1000,2} with event 900 gives {1000,3}, while
  // event 1005 at now 1010 gives {1005,0}.
  const std::int64_t physical = std::min(eventWallMs, wall_());
  if (physical > last_.wallMs) {
    last_ = {physical, 0};
  } else {
    ++last_.counter;
  }
  return last_;
}

bool HybridClock::Receive(const HlcStamp& remote) {
  const std::int64_t physical = wall_();
  if (remote.wallMs > physical + kMaxClockLeadMs) return false;
  // E.g. last {1000,2}, remote {1005,4}, now 1003: wall is 1005, only the remote matches, so the
  // counter is 5.
  const std::int64_t wall = std::max({last_.wallMs, remote.wallMs, physical});
  std::int64_t counter = 0;
  if (wall == last_.wallMs && wall == remote.wallMs) {
    counter = std::max(last_.counter, remote.counter) + 1;
  } else if (wall == last_.wallMs) {
    counter = last_.counter + 1;
  } else if (wall == remote.wallMs) {
    counter = remote.counter + 1;
  }
  last_ = {wall, counter};
  return true;
}
