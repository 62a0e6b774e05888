/*
 * Keeps the cleaning rules in two library tables: clean_rules, with one row per rule, and
 * clean_rule_books, listing the books a rule is limited to. The chosen script conversion is kept
 * as a library setting under one key. Loading reads the rules in position order and then attaches
 * the book rows by rule id. Saving replaces both tables in one transaction and writes the ids back
 * into the caller's rules only once it has committed. The LibraryStore wrappers run all of this
 * through WithDb and record failures with NoteLibraryError.
 */
#include "clean/rule_store.h"

#include <sqlite3.h>

#include <map>

#include "library/library_settings.h"

namespace {

const GbkText kConversionKey = "clean.conversion";

// Any stored value other than 1 or 3, including one that is not known, reads as kText.
RuleTarget TargetFromColumn(std::int64_t value) {
  switch (value) {
    case 1:
      return RuleTarget::kTitles;
    case 3:
      return RuleTarget::kBoth;
    default:
      return RuleTarget::kText;
  }
}

}  // namespace

std::optional<std::vector<CleanRule>> LoadCleanRulesFrom(SqliteDb& db) {
  std::vector<CleanRule> rules;
  // Rule id to index in `rules`, so each book row can find its rule.
  std::map<std::int64_t, std::size_t> byId;
  {
    Statement statement(db,
                        "SELECT id, sort_order, pattern, replacement, is_regex, every_book, "
                        "target, enabled FROM clean_rules ORDER BY position, id");
    while (statement.Step()) {
      CleanRule rule;
      rule.id = statement.Integer(0);
      rule.order = static_cast<int>(statement.Integer(1));
      rule.pattern = statement.Bytes(2);
      rule.replacement = statement.Bytes(3);
      rule.regex = statement.Integer(4) != 0;
      rule.everyBook = statement.Integer(5) != 0;
      rule.target = TargetFromColumn(statement.Integer(6));
      rule.enabled = statement.Integer(7) != 0;
      byId[rule.id] = rules.size();
      rules.push_back(std::move(rule));
    }
    // Failed tells an error apart from the end of the rows; a read that fails gives nothing rather
    // than a partial list.
    if (statement.Failed()) return std::nullopt;
  }
  Statement books(db, "SELECT rule_id, site, book_id FROM clean_rule_books ORDER BY rowid");
  while (books.Step()) {
    const auto found = byId.find(books.Integer(0));
    // A book row whose rule_id matches no loaded rule is skipped.
    if (found != byId.end()) rules[found->second].books.push_back({books.Bytes(1), books.Bytes(2)});
  }
  if (books.Failed()) return std::nullopt;
  return rules;
}

bool SaveCleanRulesTo(SqliteDb& db, std::vector<CleanRule>& rules) {
  Transaction transaction(db);
  // The save is a full replacement: every row is deleted and all rules are written again. Every
  // return false below comes before Commit, so a failed save never commits.
  if (!transaction.ok() || !db.Execute("DELETE FROM clean_rule_books; DELETE FROM clean_rules")) {
    return false;
  }
  Statement insert(db,
                   "INSERT INTO clean_rules (id, position, sort_order, pattern, replacement, "
                   "is_regex, every_book, target, enabled) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                   "?8, ?9)");
  // OR IGNORE skips a book row that breaks a constraint of the table instead of failing the whole
  // save.
  Statement insertBook(db,
                       "INSERT OR IGNORE INTO clean_rule_books (rule_id, site, book_id) "
                       "VALUES (?1, ?2, ?3)");
  std::vector<std::int64_t> ids;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const CleanRule& rule = rules[i];
    insert.Reset();
    // A rule with a positive id keeps it; any other rule binds NULL in its place, and the id its
    // row got is read back after the insert.
    if (rule.id > 0) {
      insert.Bind(1, rule.id);
    } else {
      insert.BindNull(1);
    }
    // The position is the vector index, so the load's ORDER BY position, id gives the rules back
    // in the order they were saved.
    insert.Bind(2, static_cast<std::int64_t>(i))
        .Bind(3, rule.order)
        .Bind(4, rule.pattern)
        .Bind(5, rule.replacement)
        .Bind(6, rule.regex)
        .Bind(7, rule.everyBook)
        .Bind(8, static_cast<int>(rule.target))
        .Bind(9, rule.enabled);
    if (!insert.Run()) return false;
    const std::int64_t id = sqlite3_last_insert_rowid(db.handle());
    ids.push_back(id);
    for (const BookKey& book : rule.books) {
      insertBook.Reset();
      insertBook.Bind(1, id).Bind(2, book.site).Bind(3, book.bookId);
      if (!insertBook.Run()) return false;
    }
  }
  if (!transaction.Commit()) return false;
  // Ids are copied only after the commit, so a failed save leaves the caller's ids untouched; new
  // rules get theirs here.
  for (std::size_t i = 0; i < rules.size(); ++i) rules[i].id = ids[i];
  return true;
}

std::optional<std::vector<CleanRule>> LoadCleanRules(LibraryStore& store, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    std::optional<std::vector<CleanRule>> rules = LoadCleanRulesFrom(db);
    if (!rules) NoteLibraryError(db, error);
    return rules;
  });
}

bool SaveCleanRules(LibraryStore& store, std::vector<CleanRule>& rules, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    if (SaveCleanRulesTo(db, rules)) return true;
    NoteLibraryError(db, error);
    return false;
  });
}

ScriptConversion LoadScriptConversion(LibraryStore& store, GbkText* error) {
  // A missing setting, or a name ScriptConversionFromName does not know, reads as kOff.
  const std::optional<GbkText> name = FindSetting(store, kConversionKey, error);
  if (!name) return ScriptConversion::kOff;
  return ScriptConversionFromName(*name).value_or(ScriptConversion::kOff);
}

bool SaveScriptConversion(LibraryStore& store, ScriptConversion conversion, GbkText* error) {
  return SaveSetting(store, kConversionKey, GbkText(ScriptConversionName(conversion)), error);
}
