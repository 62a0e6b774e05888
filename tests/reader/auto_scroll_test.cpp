// Auto-scroll's pace and waits, driven frame by frame with a clock of the
// test's own: the distance matches the pace, input and pauses hold the page,
// the last screen is given its reading time, a new chapter holds at its top.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "reader/auto_scroll.h"

namespace {

constexpr std::int64_t kFrameMs = 16;

// Runs frames from `fromMs` to `toMs` and adds up the pixels moved.
int Frames(AutoScroll& scroll, std::int64_t fromMs, std::int64_t toMs) {
  int moved = 0;
  for (std::int64_t t = fromMs + kFrameMs; t <= toMs; t += kFrameMs) moved += scroll.Advance(t);
  return moved;
}

// A page of 10,000 px for 5,000 characters: 2 px a character.
AutoScroll Running(int pace, std::int64_t startMs = 0) {
  AutoScroll scroll;
  scroll.SetPage(10'000, 600, 5'000);
  scroll.Start(startMs, pace);
  return scroll;
}

TEST(AutoScroll, MovesAtThePaceInPixelsOfThePage) {
  struct Case {
    int pace;
    std::int64_t seconds;
    int expected;  // pixels: pace/60 characters a second, 2 px each
  };
  for (const Case& c : {Case{300, 60, 600}, Case{120, 30, 120}, Case{1000, 10, 333}}) {
    AutoScroll scroll = Running(c.pace);
    const int moved = Frames(scroll, 0, c.seconds * 1000);
    EXPECT_NEAR(moved, c.expected, 1) << c.pace;
  }
}

TEST(AutoScroll, NothingMovesWithoutAPageOrAfterStop) {
  AutoScroll noPage;
  noPage.Start(0, 300);
  EXPECT_EQ(Frames(noPage, 0, 5000), 0);
  noPage.SetPage(0, 600, 100);  // a chapter that fits in one screen
  EXPECT_EQ(Frames(noPage, 5000, 10'000), 0);

  AutoScroll stopped = Running(300);
  stopped.Stop();
  EXPECT_FALSE(stopped.On());
  EXPECT_EQ(Frames(stopped, 0, 5000), 0);
}

TEST(AutoScroll, ALongGapBetweenFramesMovesOneSecondAtMost) {
  AutoScroll scroll = Running(300);  // 10 px a second
  EXPECT_EQ(scroll.Advance(3'600'000), 10);
  // A clock set back never moves the page backwards or stalls it for long.
  EXPECT_EQ(scroll.Advance(1000), 0);
  EXPECT_EQ(scroll.Advance(3'601'000), 10);
}

TEST(AutoScroll, InputHoldsThePageUntilItHasBeenQuietForAWhile) {
  AutoScroll scroll = Running(300);
  Frames(scroll, 0, 10'000);
  scroll.Input(10'000);
  EXPECT_EQ(scroll.CurrentState(), AutoScroll::State::kWaitingForInput);
  scroll.Input(12'000);  // more input: counted from the last
  EXPECT_EQ(Frames(scroll, 10'000, 12'000 + AutoScroll::kInputPauseMs), 0);
  // Then on at the pace, counted from the end of the wait.
  EXPECT_NEAR(Frames(scroll, 15'000, 25'000), 100, 1);
  EXPECT_EQ(scroll.CurrentState(), AutoScroll::State::kRunning);
}

TEST(AutoScroll, PausedStaysPausedUntilResumedAndIgnoresInputAndNewChapters) {
  AutoScroll scroll = Running(300);
  scroll.Pause();
  scroll.Input(1000);
  scroll.ChapterShown(2000);
  EXPECT_EQ(Frames(scroll, 0, 60'000), 0);
  EXPECT_EQ(scroll.CurrentState(), AutoScroll::State::kPaused);
  scroll.Resume(60'000);
  EXPECT_NEAR(Frames(scroll, 60'000, 70'000), 100, 1);
}

TEST(AutoScroll, TheSpeedKeysStepThePaceWithinItsBoundsAndEndAWaitForInput) {
  AutoScroll scroll = Running(300);
  scroll.Input(0);
  scroll.Faster(100);
  EXPECT_EQ(scroll.Pace(), 345);
  EXPECT_EQ(scroll.CurrentState(), AutoScroll::State::kRunning);
  scroll.Slower(100);
  EXPECT_EQ(scroll.Pace(), 300);

  AutoScroll fast = Running(AutoScroll::kFastestPace);
  fast.Faster(0);
  EXPECT_EQ(fast.Pace(), AutoScroll::kFastestPace);
  AutoScroll slow = Running(AutoScroll::kSlowestPace);
  slow.Slower(0);
  EXPECT_EQ(slow.Pace(), AutoScroll::kSlowestPace);
  slow.Faster(0);
  EXPECT_GT(slow.Pace(), AutoScroll::kSlowestPace);
}

TEST(AutoScroll, ThePaceFollowsTheMeasuredSpeedWithinItsBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double measured;
    int pace;
  } cases[] = {{nan, AutoScroll::kDefaultPace}, {0, AutoScroll::kDefaultPace},
               {-40, AutoScroll::kDefaultPace}, {inf, AutoScroll::kDefaultPace},
               {10, AutoScroll::kSlowestPace},  {512.4, 512},
               {1e9, AutoScroll::kFastestPace}};
  for (const auto& c : cases) EXPECT_EQ(AutoScroll::PaceFor(c.measured), c.pace) << c.measured;
}

TEST(AutoScroll, TheLastScreenIsGivenItsReadingTimeBeforeTheNextChapter) {
  struct Case {
    double range, view;
    std::int64_t length;
    int pace;
    std::int64_t holdMs;
  };
  const Case cases[] = {
      // 600 px of 10,000 for 5,000 characters: 300 characters, a minute at 300.
      {10'000, 600, 5'000, 300, 60'000},
      {10'000, 600, 5'000, 600, 30'000},
      // A chapter inside one screen: all of it; a long one no more than a minute.
      {0, 600, 50, 300, 10'000},
      {100, 600, 5'000, 300, AutoScroll::kLongestEndHoldMs},
      // Never shorter than a glance.
      {10'000, 600, 5'000, AutoScroll::kFastestPace, 6'000},
      {10'000, 10, 50, AutoScroll::kFastestPace, AutoScroll::kShortestEndHoldMs},
  };
  for (const Case& c : cases) {
    AutoScroll scroll;
    scroll.SetPage(c.range, c.view, c.length);
    scroll.Start(0, c.pace);
    scroll.ReachedEnd(1000);
    EXPECT_EQ(scroll.CurrentState(), AutoScroll::State::kAtEnd);
    EXPECT_FALSE(scroll.NextChapterDue(1000 + c.holdMs - 1)) << c.holdMs;
    EXPECT_TRUE(scroll.NextChapterDue(1000 + c.holdMs)) << c.holdMs;
    EXPECT_EQ(Frames(scroll, 1000, 1000 + c.holdMs), 0);
  }
}

TEST(AutoScroll, InputOnTheLastScreenStartsItsTimeAgain) {
  AutoScroll scroll = Running(600);  // 30 s for the last screen
  scroll.ReachedEnd(0);
  scroll.Input(20'000);
  EXPECT_FALSE(scroll.NextChapterDue(30'000));
  EXPECT_TRUE(scroll.NextChapterDue(50'000));
}

TEST(AutoScroll, TheNextChapterHoldsAtItsTopThenMovesOn) {
  AutoScroll scroll = Running(300);
  scroll.ReachedEnd(0);
  ASSERT_TRUE(scroll.NextChapterDue(60'000));
  scroll.ChapterRequested();
  EXPECT_EQ(scroll.CurrentState(), AutoScroll::State::kLoadingChapter);
  EXPECT_FALSE(scroll.NextChapterDue(120'000));  // asked once, not again
  EXPECT_EQ(Frames(scroll, 60'000, 70'000), 0);     // the page is loading
  scroll.ChapterShown(70'000);
  EXPECT_EQ(Frames(scroll, 70'000, 70'000 + AutoScroll::kChapterStartHoldMs), 0);
  EXPECT_NEAR(Frames(scroll, 70'000 + AutoScroll::kChapterStartHoldMs,
                  80'000 + AutoScroll::kChapterStartHoldMs),
              100, 1);
}

}  // namespace
