#pragma once

// A chapter's HTML fragment as plain text: what the exports write and what
// the library's full-text index holds.

#include <string_view>

#include "base/gbk_text.h"

// The paragraphs of a chapter's HTML fragment as plain text (GBK): scripts,
// styles and comments dropped with their content, other tags removed, a line
// break at every <br>, and at the start and end of every <p>, <div> and other
// block, character references decoded (&nbsp; is a blank), control bytes
// dropped, each line trimmed of blanks and full-width spaces at both ends,
// and empty lines left out.
GbkTextList ChapterParagraphs(std::string_view fragment);

// A chapter's HTML fragment as the TXT export writes its body: every
// paragraph of ChapterParagraphs after an indent of two full-width spaces,
// each ending in "\n".
GbkText ChapterBodyText(std::string_view fragment);

// A title as one line of plain text: ChapterParagraphs joined with blanks.
GbkText PlainTitle(std::string_view title);
