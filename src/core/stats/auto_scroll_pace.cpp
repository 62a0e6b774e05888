/*
 * Picks auto-scroll's starting pace: the stored pace if it parses, else the speed summarised from
 * all stored stretches, else PaceFor(0). Both routes, and the saved value, pass through
 * AutoScroll::PaceFor.
 */
#include "stats/auto_scroll_pace.h"

#include <ctime>
#include <string>

#include "library/library_settings.h"
#include "reader/auto_scroll.h"
#include "stats/reading_events.h"
#include "stats/reading_statistics.h"

namespace {

const GbkText kPaceKey = "auto-scroll-pace";

}  // namespace

int StartingAutoScrollPace(LibraryStore& store) {
  if (const std::optional<GbkText> kept = FindSetting(store, kPaceKey)) {
    try {
      // std::stod throws when the text has no leading number, and the catch falls through to the
      // measured speed.
      return AutoScroll::PaceFor(std::stod(*kept));
    } catch (const std::exception&) {
      // A damaged setting: the measured speed below.
    }
  }
  const std::int64_t today = LocalDay(std::time(nullptr));
  const ReadingSummary summary = SummariseReading(LoadReadingStretches(store), today);
  return AutoScroll::PaceFor(summary.charsPerMinute.value_or(0));
}

bool KeepAutoScrollPace(LibraryStore& store, int pace) {
  return SaveSetting(store, kPaceKey, std::to_string(AutoScroll::PaceFor(pace)));
}
