#pragma once

// Auto-scroll: the chapter page moves up by itself at a reading pace given
// in characters per minute. This decides how far the page moves at each
// moment, when it waits (after input, paused, hidden, at a chapter's end, a
// new chapter loading) and when the reader goes on to the next chapter; the
// window asks it at every frame with the time and moves the page by what it
// says. It has no timers of its own: every call takes the time (ms), so a
// test drives it with a clock of its own.
//
// The pace in pixels comes from the same measure the reading progress keeps:
// a place in the chapter is its fraction of the page's scroll range times the
// chapter's length in characters, so a page whose range is `scrollRange`
// pixels for `textLength` characters moves `scrollRange / textLength` pixels
// for every character read.

#include <cstdint>

class AutoScroll final {
 public:
  // The pace's bounds and the step of the faster and slower keys.
  static constexpr int kSlowestPace = 60;
  static constexpr int kFastestPace = 3000;
  static constexpr double kPaceStep = 1.15;
  // A pace for a reader whose speed is not known yet.
  static constexpr int kDefaultPace = 300;
  // After input the page stands still this long after the last of it.
  static constexpr std::int64_t kInputPauseMs = 3000;
  // A new chapter stands at its top this long before it moves.
  static constexpr std::int64_t kChapterStartHoldMs = 1500;
  // The last screen of a chapter stays for the time it takes to read it at
  // the pace, within these bounds, before the next chapter opens.
  static constexpr std::int64_t kShortestEndHoldMs = 1500;
  static constexpr std::int64_t kLongestEndHoldMs = 60'000;

  enum class State {
    kOff,
    kRunning,
    kWaitingForInput,  // input came: moves again kInputPauseMs after the last
    kPaused,           // the user paused, or the window was hidden
    kAtEnd,            // the page is at its end: the last screen is read
    kLoadingChapter,   // the next chapter was asked for: waits for its page
  };

  // A pace from the reader's measured speed (characters per minute), within
  // the bounds; the default when there is none.
  static int PaceFor(double measuredCharsPerMinute);

  // Starts (or starts again) at `pace` characters per minute.
  void Start(std::int64_t nowMs, int pace);
  void Stop();
  bool On() const { return state_ != State::kOff; }
  State CurrentState() const { return state_; }
  int Pace() const { return pace_; }

  // The faster and slower keys: the pace by one step, within the bounds.
  // Either also ends a wait for input (the key was meant for this).
  void Faster(std::int64_t nowMs);
  void Slower(std::int64_t nowMs);

  // Pauses (the user, or the window hidden: showing it again leaves it
  // paused) and goes on from where it stood.
  void Pause();
  void Resume(std::int64_t nowMs);
  // Input in the window: the page stands still until kInputPauseMs after it.
  void Input(std::int64_t nowMs);

  // The page's measure: its scroll range in pixels (scroll height less the
  // view's height), the view's height and the chapter's length in
  // characters. Until a page is known nothing moves.
  void SetPage(double scrollRange, double viewHeight, std::int64_t textLength);

  // The whole pixels the page moves now, since the last call; the fraction
  // left over is kept for the next.
  int Advance(std::int64_t nowMs);

  // The page said it stands at its end: from now on the last screen is read.
  void ReachedEnd(std::int64_t nowMs);
  // Whether the time for the last screen has passed: then the caller asks
  // for the next chapter and calls ChapterRequested.
  bool NextChapterDue(std::int64_t nowMs) const;
  void ChapterRequested();
  // The next chapter's page is shown: it holds at its top for a moment,
  // then moves on.
  void ChapterShown(std::int64_t nowMs);

 private:
  double PixelsPerSecond() const;
  std::int64_t EndHoldMs() const;
  // Moves the clock of the motion to `nowMs` without moving the page.
  void Hold(std::int64_t nowMs);

  State state_ = State::kOff;
  int pace_ = kDefaultPace;
  double scrollRange_ = 0;
  double viewHeight_ = 0;
  std::int64_t textLength_ = 0;
  std::int64_t lastMs_ = 0;        // the motion is counted from here
  std::int64_t resumeAtMs_ = 0;    // the end of a wait for input or a start hold
  std::int64_t endSinceMs_ = 0;    // when the page reached its end
  double carried_ = 0;             // the fraction of a pixel not yet moved
};
