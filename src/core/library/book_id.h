#pragma once

// A book's id as the site gives it: its number, in decimal digits. An id is
// also part of request addresses and file names, so one that comes from
// outside (the command line, a shelf file) is checked before it is used.

#include <string_view>

// The longest id taken: far beyond any book number, short of any overflow.
inline constexpr std::size_t kMaxBookIdLength = 18;

// Whether `id` is 1 to kMaxBookIdLength ASCII digits and nothing else.
bool IsBookId(std::string_view id);
