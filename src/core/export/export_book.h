#pragma once

// Exporting a book to a file of its own: plain text (TXT) or EPUB 3.
//
// The export reads the book through ExportSource, filled by whoever holds the
// book (the library's store, or a test): its facts, its chapter list and a
// callback that gives one chapter's text at a time, so that only one chapter
// is held in memory however long the book is. The file is written whole or
// not at all: everything goes to a draft in the target folder that replaces
// the target only when the export has succeeded (WholeFileDraft); a failure
// or a stop request (StopRequested, checked before each chapter) removes the
// draft and leaves an older file at the target as it was.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/gbk_text.h"
#include "scrape/chapter_plain_text.h"

struct ExportBookFacts {
  GbkText siteAddress;  // the site the book comes from: its identity ("http://host", "sample-site")
  GbkText bookId;       // the book's id on that site
  GbkText title;
  GbkText author;
  // The cover image as fetched (JPEG, PNG or GIF, told apart by its bytes);
  // empty, or of another kind, for none.
  ByteString cover;
};

// One line of the chapter list: a volume title or a chapter.
struct ExportListEntry {
  enum class Kind { kVolume, kChapter };
  Kind kind = Kind::kChapter;
  GbkText chapterId;  // chapters: the chapter's number on the site
  GbkText title;      // as the chapter list page has it (may hold markup)
  // Chapters: the place in the book's whole list, from 1, for the heading of
  // a chapter without a title when not every chapter is exported (0: the
  // place among the exported ones).
  std::size_t place = 0;
};

struct ExportSource {
  ExportBookFacts book;
  // In reading order; each volume heads the chapters that follow it up to
  // the next volume. Chapters before the first volume belong to none.
  std::vector<ExportListEntry> entries;
  // The text of the chapter at `entries[index]`: the chapter's HTML fragment
  // as CutRawChapterText or ScrapeChapterText (scrape/chapter_page.h) give
  // it. Asked only for chapters, in list order, each once; nullopt when the
  // chapter's text is not at hand, which fails the export.
  std::function<std::optional<GbkText>(std::size_t index)> chapterText;
};

enum class TxtEncoding { kUtf8, kGbk };

struct TxtOptions {
  TxtEncoding encoding = TxtEncoding::kUtf8;
  bool crlfLineEnds = false;  // "\r\n" instead of "\n"
};

// Writes the book as plain text to `path`: the title, "作者：" and the
// author, then each volume title and each chapter's title and paragraphs, a
// paragraph a line indented by two full-width spaces, an empty line before
// each heading. In UTF-8 (no byte order mark) or GBK. False, with the reason
// in `error` (GBK) when it is given, on failure; no file is left then.
bool ExportBookTxt(const ExportSource& source, std::string_view path, const TxtOptions& options,
                   GbkText* error = nullptr);

// Writes the book as an EPUB 3 file to `path`: the mimetype entry first and
// stored, META-INF/container.xml, the package document (title, author,
// language zh, the identifier ExportBookIdentifier, dcterms:modified, the
// cover image when the book has one), a navigation document and an NCX in
// which the volumes are levels holding their chapters, a title page, a page
// for each volume and an XHTML page for each chapter. Chapter pages are built
// from the plain paragraphs (ChapterParagraphs), never from the site's
// markup, so any text comes out escaped. False, with the reason in `error`
// (GBK) when it is given, on failure; no file is left then.
bool ExportBookEpub(const ExportSource& source, std::string_view path, GbkText* error = nullptr);

// The identifier an exported EPUB carries: "urn:tavelin:" followed by the
// site address without its scheme and trailing slashes, ":" and the book id,
// every byte other than letters, digits and "-._~:/" percent-encoded. The
// same book from the same site always gets the same identifier.
std::string ExportBookIdentifier(const ExportBookFacts& book);

// The kind of image in `bytes`, from its first bytes: "image/jpeg",
// "image/png", "image/gif", or "" for anything else.
std::string_view ImageMediaType(std::string_view bytes);
