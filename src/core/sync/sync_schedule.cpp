#include "sync/sync_schedule.h"

#include <algorithm>

std::int64_t ReadingSyncDelayMs(std::optional<std::int64_t> sinceLastStartMs) {
  if (!sinceLastStartMs) return 0;
  // A clock that seems to run backwards waits the whole gap.
  if (*sinceLastStartMs < 0) return kReadingSyncGapMs;
  return std::max<std::int64_t>(0, kReadingSyncGapMs - *sinceLastStartMs);
}
