#pragma once

// A place in a chapter is a place in its text: a character offset in the
// chapter's plain text, as the TXT export writes the chapter's body
// (ChapterBodyText). Characters, not bytes: a GBK character of two bytes
// counts one. The view keeps its own measure (how far down the page), and
// these functions turn one into the other.

#include <cstdint>

#include "base/gbk_text.h"

// The number of characters of the plain text of `chapterText` (the chapter's
// HTML fragment as cut from its page or kept in the library).
std::int64_t ChapterTextLength(const GbkText& chapterText);

// The offset `fraction` of the way through a text of `length` characters:
// a fraction outside 0..1 (or not a number) is taken as its nearest end; a
// negative length counts as 0.
std::int64_t OffsetAtFraction(std::int64_t length, double fraction);

// How far through a text of `length` characters `offset` is, 0..1; an
// offset outside the text is taken as its nearest end; 0 for an empty text.
double FractionAtOffset(std::int64_t length, std::int64_t offset);
