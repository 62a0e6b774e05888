/*
 * Accepts only nonempty ids of at most kMaxBookIdLength ASCII digits.
 */
#include "library/book_id.h"

#include <algorithm>

bool IsBookId(std::string_view id) {
  return !id.empty() && id.size() <= kMaxBookIdLength &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}
