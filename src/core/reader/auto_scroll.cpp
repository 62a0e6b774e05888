/*
 * Runs the auto-scroll state machine. Start, Stop, Pause, Resume, Input, ReachedEnd,
 * ChapterRequested and ChapterShown move state_ between its values. Advance, called every frame,
 * turns the time since lastMs_ into whole pixels at PixelsPerSecond and keeps the leftover
 * fraction in carried_. resumeAtMs_ serves both the wait after input and the hold at a new
 * chapter's top. Nothing moves until SetPage gives a page with a length and a range.
 */
#include "reader/auto_scroll.h"

#include <algorithm>
#include <cmath>

namespace {

// A frame that comes later than this after the one before (the computer
// slept, the window thread was held up) moves the page this much at most:
// a reader coming back never finds the page pages away.
constexpr std::int64_t kLongestFrameGapMs = 1000;

// Rounds to the nearest whole pace and clamps it into the bounds, so 2999.6 gives 3000 and 20
// gives 60.
int Bounded(double pace) {
  const long rounded = std::lround(pace);
  return static_cast<int>(std::clamp<long>(rounded, AutoScroll::kSlowestPace,
                                           AutoScroll::kFastestPace));
}

}  // namespace

int AutoScroll::PaceFor(double measuredCharsPerMinute) {
  // NaN fails the first test, so NaN, zero, negative and infinite speeds all give kDefaultPace.
  if (!(measuredCharsPerMinute > 0) || !std::isfinite(measuredCharsPerMinute)) return kDefaultPace;
  return Bounded(measuredCharsPerMinute);
}

void AutoScroll::Start(std::int64_t nowMs, int pace) {
  state_ = State::kRunning;
  pace_ = Bounded(pace);
  lastMs_ = nowMs;
  resumeAtMs_ = nowMs;
  carried_ = 0;
}

void AutoScroll::Stop() {
  state_ = State::kOff;
  carried_ = 0;
}

void AutoScroll::Faster(std::int64_t nowMs) {
  if (!On()) return;
  // The +1 makes every press change the pace even where rounding would not. At 300 this gives 345;
  // at 3000 it gives 3001, which the next line clamps back to 3000.
  pace_ = std::max(pace_ + 1, Bounded(pace_ * kPaceStep));
  pace_ = std::min(pace_, kFastestPace);
  if (state_ == State::kWaitingForInput) Resume(nowMs);
}

void AutoScroll::Slower(std::int64_t nowMs) {
  if (!On()) return;
  // At 300 this gives 261. At 60 the step gives 60 and the -1 gives 59, which the next line lifts
  // back to 60.
  pace_ = std::min(pace_ - 1, Bounded(pace_ / kPaceStep));
  pace_ = std::max(pace_, kSlowestPace);
  if (state_ == State::kWaitingForInput) Resume(nowMs);
}

void AutoScroll::Pause() {
  if (On()) state_ = State::kPaused;
}

void AutoScroll::Resume(std::int64_t nowMs) {
  // Restarting the clock at nowMs keeps the paused time from being counted as motion.
  if (state_ != State::kPaused && state_ != State::kWaitingForInput) return;
  state_ = State::kRunning;
  lastMs_ = nowMs;
  resumeAtMs_ = nowMs;
}

void AutoScroll::Input(std::int64_t nowMs) {
  switch (state_) {
    case State::kRunning:
    case State::kWaitingForInput:
      // Each input pushes the end of the wait further, so the wait counts from the last input.
      state_ = State::kWaitingForInput;
      resumeAtMs_ = nowMs + kInputPauseMs;
      break;
    case State::kAtEnd:
      // Someone is at the keys on the last screen: it is read from now.
      endSinceMs_ = nowMs;
      break;
    case State::kOff:
    case State::kPaused:
    case State::kLoadingChapter:
      break;
  }
}

