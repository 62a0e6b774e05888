/*
 * Stamps this computer's library state into sync entries, then merges other computers' sync files
 * into them. RecordLocalChanges restamps only what changed and keeps removals as markers instead
 * of erasing entries. MergeSyncFiles picks, for each book, the winning entry across all other
 * files by SyncEntryWins and compares it with this computer's own. Shelf winners overwrite own
 * entries, while progress winners only become offers.
 */
#include "sync/sync_merge.h"

#include <algorithm>
#include <map>

bool SyncEntryWins(const HlcStamp& aStamp, const std::string& aMachine, const HlcStamp& bStamp,
                   const std::string& bMachine) {
  // Stamps decide first; the machine id string only breaks exact ties, compared as strings, so
  // with equal stamps "b2" beats "a1" on every computer.
  if (aStamp != bStamp) return aStamp > bStamp;
  return aMachine > bMachine;
}

void RecordLocalChanges(SyncFile* own, const SyncLocalState& now, HybridClock& clock) {
  // Readings first, oldest first: each is stamped by the time it was saved,
  // which a stamp made for "now" would otherwise pass.
  std::vector<const std::pair<BookKey, ReadingProgress>*> readings;
  for (const auto& reading : now.progress) readings.push_back(&reading);
  std::stable_sort(readings.begin(), readings.end(), [](const auto* a, const auto* b) {
    return a->second.updatedAt < b->second.updatedAt;
  });
  std::map<BookKey, std::size_t> progress;
  // Maps each book to its index in own->progress, so a reading already recorded is replaced in
  // place rather than listed twice.
  for (std::size_t i = 0; i < own->progress.size(); ++i) progress[own->progress[i].key] = i;
  for (const auto* reading : readings) {
    const auto& [key, place] = *reading;
    SyncProgressEntry read{key, place, {}, own->machine};
    const auto found = progress.find(key);
    if (found != progress.end()) {
      const SyncProgressEntry& before = own->progress[found->second];
      // Same place and same save time keeps the old stamp, so repeated syncs do not make an
      // unchanged reading look newer than others' later ones.
      if (before.SamePlace(read) && before.place.updatedAt == place.updatedAt) continue;
    }
    // The save time is multiplied by 1000 for TickAt (updatedAt 5 gives 5000); sorting oldest
    // first keeps these stamps in save order.
    read.stamp = clock.TickAt(place.updatedAt * 1000);
    if (found != progress.end()) {
      own->progress[found->second] = std::move(read);
    } else {
      // Recording the new index makes a second reading of the same key in `now` replace this entry
      // instead of appending another.
      progress[key] = own->progress.size();
      own->progress.push_back(std::move(read));
    }
  }

  std::map<BookKey, std::size_t> shelf;
  for (std::size_t i = 0; i < own->shelf.size(); ++i) shelf[own->shelf[i].key] = i;
  std::map<BookKey, const BookRecord*> onShelf;
  for (const BookRecord& book : now.shelf) {
    onShelf[book.key] = &book;
    const auto found = shelf.find(book.key);
    if (found == shelf.end()) {
      shelf[book.key] = own->shelf.size();
      own->shelf.push_back({book.key, book.title, book.author, true, clock.Tick(), own->machine});
      continue;
    }
    SyncShelfEntry& entry = own->shelf[found->second];
    // A book put back after removal gets a fresh stamp, so it can beat the older removal marker.
    if (!entry.onShelf) {
      entry.onShelf = true;
      entry.stamp = clock.Tick();
      entry.machine = own->machine;
    }
    if (!book.title.empty()) entry.title = book.title;
    if (!book.author.empty()) entry.author = book.author;
  }
  // Books gone from the library stay as removal markers with a new stamp; erasing them would let
  // an older on-shelf entry from another file win again.
  for (SyncShelfEntry& entry : own->shelf) {
    if (entry.onShelf && !onShelf.contains(entry.key)) {
      entry.onShelf = false;
      entry.stamp = clock.Tick();
      entry.machine = own->machine;
    }
  }
  own->clock = clock.Last();
}

SyncMergeResult MergeSyncFiles(SyncFile* own, const std::vector<SyncFile>& others) {
  SyncMergeResult result;

  std::map<BookKey, const SyncShelfEntry*> shelfWinners;
  for (const SyncFile& other : others) {
    for (const SyncShelfEntry& entry : other.shelf) {
      const SyncShelfEntry*& winner = shelfWinners[entry.key];
      if (winner == nullptr ||
          SyncEntryWins(entry.stamp, entry.machine, winner->stamp, winner->machine))
        winner = &entry;
    }
  }
  // Indices rather than pointers, because own->shelf grows inside the loop below.
  std::map<BookKey, std::size_t> ownShelf;
  for (std::size_t i = 0; i < own->shelf.size(); ++i) ownShelf[own->shelf[i].key] = i;
  for (const auto& [key, remote] : shelfWinners) {
    const auto found = ownShelf.find(key);
    if (found == ownShelf.end()) {
      own->shelf.push_back(*remote);
      // A removal marker for a book this computer never had is kept in the file but reported as no
      // change.
      if (remote->onShelf) result.shelfAdded.push_back(*remote);
      continue;
    }
    SyncShelfEntry& mine = own->shelf[found->second];
    if (!SyncEntryWins(remote->stamp, remote->machine, mine.stamp, mine.machine)) continue;
    if (remote->onShelf && !mine.onShelf) result.shelfAdded.push_back(*remote);
    if (!remote->onShelf && mine.onShelf) result.shelfRemoved.push_back(key);
    GbkText title = mine.title;
    GbkText author = mine.author;
    mine = *remote;
    if (mine.title.empty()) mine.title = title;
    if (mine.author.empty()) mine.author = author;
  }

  std::map<BookKey, const SyncProgressEntry*> progressWinners;
  for (const SyncFile& other : others) {
    for (const SyncProgressEntry& entry : other.progress) {
      const SyncProgressEntry*& winner = progressWinners[entry.key];
      if (winner == nullptr ||
          SyncEntryWins(entry.stamp, entry.machine, winner->stamp, winner->machine))
        winner = &entry;
    }
  }
  std::map<BookKey, const SyncProgressEntry*> ownProgress;
  // Pointers are usable here because own->progress is not changed in this loop.
  for (const SyncProgressEntry& entry : own->progress) ownProgress[entry.key] = &entry;
  for (const auto& [key, remote] : progressWinners) {
    const auto found = ownProgress.find(key);
    if (found != ownProgress.end()) {
      const SyncProgressEntry& mine = *found->second;
      if (!SyncEntryWins(remote->stamp, remote->machine, mine.stamp, mine.machine)) continue;
      // A newer reading at the same place needs no offer; a book with no own reading is offered
      // whatever its stamp.
      if (mine.SamePlace(*remote)) continue;
    }
    result.offers.push_back(*remote);
  }
  return result;
}
