/*
 * Keeps the local side of syncing in library settings: a machine id created once, this computer's
 * own sync file, the offers of reading progress from other computers, and the declined offers.
 * Both lists are stored as sync files that hold only progress entries, so they go through the same
 * writer and checks. ApplySyncMerge changes the shelf, then rebuilds the offers, leaving out any
 * that are no newer than a declined one. The reader can then look up an offer and accept it into
 * the book's progress or decline it. Each read-modify-write of the two lists runs under one shared
 * mutex.
 */
#include "sync/sync_library.h"

#include <map>
#include <mutex>
#include <random>

#include "library/library_settings.h"
#include "library/reading_progress.h"

namespace {

const GbkText kMachineKey = "sync/machine";
const GbkText kOwnKey = "sync/own";
const GbkText kOffersKey = "sync/offers";
const GbkText kDeclinedKey = "sync/declined";

// Read-modify-write of the offer lists happens under this lock, so that a
// sync job and the reader taking an offer do not lose each other's change.
std::mutex& OffersMutex() {
  // A function-local static, so every caller in this file shares one mutex.
  static std::mutex mutex;
  return mutex;
}

// A stored list of progress entries (offers or declined readings); empty
// when none is stored or it cannot be read.
std::vector<SyncProgressEntry> LoadEntries(LibraryStore& store, const GbkText& key) {
  const std::optional<GbkText> text = FindSetting(store, key);
  SyncFile file;
  // Stored text that is missing or fails ReadSyncFile counts as an empty list.
  if (!text || !ReadSyncFile(*text, &file)) return {};
  return std::move(file.progress);
}

bool SaveEntries(LibraryStore& store, const GbkText& key, std::vector<SyncProgressEntry> entries,
                 GbkText* error) {
  SyncFile file;
  // The wrapper file needs a valid machine id, or ReadSyncFile would refuse it on load, so saving
  // fails when no id can be had.
  file.machine = SyncMachineId(store, error);
  if (file.machine.empty()) return false;
  file.progress = std::move(entries);
  return SaveSetting(store, key, WriteSyncFile(file), error);
}

std::string NewMachineId() {
  std::random_device device;
  // Seeds from two 32-bit draws. One 64-bit output then gives 16 hex digits, by shifting from 60
  // down to 0 in steps of 4.
  std::mt19937_64 random((std::uint64_t{device()} << 32) ^ device());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  const std::uint64_t value = random();
  for (int shift = 60; shift >= 0; shift -= 4) id += kHex[(value >> shift) & 15];
  return id;
}

}  // namespace

std::string SyncMachineId(LibraryStore& store, GbkText* error) {
  // A separate lock, so two first calls cannot each create and save a different id.
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  GbkText findError;
  const std::optional<GbkText> stored = FindSetting(store, kMachineKey, &findError);
  // A stored value not shaped like an id is replaced by a new one, but only when the lookup itself
  // reported no error.
  if (stored && IsMachineId(*stored)) return *stored;
  if (!findError.empty()) {
    if (error != nullptr) *error = findError;
    return {};
  }
  const std::string id = NewMachineId();
  if (!SaveSetting(store, kMachineKey, id, error)) return {};
  return id;
}

bool ReadSyncLocalState(LibraryStore& store, SyncLocalState* state, GbkText* error) {
  GbkText shelfError;
  state->shelf = ShelfBooks(store, &shelfError);
  if (!shelfError.empty()) {
    if (error != nullptr) *error = shelfError;
    return false;
  }
  return store.WithDb([&](SqliteDb& db) {
    Statement statement(db, R"sql(
SELECT site, book_id, chapter_id, chapter_title, chapter_index, fraction, updated_at, text_offset
FROM progress ORDER BY site, book_id)sql");
    state->progress.clear();
    while (statement.Step()) {
      ReadingProgress place;
      place.chapterId = statement.Bytes(2);
      place.chapterTitle = statement.Bytes(3);
      place.chapterIndex = static_cast<int>(statement.Integer(4));
      place.fraction = statement.Real(5);
      place.updatedAt = statement.Integer(6);
      place.textOffset = statement.Integer(7);
      state->progress.emplace_back(BookKey{statement.Bytes(0), statement.Bytes(1)}, place);
    }
    // A failed step, including a failure partway through the rows, is reported through the library
    // error; the rows already read stay in state.
    if (statement.Failed()) {
      NoteLibraryError(db, error);
      return false;
    }
    return true;
  });
}

