#pragma once

// The stretches of reading kept in the library (table reading_events), one
// row each, with the local day each fell on when it was recorded: a later
// change of time zone does not move past reading to other days. The library
// is this computer's, and so are its statistics.

#include <cstdint>
#include <limits>
#include <vector>

#include "library/library_store.h"
#include "stats/reading_stretches.h"

struct RecordedStretch {
  ReadingStretch stretch;
  std::int64_t day = 0;  // LocalDay(startedAt) when it was stored

  bool operator==(const RecordedStretch&) const = default;
};

// Stores a finished stretch. One whose end is before its start, whose
// characters are negative or whose kind is unknown is refused (false,
// `error` says why) and nothing is written.
bool SaveReadingStretch(LibraryStore& store, const ReadingStretch& stretch,
                        GbkText* error = nullptr);

// The stored stretches of days `fromDay` to `toDay` (both included), in the
// order they started; empty on a failure (`error` says why).
std::vector<RecordedStretch> LoadReadingStretches(
    LibraryStore& store, std::int64_t fromDay = std::numeric_limits<std::int64_t>::min(),
    std::int64_t toDay = std::numeric_limits<std::int64_t>::max(), GbkText* error = nullptr);
