#pragma once

// What a sync decides, without the library or the network: which local
// changes get new clock stamps, and how the files of the other computers
// meet this computer's own.
//
//  - Shelf: one entry per book, the latest by clock stamp wins (a tie goes
//    to the higher machine id, so every computer picks the same one). An
//    entry on the shelf adds the book, a removal marker takes it off; a book
//    removed on one computer stays removed although another computer's older
//    file still lists it.
//  - Progress: the latest reading by clock stamp wins. When the winner is
//    another computer's and names another place than this computer's own,
//    the merge offers it instead of moving this computer's place.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shelf/shelf_books.h"
#include "sync/sync_file.h"

// What the library holds now, as far as sync is concerned.
struct SyncLocalState {
  std::vector<BookRecord> shelf;  // the books on the shelf
  std::vector<std::pair<BookKey, ReadingProgress>> progress;
};

// Brings `own` (this computer's file as last written) up to `now`: a book
// put on the shelf or taken off it since, and a place read since (another
// place, or the same place read again), get a new entry stamped by `clock`
// (a reading by the time it was saved) and this computer's machine id.
// Titles and authors follow the library without a new stamp.
void RecordLocalChanges(SyncFile* own, const SyncLocalState& now, HybridClock& clock);

struct SyncMergeResult {
  std::vector<SyncShelfEntry> shelfAdded;  // books to put on this computer's shelf
  std::vector<BookKey> shelfRemoved;       // books to take off it
  // For each book whose latest reading is another computer's, at another
  // place than this computer's own: that reading.
  std::vector<SyncProgressEntry> offers;
};

// Merges the others' files into `own` (its shelf entries become the
// winners; its progress stays this computer's own) and says what changes.
// Entries that are not the others' to state (a file listing a book twice)
// never reach here: ReadSyncFile refuses such files.
SyncMergeResult MergeSyncFiles(SyncFile* own, const std::vector<SyncFile>& others);

// Whether entry `a` wins over `b`: a later stamp, or the same stamp and a
// higher machine id.
bool SyncEntryWins(const HlcStamp& aStamp, const std::string& aMachine, const HlcStamp& bStamp,
                   const std::string& bMachine);
