#include "base/caseless_search.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr bool IsLetter(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

constexpr unsigned char Fold(unsigned char b) {
  return b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b;
}

// How often a byte is met in the site's pages, roughly: markup and blanks
// often, letters fairly often, anything else (digits, rarer signs, the
// halves of double-byte characters, of which there are many kinds) seldom.
// Probes on seldom bytes let fewer starts through to the full comparison.
int Commonness(unsigned char b) {
  switch (b) {
    case ' ':
    case '<':
    case '>':
    case '"':
    case '=':
    case '/':
    case '\r':
    case '\n':
    case '\t':
      return 2;
    default:
      return IsLetter(b) ? 1 : 0;
  }
}

}  // namespace

CaselessCandidates::CaselessCandidates(std::string_view sought, bool exactHalves)
    : size_(sought.size()) {
  // The first probe is the earliest of the least common bytes, the second
  // the latest of the least common among the rest: far apart, so that the
  // two seldom pass together by chance.
  int best = 3;
  for (size_t j = 0; j < size_; ++j) {
    const int c = Commonness(sought[j]);
    if (c < best) {
      best = c;
      firstAt_ = j;
    }
  }
  secondAt_ = firstAt_;
  best = 3;
  for (size_t j = 0; j < size_; ++j) {
    const int c = Commonness(sought[j]);
    if (j != firstAt_ && c <= best) {
      best = c;
      secondAt_ = j;
    }
  }
  // Which bytes fold: letters, except the halves of double-byte characters
  // when those compare exactly.
  auto folds = [&](size_t at) {
    if (!exactHalves) return IsLetter(sought[at]);
    for (size_t j = 0; j < size_; ++j) {
      if (static_cast<unsigned char>(sought[j]) >= 0x80) {
        if (at == j || at == j + 1) return false;
        ++j;
      } else if (j == at) {
        return IsLetter(sought[at]);
      }
    }
    return false;
  };
  const unsigned char first = sought[firstAt_];
  const unsigned char second = sought[secondAt_];
  firstMask_ = folds(firstAt_) ? 0x20 : 0;
  secondMask_ = folds(secondAt_) ? 0x20 : 0;
  firstByte_ = first | firstMask_;
  secondByte_ = second | secondMask_;
}

size_t CaselessCandidates::Next(std::string_view text, size_t from, size_t end) const {
  if (end > text.size() || end < size_ || from > end - size_) return std::string_view::npos;
  const size_t last = end - size_;  // the last start that leaves room
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* first = bytes + firstAt_;
  const unsigned char* second = bytes + secondAt_;
  size_t at = from;
#if defined(__SSE2__)
  const __m128i firstMask = _mm_set1_epi8(static_cast<char>(firstMask_));
  const __m128i firstByte = _mm_set1_epi8(static_cast<char>(firstByte_));
  const __m128i secondMask = _mm_set1_epi8(static_cast<char>(secondMask_));
  const __m128i secondByte = _mm_set1_epi8(static_cast<char>(secondByte_));
  // Sixteen starts at a time, two blocks per round; a block of starts
  // [at, at + 16) reads at most up to byte at + 15 + size - 1 <= end - 1.
  auto passing = [&](size_t block) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + block));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + block));
    const __m128i hitA = _mm_cmpeq_epi8(_mm_or_si128(a, firstMask), firstByte);
    const __m128i hitB = _mm_cmpeq_epi8(_mm_or_si128(b, secondMask), secondByte);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(hitA, hitB)));
  };
  while (at <= last && last - at >= 31) {
    const unsigned bits = passing(at) | passing(at + 16) << 16;
    if (bits) return at + static_cast<size_t>(__builtin_ctz(bits));
    at += 32;
  }
  if (at <= last && last - at >= 15) {
    if (const unsigned bits = passing(at)) return at + static_cast<size_t>(__builtin_ctz(bits));
    at += 16;
  }
#endif
  for (; at <= last; ++at) {
    if ((first[at] | firstMask_) == firstByte_ && (second[at] | secondMask_) == secondByte_)
      return at;
  }
  return std::string_view::npos;
}

size_t FindBytesIgnoringCase(std::string_view text, std::string_view sought, size_t from) {
  if (from > text.size()) return std::string_view::npos;
  if (sought.empty()) return from;
  const CaselessCandidates candidates(sought, false);
  for (size_t at = from;; ++at) {
    at = candidates.Next(text, at, text.size());
    if (at == std::string_view::npos) return at;
    size_t j = 0;
    while (j < sought.size() && Fold(text[at + j]) == Fold(sought[j])) ++j;
    if (j == sought.size()) return at;
  }
}
