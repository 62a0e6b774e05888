// The recorder of reading stretches, driven by scripts of the reader's
// events on a clock the test sets: when a stretch ends, what kind it is,
// how many characters it passed, and where midnight cuts it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stats/fixed_time_zone.h"
#include "stats/reading_stretches.h"

namespace {

// Every script reads the same book; only the chapter changes.
const BookKey kBook{"sample-site", "10001"};

// The script vocabulary; kChapter packs two numbers in place, so 200 gives "c2" at 200 and 10200
// gives "c3" at 200.
enum class Event {
  kBegin,  // reading began at `place`, in chapter "c1"
  kInput,
  kScroll,   // to `place`
  kChapter,  // chapter changed to "c<place / 10000 + 2>" at `place % 10000`
  kHide,
  kShow,
  kAutoOn,
  kAutoOff,
  kListenOn,
  kListenOff,
  kClose,
  kTick,
  kTicksTo,  // a tick every 30 seconds from the previous time up to `at`
};

// The time is in seconds from the base the script is run at.
struct Step {
  Event event;
  std::int64_t at;
  std::int64_t place = 0;
};

// Times are relative to the base; most stretches are plain reading in the first chapter.
struct Expected {
  std::int64_t start;
  std::int64_t end;
  std::int64_t chars;
  ReadingKind kind = ReadingKind::kReading;
  std::string chapter = "c1";
};

struct Script {
  const char* what;
  std::vector<Step> steps;
  std::vector<Expected> stretches;
};

// Replays the steps on one recorder and collects every stretch it hands back through the callback,
// in that order.
std::vector<ReadingStretch> Record(const std::vector<Step>& steps, std::int64_t base) {
  std::vector<ReadingStretch> finished;
  ReadingStretchRecorder recorder([&](const ReadingStretch& s) { finished.push_back(s); });
  std::int64_t last = 0;
  for (const Step& step : steps) {
    const std::int64_t at = base + step.at;
    switch (step.event) {
      case Event::kBegin:
        recorder.BeganReading(at, kBook, "c1", "Chapter 1", step.place);
        break;
      case Event::kInput:
        recorder.Input(at);
        break;
      case Event::kScroll:
        recorder.Scrolled(at, step.place);
        break;
      case Event::kChapter: {
        const std::string id = "c" + std::to_string(step.place / 10000 + 2);
        recorder.ChapterChanged(at, id, "Chapter " + id, step.place % 10000);
        break;
      }
      case Event::kHide:
        recorder.Hidden(at);
        break;
      case Event::kShow:
        recorder.Shown(at);
        break;
      case Event::kAutoOn:
        recorder.AutoScrollStarted(at);
        break;
      case Event::kAutoOff:
        recorder.AutoScrollStopped(at);
        break;
      case Event::kListenOn:
        recorder.ListeningStarted(at);
        break;
      case Event::kListenOff:
        recorder.ListeningStopped(at);
        break;
      case Event::kClose:
        recorder.Closed(at);
        break;
      case Event::kTick:
        recorder.Tick(at);
        break;
      case Event::kTicksTo:
        // Ticks start 30 seconds after the previous step: after a step at 90, kTicksTo 210 ticks
        // at 120, 150, 180 and 210; a gap under 30 seconds gives none.
        for (std::int64_t t = last + 30; t <= at; t += 30) recorder.Tick(t);
        break;
    }
    // Updated after ticks as well, so a later kTicksTo carries on from here.
    last = at;
  }
  return finished;
}

void ExpectStretches(const Script& script, std::int64_t base) {
  SCOPED_TRACE(script.what);
  const std::vector<ReadingStretch> got = Record(script.steps, base);
  ASSERT_EQ(got.size(), script.stretches.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("stretch " + std::to_string(i));
    EXPECT_EQ(got[i].book, kBook);
    EXPECT_EQ(got[i].startedAt - base, script.stretches[i].start);
    EXPECT_EQ(got[i].endedAt - base, script.stretches[i].end);
    EXPECT_EQ(got[i].chars, script.stretches[i].chars);
    EXPECT_EQ(got[i].kind, script.stretches[i].kind);
    EXPECT_EQ(got[i].chapterId, script.stretches[i].chapter);
  }
}

constexpr auto kAuto = ReadingKind::kAutoScroll;
constexpr auto kListen = ReadingKind::kListening;

TEST(ReadingStretchesTest, EventsMakeTheseStretches) {
  // In the first script the last scroll is at 90 and ticks reach 210, 120 seconds idle, so the
  // stretch ends at 90.
  const std::vector<Script> scripts = {
      {"two idle minutes end the stretch at the last scroll; input starts the next",
       {{Event::kBegin, 0, 0},
        {Event::kScroll, 30, 500},
        {Event::kScroll, 90, 900},
        {Event::kTicksTo, 210},
        {Event::kInput, 300},
        {Event::kClose, 400}},
       {{0, 90, 900}, {300, 400, 0}}},
      {"just under two minutes apart the stretch goes on",
       {{Event::kBegin, 0, 0},
        {Event::kScroll, 119, 300},
        {Event::kScroll, 238, 600},
        {Event::kClose, 300}},
       {{0, 300, 600}}},
      {"an idle reader noticed only by the next input",
       {{Event::kBegin, 0, 0},
        {Event::kScroll, 60, 100},
        {Event::kScroll, 1000, 300},
        {Event::kClose, 1100}},
       {{0, 60, 100}, {1000, 1100, 200}}},
      {"hiding ends the stretch; nothing counts until the window is shown",
       {{Event::kBegin, 0, 0},
        {Event::kScroll, 60, 300},
        {Event::kHide, 100},
        {Event::kTicksTo, 200},
        {Event::kInput, 250},
        {Event::kShow, 300},
        {Event::kScroll, 350, 500},
        {Event::kClose, 400}},
       {{0, 100, 300}, {300, 400, 200}}},
      {"only forward moves within a chapter count, a jump does not",
       {{Event::kBegin, 0, 1000},
        {Event::kScroll, 10, 1500},
        {Event::kScroll, 20, 800},
        {Event::kScroll, 30, 1300},
        {Event::kScroll, 40, 1300 + kLongestCountedMove + 1},
        {Event::kScroll, 50, 1401 + kLongestCountedMove},
        {Event::kChapter, 60, 200},
        {Event::kScroll, 70, 500},
        {Event::kClose, 80}},
       {{0, 60, 1100}, {60, 80, 300, ReadingKind::kReading, "c2"}}},
      {"auto-scroll counts for thirty minutes after the last input",
       {{Event::kBegin, 0, 0},
        {Event::kAutoOn, 10},
        {Event::kTicksTo, 2400},
        {Event::kScroll, 2410, 900},
        {Event::kInput, 2500},
        {Event::kClose, 2600}},
       {{0, 10, 0}, {10, 10 + kAutoScrollWithoutInputSeconds, 0, kAuto}, {2500, 2600, 0, kAuto}}},
      {"input during auto-scroll pushes its limit on; stopping it goes back to reading",
       {{Event::kBegin, 0, 0},
        {Event::kAutoOn, 0},
        {Event::kTicksTo, 1500},
        {Event::kInput, 1500},
        {Event::kTicksTo, 3000},
        {Event::kAutoOff, 3000},
        {Event::kScroll, 3060, 400},
        {Event::kClose, 3100}},
       {{0, 3000, 0, kAuto}, {3000, 3100, 400}}},
      {"a hidden window ends auto-scroll's stretch too",
       {{Event::kBegin, 0, 0},
        {Event::kAutoOn, 0},
        {Event::kTicksTo, 600},
        {Event::kHide, 600},
        {Event::kTicksTo, 900},
        {Event::kClose, 900}},
       {{0, 600, 0, kAuto}}},
      {"listening goes on while the window is hidden",
       {{Event::kBegin, 0, 0},
        {Event::kListenOn, 60},
        {Event::kHide, 100},
        {Event::kTicksTo, 400},
        {Event::kScroll, 400, 2000},
        {Event::kListenOff, 400},
        {Event::kTicksTo, 600},
        {Event::kClose, 600}},
       {{0, 60, 0}, {60, 400, 2000, kListen}}},
      {"ticks that stop (the computer slept) end a ticking stretch at the last one",
       {{Event::kBegin, 0, 0},
        {Event::kListenOn, 0},
        {Event::kTicksTo, 300},
        {Event::kTick, 5000},
        {Event::kTicksTo, 5100},
        {Event::kClose, 5100}},
       {{0, 300, 0, kListen}, {5000, 5100, 0, kListen}}},
      {"stretches under a few seconds are dropped",
       {{Event::kBegin, 0, 0},
        {Event::kScroll, kShortestStretchSeconds - 1, 50},
        {Event::kTicksTo, 300},
        {Event::kInput, 400},
        {Event::kClose, 400 + kShortestStretchSeconds}},
       {{400, 400 + kShortestStretchSeconds, 0}}},
      {"a clock set back never makes a negative stretch",
       {{Event::kBegin, 100, 0}, {Event::kScroll, 50, 300}, {Event::kClose, 160}},
       {{100, 160, 300}}},
      {"after closing nothing is recorded until reading begins again",
       {{Event::kBegin, 0, 0},
        {Event::kClose, 60},
        {Event::kInput, 70},
        {Event::kScroll, 80, 500},
        {Event::kTicksTo, 300}},
       {{0, 60, 0}}},
  };
  // Base is 10:00 in UTC+8, far from midnight, so no script here is cut by the day's end.
  const FixedTimeZone zone;
  for (const Script& script : scripts) ExpectStretches(script, ChinaTime(2026, 12, 14, 10));
}

// NextLocalMidnight of a midnight is the one after it, not itself.
TEST(ReadingStretchesTest, MidnightCutsAStretchIntoOnePerDay) {
  const FixedTimeZone zone;
  const std::int64_t midnight = ChinaTime(2026, 12, 15);
  ASSERT_EQ(NextLocalMidnight(midnight - 1), midnight);
  ASSERT_EQ(NextLocalMidnight(midnight), ChinaTime(2026, 12, 16));
  ASSERT_EQ(LocalDay(midnight - 1), DayOf(2026, 12, 14));
  ASSERT_EQ(LocalDay(midnight), DayOf(2026, 12, 15));
  // Characters go to the stretch in force when a scroll arrives: in the second script the whole
  // move from 400 to 1000 comes at 60, after midnight, so the new day gets 600.
  const std::vector<Script> scripts = {
      {"noticed by a tick: the characters so far go to the old day",
       {{Event::kBegin, -120, 0},
        {Event::kScroll, -60, 400},
        {Event::kScroll, -10, 700},
        {Event::kTicksTo, 20},
        {Event::kScroll, 40, 900},
        {Event::kClose, 100}},
       {{-120, 0, 700}, {0, 100, 200}}},
      {"noticed by the next scroll alone",
       {{Event::kBegin, -120, 0},
        {Event::kScroll, -30, 400},
        {Event::kScroll, 60, 1000},
        {Event::kClose, 100}},
       {{-120, 0, 400}, {0, 100, 600}}},
      {"listening through midnight",
       {{Event::kBegin, -600, 0},
        {Event::kListenOn, -600},
        {Event::kTicksTo, 600},
        {Event::kListenOff, 600},
        {Event::kClose, 600}},
       {{-600, 0, 0, kListen}, {0, 600, 0, kListen}}},
      {"an idle reader before midnight leaves nothing after it",
       {{Event::kBegin, -300, 0},
        {Event::kScroll, -200, 300},
        {Event::kScroll, -100, 500},
        {Event::kTicksTo, 300},
        {Event::kClose, 300}},
       {{-300, -100, 500}}},
  };
  for (const Script& script : scripts) ExpectStretches(script, midnight);
  // The parts fall on their own days.
  const std::vector<ReadingStretch> parts = Record(scripts[0].steps, midnight);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(LocalDay(parts[0].startedAt), DayOf(2026, 12, 14));
  EXPECT_EQ(LocalDay(parts[1].startedAt), DayOf(2026, 12, 15));
}

}  // namespace
