#pragma once

// A small key/value table for what the windows want to keep between runs
// (reading settings, the shelf's sort order ...). Keys and values are GBK
// texts; a key holds one value.

#include <optional>

#include "library/library_store.h"

// Stores the value (replacing the key's earlier one).
bool SaveSetting(LibraryStore& store, const GbkText& key, const GbkText& value,
                 GbkText* error = nullptr);

// The key's value, or nothing when it was never stored.
std::optional<GbkText> FindSetting(LibraryStore& store, const GbkText& key,
                                   GbkText* error = nullptr);

// Forgets the key; true also when it was not stored.
bool DropSetting(LibraryStore& store, const GbkText& key, GbkText* error = nullptr);
