#pragma once

// What the TXT and EPUB exports share: their failure reasons and headings.

#include <cstddef>

#include "base/gbk_text.h"
#include "export/export_book.h"

// Puts `reason` into `error` when it is given; returns false.
bool ExportFailed(GbkText* error, const GbkText& reason);

// The reasons an export fails (GBK).
GbkText ExportNoChaptersReason();
GbkText ExportStoppedReason();
GbkText ExportCannotWriteReason(std::string_view path);
GbkText ExportMissingChapterReason(const GbkText& heading);

// Whether the list holds at least one chapter.
bool HasChapters(const std::vector<ExportListEntry>& entries);

// The heading of a list entry: its title as plain text, or, when that is
// empty, "第<n>章" (chapters: the entry's place in the book when it has
// one, else `ordinal`, counting them from 1) or "第<n>卷" (volumes, counted
// the same way).
GbkText EntryHeading(const ExportListEntry& entry, std::size_t ordinal);

// The book's title as plain text, "未命名" when that is empty.
GbkText BookTitle(const ExportBookFacts& book);
