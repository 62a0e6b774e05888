#pragma once

// The rules and the conversion on the way out of the library: an export's
// source whose chapter texts and titles come out cleaned, and the chapter the
// reader shows. The library's kept chapters are only read, never changed.

#include <vector>

#include "clean/text_rules.h"
#include "export/export_book.h"

// A chapter's HTML fragment cleaned: its paragraphs (ChapterParagraphs) as
// lines of UTF-8 text, through the rules for `book`'s text and the
// conversion, back as a fragment whose paragraphs are the cleaned lines.
// Characters GBK lacks (from the conversion) are kept as GB18030 sequences.
GbkText CleanChapterFragment(std::string_view fragment, const std::vector<CleanRule>& rules,
                             const BookKey& book, ScriptConversion conversion);

// A title (markup allowed) cleaned the same way with the rules for titles.
GbkText CleanTitle(std::string_view title, const std::vector<CleanRule>& rules, const BookKey& book,
                   ScriptConversion conversion);

// The chapter's fragment cleaned with the rules and the conversion kept in
// `store`, for the reader's page; nothing when no rule applies to the book's
// text, no conversion is chosen, or the rules cannot be read.
std::optional<GbkText> CleanChapterForReading(LibraryStore& store, const BookKey& book,
                                              std::string_view fragment);

// Makes `source` give cleaned chapter texts and titles (volume and chapter
// titles through the rules for titles, the book's title and author through
// the conversion alone). Nothing changes when no rule applies and no
// conversion is chosen.
void CleanExportSource(ExportSource& source, std::vector<CleanRule> rules, const BookKey& book,
                       ScriptConversion conversion);
