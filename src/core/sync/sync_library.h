#pragma once

// What sync keeps in the library (all in its settings, library_settings.h):
//   "sync/machine"   this computer's machine id (16 hexadecimal digits),
//                    made once and kept with the library
//   "sync/own"       this computer's sync file as last written
//   "sync/offers"    places read on other computers and not yet taken or
//                    declined, one per book (a sync file's progress list)
//   "sync/declined"  the readings declined, so that they are not offered again
// and the places and books they lead to. Functions take the store first;
// any thread may call them.

#include <optional>
#include <string>

#include "library/library_store.h"
#include "sync/sync_file.h"
#include "sync/sync_merge.h"

// This computer's machine id: the stored one, or a new random one that is
// stored now. "" when the store fails (`error`).
std::string SyncMachineId(LibraryStore& store, GbkText* error = nullptr);

// The shelf and every book's progress as they are now.
bool ReadSyncLocalState(LibraryStore& store, SyncLocalState* state, GbkText* error = nullptr);

// This computer's file as last written (an empty one for `machine` when none
// was), and the clock's latest stamp with it.
SyncFile LoadOwnSyncFile(LibraryStore& store, const std::string& machine);
bool SaveOwnSyncFile(LibraryStore& store, const SyncFile& own, GbkText* error = nullptr);

// Applies a merge to the library: books added to the shelf and taken off it;
// the offers replace those stored (less the ones declined before).
bool ApplySyncMerge(LibraryStore& store, const SyncMergeResult& merge, GbkText* error = nullptr);

// The place another computer read the book to, when one is offered.
std::optional<SyncProgressEntry> FindSyncOffer(LibraryStore& store, const BookKey& key);
// Takes the offered place as this computer's progress (saved now, so the
// next sync tells the others) and forgets the offer. False when there is
// none or the store fails.
bool AcceptSyncOffer(LibraryStore& store, const BookKey& key, GbkText* error = nullptr);
// Forgets the offer; the same reading is not offered again.
bool DeclineSyncOffer(LibraryStore& store, const BookKey& key, GbkText* error = nullptr);
