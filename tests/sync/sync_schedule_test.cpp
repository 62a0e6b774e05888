// At most one sync a minute after reading.

#include "sync/sync_schedule.h"

#include <gtest/gtest.h>

namespace {

TEST(SyncScheduleTest, ASyncAfterReadingComesNoSoonerThanAMinuteAfterTheLast) {
  struct {
    const char* what;
    std::optional<std::int64_t> since;
    std::int64_t delay;
  } const cases[] = {
      {"no sync yet in this run: at once", std::nullopt, 0},
      {"one just started: the whole minute", 0, 60'000},
      {"one 20 s ago: the rest of the minute", 20'000, 40'000},
      {"one exactly a minute ago: at once", 60'000, 0},
      {"one long ago: at once", 3'600'000, 0},
      {"a clock gone backwards: the whole minute", -5'000, 60'000},
  };
  // The delay is the rest of the minute since the last sync started. There is no delay when none
  // has run yet, and the whole minute when the time since the last one is negative (-5'000 gives
  // 60'000, not 65'000).
  for (const auto& c : cases) EXPECT_EQ(ReadingSyncDelayMs(c.since), c.delay) << c.what;
}

}  // namespace
