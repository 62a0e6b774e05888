/*
 * Finds what open.*?close finds with two forward searches: FindLazyMatch takes the first opening
 * at or after `from`, then the first closing after it. FindLazyMatches starts each search where
 * the last whole match ended, so matches never overlap.
 */
#include "scrape/lazy_match.h"

#include "base/byte_search.h"

std::optional<LazyMatch> FindLazyMatch(std::string_view text, std::string_view open,
                                       std::string_view close, size_t from) {
  // A start beyond the text gives no match.
  if (from > text.size()) return std::nullopt;
  const size_t start = FindBytes(text, open, from);
  if (start == std::string_view::npos) return std::nullopt;
  const size_t innerStart = start + open.size();
  // The closing is sought after the whole opening: "abb" with open "ab" and close "b" gives whole
  // "abb" and inner "".
  const size_t end = FindBytes(text, close, innerStart);
  if (end == std::string_view::npos) return std::nullopt;
  return LazyMatch{text.substr(start, end + close.size() - start),
                   text.substr(innerStart, end - innerStart)};
}

std::vector<LazyMatch> FindLazyMatches(std::string_view text, std::string_view open,
                                       std::string_view close) {
  std::vector<LazyMatch> matches;
  size_t from = 0;
  while (const std::optional<LazyMatch> match = FindLazyMatch(text, open, close, from)) {
    from = static_cast<size_t>(match->whole.data() - text.data()) + match->whole.size();
    // Empty markers would match empty text at every place; move on by one byte.
    if (match->whole.empty()) ++from;
    matches.push_back(*match);
  }
  return matches;
}
