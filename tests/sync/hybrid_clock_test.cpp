// The hybrid logical clock on a wall clock the test drives.

#include "sync/hybrid_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(HybridClockTest, StampsNeverGoBackAndFollowWhatWasReceived) {
  std::int64_t wall = 1000;
  HybridClock clock([&wall] { return wall; });
  enum Op { kTick, kTickAt, kReceive };
  struct {
    const char* what;
    Op op;
    std::int64_t wallNow;
    HlcStamp argument;  // kTickAt: wallMs is the event's time; kReceive: the remote stamp
    bool taken;
    HlcStamp expected;  // Last() afterwards
  } const cases[] = {
      {"a first tick takes the wall clock", kTick, 1000, {}, true, {1000, 0}},
      {"the same millisecond counts up", kTick, 1000, {}, true, {1000, 1}},
      {"a wall clock set back does not go back", kTick, 900, {}, true, {1000, 2}},
      {"a later millisecond starts the counter again", kTick, 2000, {}, true, {2000, 0}},
      {"a remote stamp ahead is passed", kReceive, 2000, {5000, 3}, true, {5000, 4}},
      {"ticks stay above it while the wall is behind", kTick, 2001, {}, true, {5000, 5}},
      {"an older remote stamp still counts up", kReceive, 2002, {4000, 9}, true, {5000, 6}},
      {"a remote stamp of the same millisecond", kReceive, 2003, {5000, 10}, true, {5000, 11}},
      {"an event before the latest stamp comes after it",
       kTickAt,
       6000,
       {3000, 0},
       true,
       {5000, 12}},
      {"an event noticed late keeps its own time", kTickAt, 9000, {7000, 0}, true, {7000, 0}},
      {"an event said to be in the future is now", kTickAt, 9000, {20000, 0}, true, {9000, 0}},
      {"a stamp more than a day ahead is refused",
       kReceive,
       9000,
       {9000 + kMaxClockLeadMs + 1, 0},
       false,
       {9000, 0}},
      {"a stamp just a day ahead is taken",
       kReceive,
       9000,
       {9000 + kMaxClockLeadMs, 0},
       true,
       {9000 + kMaxClockLeadMs, 1}},
  };
  for (const auto& c : cases) {
    wall = c.wallNow;
    bool taken = true;
    switch (c.op) {
      case kTick:
        EXPECT_EQ(clock.Tick(), c.expected) << c.what;
        break;
      case kTickAt:
        EXPECT_EQ(clock.TickAt(c.argument.wallMs), c.expected) << c.what;
        break;
      case kReceive:
        taken = clock.Receive(c.argument);
        break;
    }
    EXPECT_EQ(taken, c.taken) << c.what;
    EXPECT_EQ(clock.Last(), c.expected) << c.what;
  }
}

// A computer whose clock runs an hour ahead stamps a reading; another
// computer that has read that stamp and reads a minute later (by real time)
// stamps its reading later, although its wall clock is an hour behind.
TEST(HybridClockTest, AClockAnHourAheadDoesNotPinTheOthersBehind) {
  const std::int64_t real = 1'700'000'000'000;
  std::int64_t realNow = real;
  HybridClock ahead([&realNow] { return realNow + 3'600'000; });
  HybridClock behind([&realNow] { return realNow; });
  const HlcStamp first = ahead.Tick();
  realNow += 60'000;
  ASSERT_TRUE(behind.Receive(first));
  const HlcStamp second = behind.Tick();
  EXPECT_GT(second, first);
  // Without the stamp read, the wall clock alone would put it behind.
  HybridClock unaware([&realNow] { return realNow; });
  EXPECT_LT(unaware.Tick(), first);
}

TEST(HybridClockTest, GoesOnFromTheStampKeptBetweenRuns) {
  HybridClock clock([] { return std::int64_t{100}; }, {500, 7});
  EXPECT_EQ(clock.Tick(), (HlcStamp{500, 8}));
}

}  // namespace