SyncFile LoadOwnSyncFile(LibraryStore& store, const std::string& machine) {
  SyncFile own;
  const std::optional<GbkText> text = FindSetting(store, kOwnKey);
  // An unreadable stored file, or one written under another machine id, is replaced by an empty
  // file for this machine.
  if (text && ReadSyncFile(*text, &own) && own.machine == machine) return own;
  own = {};
  own.machine = machine;
  return own;
}

bool SaveOwnSyncFile(LibraryStore& store, const SyncFile& own, GbkText* error) {
  return SaveSetting(store, kOwnKey, WriteSyncFile(own), error);
}

bool ApplySyncMerge(LibraryStore& store, const SyncMergeResult& merge, GbkText* error) {
  for (const SyncShelfEntry& entry : merge.shelfAdded) {
    BookRecord book;
    book.key = entry.key;
    book.title = entry.title;
    book.author = entry.author;
    // Shelf changes are applied before the offers lock is taken and stop at the first failure; the
    // offers are then not saved.
    if (!AddToShelf(store, book, error)) return false;
  }
  for (const BookKey& key : merge.shelfRemoved) {
    if (!RemoveFromShelf(store, key, error)) return false;
  }
  std::lock_guard<std::mutex> lock(OffersMutex());
  std::map<BookKey, HlcStamp> declined;
  for (const SyncProgressEntry& entry : LoadEntries(store, kDeclinedKey))
    declined[entry.key] = entry.stamp;
  std::vector<SyncProgressEntry> offers;
  for (const SyncProgressEntry& offer : merge.offers) {
    const auto found = declined.find(offer.key);
    // Drops an offer whose stamp is not newer than the declined one. E.g. with declined {1000,3},
    // offer {1000,3} is dropped and {1000,4} is kept. The stored list is replaced by the filtered
    // merge offers.
    if (found != declined.end() && offer.stamp <= found->second) continue;
    offers.push_back(offer);
  }
  return SaveEntries(store, kOffersKey, std::move(offers), error);
}

std::optional<SyncProgressEntry> FindSyncOffer(LibraryStore& store, const BookKey& key) {
  std::lock_guard<std::mutex> lock(OffersMutex());
  // Returns the first entry for the book.
  for (SyncProgressEntry& entry : LoadEntries(store, kOffersKey))
    if (entry.key == key) return std::move(entry);
  return std::nullopt;
}

namespace {

// Takes the book's offer out of the stored list; nothing when there is none.
std::optional<SyncProgressEntry> TakeOffer(LibraryStore& store, const BookKey& key, GbkText* error,
                                           bool* saved) {
  std::vector<SyncProgressEntry> offers = LoadEntries(store, kOffersKey);
  std::optional<SyncProgressEntry> taken;
  for (auto it = offers.begin(); it != offers.end(); ++it) {
    if (it->key == key) {
      taken = std::move(*it);
      offers.erase(it);
      break;
    }
  }
  *saved = !taken || SaveEntries(store, kOffersKey, std::move(offers), error);
  return taken;
}

}  // namespace

bool AcceptSyncOffer(LibraryStore& store, const BookKey& key, GbkText* error) {
  std::lock_guard<std::mutex> lock(OffersMutex());
  bool saved = false;
  const std::optional<SyncProgressEntry> offer = TakeOffer(store, key, error, &saved);
  if (!offer || !saved) return false;
  // The offer is already out of the stored list by this point, whatever SaveProgress returns.
  ReadingProgress place = offer->place;
  return SaveProgress(store, key, place, error);
}

bool DeclineSyncOffer(LibraryStore& store, const BookKey& key, GbkText* error) {
  std::lock_guard<std::mutex> lock(OffersMutex());
  bool saved = false;
  const std::optional<SyncProgressEntry> offer = TakeOffer(store, key, error, &saved);
  if (!offer || !saved) return false;
  std::vector<SyncProgressEntry> declined = LoadEntries(store, kDeclinedKey);
  // At most one declined entry per book: the earlier one is removed before the new one is
  // appended.
  std::erase_if(declined, [&](const SyncProgressEntry& entry) { return entry.key == key; });
  declined.push_back(*offer);
  return SaveEntries(store, kDeclinedKey, std::move(declined), error);
}
