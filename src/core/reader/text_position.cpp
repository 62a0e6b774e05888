/*
 * Converts between how far down a chapter's page the reader is and a character offset into its
 * plain text. The length counts GBK characters of the plain body text, and the two conversions
 * clamp their inputs to the text.
 */
#include "reader/text_position.h"

#include <algorithm>
#include <cmath>

#include "export/export_book.h"

std::int64_t ChapterTextLength(const GbkText& chapterText) {
  const GbkText plain = ChapterBodyText(chapterText);
  std::int64_t characters = 0;
  for (std::size_t i = 0; i < plain.size(); ++characters) {
    // A lead byte and the byte after it are one character.
    i += static_cast<unsigned char>(plain[i]) >= 0x80 && i + 1 < plain.size() ? 2 : 1;
  }
  return characters;
}

std::int64_t OffsetAtFraction(std::int64_t length, double fraction) {
  if (length <= 0 || std::isnan(fraction)) return 0;
  const double clamped = std::clamp(fraction, 0.0, 1.0);
  // llround rounds halves away from zero. For example, length 3 and fraction 0.5 give 2.
  const auto offset = static_cast<std::int64_t>(std::llround(clamped * static_cast<double>(length)));
  return std::clamp<std::int64_t>(offset, 0, length);
}

double FractionAtOffset(std::int64_t length, std::int64_t offset) {
  if (length <= 0) return 0;
  const std::int64_t clamped = std::clamp<std::int64_t>(offset, 0, length);
  return static_cast<double>(clamped) / static_cast<double>(length);
}
