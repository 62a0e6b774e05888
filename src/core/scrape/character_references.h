#pragma once

// Character references in text the site wrote, decoded for the screen.

#include <string_view>

#include "base/gbk_text.h"

// `text` with its character references replaced by the characters they name:
// "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;" (a blank) and numeric
// ones ("&#12288;", "&#x3000;"), the latter written as GBK. A reference that
// names nothing GBK can write, or is not closed by ";" within a few bytes,
// stays as it is. The second byte of a double-byte character (after a byte of
// 0x80 or above) is never taken for the start of a reference.
GbkText DecodeCharacterReferences(std::string_view text);
