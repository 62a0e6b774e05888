/*
 * Sweeps old drafts from the bookmark and settings folders and adds up the counts RemoveOldDrafts
 * returns for each.
 */
#include "store/draft_sweep.h"

#include "store/known_folders.h"
#include "store/local_files.h"

int SweepOldDrafts(std::chrono::seconds minAge, std::chrono::system_clock::time_point now) {
  if (DocumentsFolder().empty()) return 0;
  return RemoveOldDrafts(BookmarkFolder(), minAge, now) +
         RemoveOldDrafts(SettingsFolder(), minAge, now);
}