void AutoScroll::SetPage(double scrollRange, double viewHeight, std::int64_t textLength) {
  // Non-finite or negative measures become 0, and PixelsPerSecond then gives 0.
  scrollRange_ = std::isfinite(scrollRange) ? std::max(0.0, scrollRange) : 0;
  viewHeight_ = std::isfinite(viewHeight) ? std::max(0.0, viewHeight) : 0;
  textLength_ = std::max<std::int64_t>(0, textLength);
}

double AutoScroll::PixelsPerSecond() const {
  if (textLength_ <= 0 || scrollRange_ <= 0) return 0;
  // With a pace of 300, a range of 6000 px and 12000 characters, this is 5 × 0.5 = 2.5 px/s.
  return pace_ / 60.0 * (scrollRange_ / static_cast<double>(textLength_));
}

void AutoScroll::Hold(std::int64_t nowMs) {
  // The max keeps the motion clock from going back when a frame's time is earlier.
  lastMs_ = std::max(lastMs_, nowMs);
}

int AutoScroll::Advance(std::int64_t nowMs) {
  if (state_ == State::kWaitingForInput) {
    if (nowMs < resumeAtMs_) {
      Hold(nowMs);
      return 0;
    }
    state_ = State::kRunning;
    // Motion counts from the end of the wait, not from the last held frame.
    lastMs_ = resumeAtMs_;
  }
  if (state_ != State::kRunning) {
    Hold(nowMs);
    return 0;
  }
  // This covers the start hold that ChapterShown sets while running.
  if (nowMs < resumeAtMs_) {
    Hold(nowMs);
    return 0;
  }
  const std::int64_t from = std::max(lastMs_, resumeAtMs_);
  // The clamp to 0 covers a clock that went back. At 2.5 px/s, a 10 s gap moves only 2.5 px.
  const std::int64_t elapsed = std::clamp<std::int64_t>(nowMs - from, 0, kLongestFrameGapMs);
  lastMs_ = std::max(lastMs_, nowMs);
  // With 0.3 carried and 400 ms at 2.5 px/s, pixels is 1.3: the call returns 1 and carries 0.3.
  const double pixels = carried_ + elapsed / 1000.0 * PixelsPerSecond();
  const double whole = std::floor(pixels);
  carried_ = pixels - whole;
  return static_cast<int>(whole);
}

void AutoScroll::ReachedEnd(std::int64_t nowMs) {
  if (state_ != State::kRunning) return;
  state_ = State::kAtEnd;
  endSinceMs_ = nowMs;
  carried_ = 0;
}

std::int64_t AutoScroll::EndHoldMs() const {
  // The characters on one screen: all of a chapter that fits in one.
  double screenChars = static_cast<double>(textLength_);
  if (scrollRange_ > 0 && viewHeight_ > 0)
    screenChars = std::min(screenChars, viewHeight_ * textLength_ / scrollRange_);
  // At a pace of 300, 200 characters take 40000 ms; 1600 characters take 320000 ms, which is
  // clamped to 60000.
  const double ms = screenChars / pace_ * 60'000.0;
  return std::clamp<std::int64_t>(std::llround(ms), kShortestEndHoldMs, kLongestEndHoldMs);
}

bool AutoScroll::NextChapterDue(std::int64_t nowMs) const {
  // Input while at the end resets endSinceMs_, so a keypress starts the hold over.
  return state_ == State::kAtEnd && nowMs - endSinceMs_ >= EndHoldMs();
}

void AutoScroll::ChapterRequested() {
  // Only kAtEnd moves on, so a repeated or stray call leaves other states as they are.
  if (state_ == State::kAtEnd) state_ = State::kLoadingChapter;
}

void AutoScroll::ChapterShown(std::int64_t nowMs) {
  // If the chapter is shown at 10000, the page moves from 11500.
  if (state_ == State::kOff || state_ == State::kPaused) return;
  state_ = State::kRunning;
  lastMs_ = nowMs;
  resumeAtMs_ = nowMs + kChapterStartHoldMs;
  carried_ = 0;
}
