#pragma once

// A hybrid logical clock: the wall clock in milliseconds plus a counter, so
// that stamps of two computers can be ordered although their clocks differ.
// A stamp is never lower than the latest stamp this clock made or received;
// a computer whose clock runs ahead therefore pulls the others forward as
// soon as they read its stamps, instead of winning every comparison with
// them until their own clocks catch up.

#include <compare>
#include <cstdint>
#include <functional>

struct HlcStamp {
  std::int64_t wallMs = 0;   // milliseconds since 1970-01-01 (UTC)
  std::int64_t counter = 0;  // orders stamps of one millisecond

  auto operator<=>(const HlcStamp&) const = default;
};

// A remote stamp further ahead of the local wall clock than this is not
// taken (HybridClock::Receive): a wrong or hostile clock cannot push every
// computer's stamps years into the future.
inline constexpr std::int64_t kMaxClockLeadMs = 24LL * 60 * 60 * 1000;

class HybridClock final {
 public:
  // Milliseconds since 1970-01-01 (UTC).
  using WallClock = std::function<std::int64_t()>;

  // A clock on `wall` (the system clock when empty) that goes on from `last`,
  // the latest stamp made or received before (kept between runs).
  explicit HybridClock(WallClock wall = {}, HlcStamp last = {});

  // A stamp for something that happens now: above every stamp so far.
  HlcStamp Tick();
  // A stamp for something that happened at `eventWallMs` on this computer
  // (a reading saved earlier and noticed now): the event's time when that is
  // above every stamp so far (never later than now), else just above the
  // latest stamp.
  HlcStamp TickAt(std::int64_t eventWallMs);
  // Takes a stamp read from another computer: later stamps of this clock are
  // above it. False, and nothing taken, for a stamp more than
  // kMaxClockLeadMs ahead of the wall clock.
  bool Receive(const HlcStamp& remote);

  // The latest stamp made or received.
  HlcStamp Last() const { return last_; }
  // The wall clock's time now.
  std::int64_t WallNow() const { return wall_(); }

 private:
  WallClock wall_;
  HlcStamp last_;
};
