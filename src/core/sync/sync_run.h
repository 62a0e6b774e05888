#pragma once

// One sync with the user's WebDAV folder, for a job:
//   1. list the folder (make it when it is missing);
//   2. note what changed in this library since the last sync, on this
//      computer's hybrid clock;
//   3. read every other computer's file ("tavelin-<machine>.json"); a file
//      that fails the checks (sync_file.h), or is larger than
//      kMaxSyncFileBytes, is left out whole and named in `refused`;
//   4. merge (sync_merge.h), apply it to the library (shelf, offers);
//   5. write this computer's own file (temporary name, then moved into
//      place).
// A failure of the server ends the sync with a plain message; the library is
// then as the steps before left it (every step leaves it whole), and the
// next sync goes on from there. Only one sync runs at a time in a program:
// a second call waits for the first.

#include <functional>
#include <vector>

#include "library/library_store.h"
#include "net/webdav.h"
#include "sync/hybrid_clock.h"

enum class SyncStep { kListing, kReading, kMerging, kWriting };

struct SyncOptions {
  // The wall clock of the hybrid clock (the system clock when empty).
  HybridClock::WallClock wallClock;
  // Called as each step starts (tests, and the window's state line).
  std::function<void(SyncStep)> onStep;
};

struct SyncOutcome {
  bool ok = false;
  WebDavError serverError = WebDavError::kNone;
  GbkText error;  // why the sync failed, in the user's words ("" when ok)
  // The other computers' files that were left out, each with why.
  std::vector<GbkText> refused;
  int booksAdded = 0;
  int booksRemoved = 0;
  int offers = 0;  // places offered from other computers
};

SyncOutcome RunSync(LibraryStore& store, const WebDavAccount& account,
                    const SyncOptions& options = {});

// Checks that the folder can be listed (and made) with the account: the
// form's "测试连接". The outcome's error says what failed.
SyncOutcome TestSyncConnection(const WebDavAccount& account);
