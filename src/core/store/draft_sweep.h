#pragma once

// The start-up sweep of drafts that a killed write left behind (see
// WriteWholeFile), in the program's own folders of small files.

#include <chrono>

// Drafts younger than this may belong to a write going on in another running
// copy of the program and are left alone.
inline constexpr std::chrono::seconds kDraftSweepMinAge{60};

// Removes the old drafts (RemoveOldDrafts) in BookmarkFolder() and
// SettingsFolder(), and in no other folder; nothing when no documents folder
// is known (the folders would then be relative to wherever the program runs).
// Returns how many were removed.
int SweepOldDrafts(std::chrono::seconds minAge = kDraftSweepMinAge,
                   std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
