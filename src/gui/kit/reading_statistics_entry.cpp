/*
 * Holds one process-wide opener: OpenReadingStatistics runs whatever SetReadingStatisticsOpener
 * last stored, and does nothing while none is stored.
 */
#include "gui/kit/reading_statistics_entry.h"

namespace {

ReadingStatisticsOpener& Opener() {
  static ReadingStatisticsOpener opener;
  return opener;
}

}  // namespace

void SetReadingStatisticsOpener(ReadingStatisticsOpener opener) {
  Opener() = std::move(opener);
}

void OpenReadingStatistics() {
  if (Opener()) Opener()();
}
