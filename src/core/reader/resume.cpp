/*
 * Decides where a reader resumes and when its place is written down. DecideResume finds the stored
 * chapter by number, falls back to its stored row, and waits while the list is still loading.
 * ProgressRecording is fed ChapterShown, Scrolled, Closing and Recorded by the window. It answers
 * with the record to make, and Place turns the stored fraction into a text offset.
 */
#include "reader/resume.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "reader/text_position.h"

namespace {

double ClampedFraction(double fraction) {
  // NaN and infinities become 0 rather than an end of the range.
  return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0;
}

}  // namespace

double ResumeDecision::FractionFor(std::int64_t textLength) const {
  // An offset of -1 (unknown) or an unknown length falls back to the stored fraction.
  if (textOffset >= 0 && textLength > 0) return FractionAtOffset(textLength, textOffset);
  return fraction;
}

ResumeDecision DecideResume(const ReadingProgress& stored, const ReaderBook& book,
                            bool listComplete) {
  ResumeDecision decision;
  const long long number = std::strtoll(stored.chapterId.c_str(), nullptr, 10);
  // An empty id skips the search, so it never matches a chapter by the 0 that strtoll returns for
  // it.
  int index = stored.chapterId.empty() ? -1 : book.IndexOf(number, stored.chapterIndex);
  const bool found = index >= 0;
  if (!found) {
    // The list is still coming: the chapter may be further down.
    if (!listComplete) {
      decision.kind = ResumeDecision::Kind::kWait;
      return decision;
    }
    // Gone from the list: the same place in it, if the list is that long.
    if (stored.chapterIndex < 0 || stored.chapterIndex >= static_cast<int>(book.chapters.size()))
      return decision;
    index = stored.chapterIndex;
  }
  decision.kind = ResumeDecision::Kind::kOpen;
  decision.index = index;
  // Only a found chapter takes the stored place. The chapter opened at its row starts at the top
  // (fraction 0, offset -1).
  if (found) {
    decision.fraction = ClampedFraction(stored.fraction);
    // Any negative stored offset becomes -1, the mark for an unknown offset.
    decision.textOffset = std::max<std::int64_t>(stored.textOffset, -1);
  }
  return decision;
}

ProgressRecording::Action ProgressRecording::ChapterShown(const ReaderBook& book, int index,
                                                          std::int64_t textLength,
                                                          std::optional<double> restoreFraction) {
  if (book.id.empty() || index < 0 || index >= static_cast<int>(book.chapters.size()))
    return Action::kNone;
  const ChapterEntry& chapter = book.chapters[static_cast<std::size_t>(index)];
  shown_ = true;
  later_ = false;
  textLength_ = textLength;
  // The place is reset whole, so no offset or title of the previous chapter carries over.
  place_ = ReadingProgress{};
  place_.chapterId = NumberToText(chapter.number);
  place_.chapterTitle = chapter.title;
  place_.chapterIndex = index;
  place_.fraction = ClampedFraction(restoreFraction.value_or(0));
  return Action::kRecordNow;
}

ProgressRecording::Action ProgressRecording::Scrolled(double fraction) {
  if (!shown_) return Action::kNone;
  place_.fraction = ClampedFraction(fraction);
  // While a delayed record is pending, further scrolls only move the fraction, which Place reads
  // when the timer fires.
  if (later_) return Action::kNone;
  later_ = true;
  return Action::kRecordLater;
}

ProgressRecording::Action ProgressRecording::Closing() {
  later_ = false;
  return shown_ ? Action::kRecordNow : Action::kNone;
}

void ProgressRecording::Recorded() {
  later_ = false;
}

std::optional<ReadingProgress> ProgressRecording::Place() const {
  if (!shown_) return std::nullopt;
  ReadingProgress place = place_;
  // Example: length 1000 and fraction 0.25 give offset 250. An unknown length gives -1.
  place.textOffset = textLength_ >= 0 ? OffsetAtFraction(textLength_, place.fraction) : -1;
  return place;
}
