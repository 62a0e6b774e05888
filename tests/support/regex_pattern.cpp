/*
 * Wraps Boost.Regex in Perl mode for byte strings and turns each Boost match into a RegexMatch
 * with a 1-based position and one text per capture group. The constructor compiles the pattern
 * once and records whether that worked instead of throwing, and every search first checks that
 * flag. FindAll walks a regex_iterator over the whole text, FindFirst searches from a 1-based
 * start, and ReplaceAll copies the text with each match replaced literally. A std::runtime_error
 * from the engine ends the work quietly: FindAll keeps the matches it already had, FindFirst gives
 * no match, and ReplaceAll returns the input unchanged.
 */
#include "support/regex_pattern.h"

#include <boost/regex.hpp>

namespace {

// Fixed patterns on hostile pages must never throw out of a scraper: Boost
// reports runaway matching with exceptions, which end the search as "no
// (further) match".
template <typename F>
auto Guarded(F&& f, decltype(f()) fallback) -> decltype(f()) {
  // Only std::runtime_error, and types derived from it, become the fallback; any other exception
  // still propagates. The fallback has the callable's own result type, so callers pass
  // std::nullopt or a copy of the input.
  try {
    return f();
  } catch (const std::runtime_error&) {
    return fallback;
  }
}

// m must come from a search over iterators into text itself, because the position is measured from
// text.begin(). FindFirst relies on this: it searches from text.begin() + from, and positions
// still count from the start of the whole text.
RegexMatch ToMatch(const boost::match_results<std::string_view::const_iterator>& m,
                   std::string_view text) {
  RegexMatch match;
  // Byte offset plus one gives the 1-based position. For "12 345" searched from offset 2, "345"
  // begins at offset 3, so position is 4.
  match.position = static_cast<int>(m[0].first - text.begin()) + 1;
  match.whole.assign(m[0].first, m[0].second);
  // m.size() counts the whole match as element 0, so there are m.size() - 1 groups. The guard
  // keeps an empty result from wrapping the unsigned subtraction.
  match.groups.reserve(m.size() > 0 ? m.size() - 1 : 0);
  // Each group gets an entry, with an empty one when it took no part. That keeps groups[i - 1]
  // lined up with group i.
  for (size_t i = 1; i < m.size(); ++i) {
    if (m[i].matched)
      match.groups.emplace_back(m[i].first, m[i].second);
    else
      match.groups.emplace_back();
  }
  return match;
}

}  // namespace

// Out-of-range numbers return a reference to a function-local static empty text, so the reference
// the caller holds never dangles. With two groups, Group(2) is groups[1], while Group(3) and
// Group(-1) are empty.
const GbkText& RegexMatch::Group(int n) const {
  static const GbkText kEmpty;
  if (n == 0) return whole;
  if (n < 0 || static_cast<size_t>(n) > groups.size()) return kEmpty;
  return groups[static_cast<size_t>(n) - 1];
}

// Holds the compiled regex and whether compiling it succeeded, so the public header needs no Boost
// include.
struct RegexPattern::Impl {
  boost::regex regex;
  bool valid = false;
};

RegexPattern::RegexPattern(std::string_view pattern, bool ignoreCase) : impl_(new Impl) {
  // Perl syntax is always used; ignoreCase only adds icase.
  boost::regex::flag_type flags = boost::regex::perl;
  if (ignoreCase) flags |= boost::regex::icase;
  try {
    impl_->regex.assign(pattern.begin(), pattern.end(), flags);
    // This is reached only when assign did not throw, so valid is true only for a pattern that
    // compiled.
    impl_->valid = true;
  } catch (const boost::regex_error&) {
    impl_->valid = false;
  }
}

RegexPattern::~RegexPattern() = default;
// A moved-from pattern has a null impl_, which is why Valid() tests the pointer before the flag.
RegexPattern::RegexPattern(RegexPattern&&) noexcept = default;
RegexPattern& RegexPattern::operator=(RegexPattern&&) noexcept = default;

bool RegexPattern::Valid() const {
  return impl_ && impl_->valid;
}

std::vector<RegexMatch> RegexPattern::FindAll(std::string_view text) const {
  std::vector<RegexMatch> matches;
  // A pattern that did not compile, or was moved from, finds nothing.
  if (!Valid()) return matches;
  try {
    // "." matches line breaks: match_default without match_not_dot_newline.
    boost::regex_iterator<std::string_view::const_iterator> it(text.begin(), text.end(),
                                                               impl_->regex);
    // A default-constructed regex_iterator is the end sentinel. Each step continues the search
    // after the previous match.
    for (const boost::regex_iterator<std::string_view::const_iterator> end; it != end; ++it)
      matches.push_back(ToMatch(*it, text));
  } catch (const std::runtime_error&) {
    // Keep what was found before the engine gave up.
  }
  return matches;
}

std::optional<RegexMatch> RegexPattern::FindFirst(std::string_view text, int start) const {
  if (!Valid()) return std::nullopt;
  // start of 1 or below means offset 0, and start n means offset n - 1. start 3 becomes offset 2.
  const size_t from = start <= 1 ? 0 : static_cast<size_t>(start) - 1;
  // from equal to the text size is still searched, as an empty tail where only an empty match can
  // occur. Anything past the end gives no match: "12" with start 99 gives offset 98, which is past
  // size 2.
  if (from > text.size()) return std::nullopt;
  return Guarded(
      [&]() -> std::optional<RegexMatch> {
        boost::match_results<std::string_view::const_iterator> m;
        auto flags = boost::match_default;
        // match_prev_avail tells Boost that the byte before the start exists, so anchors and word
        // boundaries look at it instead of treating the start offset as the beginning of the text.
        if (from > 0) flags |= boost::match_prev_avail;
        if (!boost::regex_search(text.begin() + from, text.end(), m, impl_->regex, flags))
          return std::nullopt;
        return ToMatch(m, text);
      },
      std::nullopt);
}

GbkText RegexPattern::ReplaceAll(std::string_view text, std::string_view replacement) const {
  // An invalid pattern returns a copy of the input untouched.
  if (!Valid()) return GbkText(text);
  return Guarded(
      [&]() -> GbkText {
        GbkText out;
        // format_literal copies the replacement bytes as they are, so "$1&" is not expanded. Text
        // between matches is copied through by regex_replace. If the engine throws, the partly
        // built out is dropped and the original text comes back instead.
        boost::regex_replace(std::back_inserter(out), text.begin(), text.end(), impl_->regex,
                             std::string(replacement), boost::regex_constants::format_literal);
        return out;
      },
      GbkText(text));
}
