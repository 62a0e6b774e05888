/*
 * Builds an export source from a library book: it copies the book key and, when the book is
 * recorded, its title and author, then walks the stored chapter list. Each kept chapter goes in,
 * preceded by the volume row it last passed, while every listed and every kept chapter is counted.
 * Chapter texts are not loaded here: a closure over the store and a shared copy of the entries
 * reads one on demand by entry index.
 */
#include "export/export_from_library.h"

#include <memory>

#include "base/gbk_literal.h"
#include "library/chapter_lists.h"
#include "library/kept_chapters.h"
#include "shelf/shelf_books.h"

bool LibraryExportSource(LibraryStore& store, const BookKey& key, ExportSource& source,
                         LibraryExportCounts* counts, GbkText* error) {
  LibraryExportCounts tally;
  // Reset first so a reused source carries nothing over from an earlier book, even on failure.
  source = ExportSource();
  source.book.siteAddress = key.site;
  source.book.bookId = key.bookId;
  if (const std::optional<BookRecord> book = FindBook(store, key)) {
    source.book.title = book->title;
    source.book.author = book->author;
  }
  GbkText failure;
  const std::vector<ChapterRow> rows = StoredChapterList(store, key, &failure);
  // A volume goes in only in front of a kept chapter.
  const ChapterRow* pendingVolume = nullptr;
  for (const ChapterRow& row : rows) {
    if (row.volume) {
      // Only the latest volume is held, so a volume followed by another before any kept chapter is
      // dropped.
      pendingVolume = &row;
      continue;
    }
    ++tally.chapters;
    // Looked up again, with the text, when the export asks for it.
    if (!FindKeptChapter(store, key, row.chapterId)) continue;
    ++tally.kept;
    if (pendingVolume != nullptr) {
      ExportListEntry volume;
      volume.kind = ExportListEntry::Kind::kVolume;
      volume.title = pendingVolume->title;
      source.entries.push_back(std::move(volume));
      pendingVolume = nullptr;
    }
    ExportListEntry chapter;
    chapter.kind = ExportListEntry::Kind::kChapter;
    chapter.chapterId = row.chapterId;
    chapter.title = row.title;
    // The place counts every listed chapter, kept or not: the third listed chapter has place 3
    // even when the first two are missing.
    chapter.place = static_cast<std::size_t>(tally.chapters);
    source.entries.push_back(std::move(chapter));
  }
  if (counts != nullptr) *counts = tally;
  if (tally.kept == 0) {
    // A failure reading the list is reported in preference to the generic message.
    if (error != nullptr) *error = !failure.empty() ? failure : "书库中没有这本书的章节"_gbk;
    return false;
  }
  // The closure indexes this copy, so an index must match the entries as built here.
  auto entries = std::make_shared<std::vector<ExportListEntry>>(source.entries);
  source.chapterText = [&store, key, entries](std::size_t index) -> std::optional<GbkText> {
    if (index >= entries->size() || (*entries)[index].kind != ExportListEntry::Kind::kChapter)
      return std::nullopt;
    std::optional<KeptChapter> kept = FindKeptChapter(store, key, (*entries)[index].chapterId);
    if (!kept) return std::nullopt;
    return std::move(kept->text);
  };
  return true;
}
