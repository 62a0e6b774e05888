#pragma once

// When the program syncs after reading: a place written starts a sync no
// sooner than kReadingSyncGapMs after the last sync started, so that reading
// on makes at most one upload a minute.

#include <cstdint>
#include <optional>

inline constexpr std::int64_t kReadingSyncGapMs = 60'000;

// How long to wait before the sync that follows a place written, given how
// long ago the last sync started (nothing when none has in this run).
std::int64_t ReadingSyncDelayMs(std::optional<std::int64_t> sinceLastStartMs);
