#pragma once

// The replacement rules and the script conversion kept in the library:
// tables clean_rules and clean_rule_books, and the setting
// "clean.conversion" (library_settings.h).

#include <optional>
#include <vector>

#include "clean/text_rules.h"
#include "library/library_store.h"

// The stored rules in their list order; nothing on a failure (`error` says why).
std::optional<std::vector<CleanRule>> LoadCleanRules(LibraryStore& store, GbkText* error = nullptr);

// Replaces the stored rules with `rules`, in one transaction: the list
// order is kept, a rule with id 0 gets a new id (written back into
// `rules`). On a failure nothing changes (false, `error` says why).
bool SaveCleanRules(LibraryStore& store, std::vector<CleanRule>& rules, GbkText* error = nullptr);

// The chosen conversion; kOff when none was chosen or the stored name is unknown.
ScriptConversion LoadScriptConversion(LibraryStore& store, GbkText* error = nullptr);
bool SaveScriptConversion(LibraryStore& store, ScriptConversion conversion,
                          GbkText* error = nullptr);

// The same table work on a connection the caller holds (for a caller that
// reads and writes in one go under the store's lock).
std::optional<std::vector<CleanRule>> LoadCleanRulesFrom(SqliteDb& db);
bool SaveCleanRulesTo(SqliteDb& db, std::vector<CleanRule>& rules);
