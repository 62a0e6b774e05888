#pragma once

// Stretches of reading: the reader reports what happens (reading began,
// input, scrolls, the window hidden or shown, chapter changes, auto-scroll
// and listening starting and stopping, the window closing, and a periodic
// tick) with times from its own clock, and the recorder hands out each
// finished stretch. It has no threads or timers of its own: the caller's
// tick (every few seconds) is what notices an idle reader or midnight.
//
// The rules:
//  - A reading stretch goes on while input or scrolls come less than
//    kReadingIdleSeconds apart; once that much time passes without either
//    it ends at the last of them (the idle time is not counted).
//  - Hiding or minimising the window (the boss key too) ends a reading or
//    auto-scroll stretch at that moment; showing it again counts as input.
//  - Auto-scroll counts as reading while it runs in a visible window, up
//    to kAutoScrollWithoutInputSeconds after the last input; its stretch
//    then ends at that limit, and the next input starts a new one.
//  - Listening counts while it runs, whether the window is shown or not
//    (the reader is heard, not looked at).
//  - A stretch holds one book, one chapter and one kind: a chapter change
//    or a change of kind ends it and starts the next at the same moment.
//  - A stretch never spans local midnight: at midnight (local time zone) it
//    is cut, the part before going to the old day, the rest to the new.
//  - Ticking kinds (auto-scroll, listening) end at the last tick or event
//    seen when the next comes more than kReadingIdleSeconds later (the
//    computer slept, or the caller stopped ticking); the next tick starts
//    a new stretch while they still run.
//  - A time earlier than one already seen counts as that one (a clock set
//    back never makes a negative stretch).
//  - Stretches shorter than kShortestStretchSeconds are dropped.
//
// Characters passed: only forward movement within one chapter counts, never
// backward; moving to another chapter counts nothing for the move itself,
// and one move farther than kLongestCountedMove characters is a jump (the
// End key, a drag of the scroll bar, a search hit), not reading, and counts
// nothing either.

#include <cstdint>
#include <functional>

#include "library/library_store.h"

// Stored as numbers in the library: never renumber.
enum class ReadingKind : int { kReading = 0, kAutoScroll = 1, kListening = 2 };

struct ReadingStretch {
  BookKey book;
  GbkText chapterId;
  GbkText chapterTitle;
  ReadingKind kind = ReadingKind::kReading;
  std::int64_t startedAt = 0;  // seconds since 1970-01-01 (UTC)
  std::int64_t endedAt = 0;
  std::int64_t chars = 0;  // characters passed, never negative

  bool operator==(const ReadingStretch&) const = default;
};

inline constexpr std::int64_t kReadingIdleSeconds = 120;
inline constexpr std::int64_t kAutoScrollWithoutInputSeconds = 30 * 60;
inline constexpr std::int64_t kShortestStretchSeconds = 5;
inline constexpr std::int64_t kLongestCountedMove = 4000;

// The local day (days since 1970-01-01 of the local calendar date) that
// `time` falls on, in the process's time zone.
std::int64_t LocalDay(std::int64_t time);
// The first moment of the local day after the one `time` falls on.
std::int64_t NextLocalMidnight(std::int64_t time);

class ReadingStretchRecorder final {
 public:
  using Sink = std::function<void(const ReadingStretch&)>;

  // `finished` is called with each stretch as it ends, in time order.
  explicit ReadingStretchRecorder(Sink finished);
  ReadingStretchRecorder(const ReadingStretchRecorder&) = delete;
  ReadingStretchRecorder& operator=(const ReadingStretchRecorder&) = delete;

  // A book opened at `place` (characters into the chapter's text); ends the
  // stretch of any book before. The window counts as shown.
  void BeganReading(std::int64_t now, const BookKey& book, const GbkText& chapterId,
                    const GbkText& chapterTitle, std::int64_t place);
  // The user did something in the window (a key, a click, the wheel).
  void Input(std::int64_t now);
  // The place moved to `place`, by the user or by auto-scroll. A move the
  // user made is reported as Input too: only input pushes auto-scroll's
  // limit on.
  void Scrolled(std::int64_t now, std::int64_t place);
  void ChapterChanged(std::int64_t now, const GbkText& chapterId, const GbkText& chapterTitle,
                      std::int64_t place);
  void Hidden(std::int64_t now);
  void Shown(std::int64_t now);
  void AutoScrollStarted(std::int64_t now);
  void AutoScrollStopped(std::int64_t now);
  void ListeningStarted(std::int64_t now);
  void ListeningStopped(std::int64_t now);
  // The reader closed: the open stretch ends, and nothing is recorded until
  // reading begins again.
  void Closed(std::int64_t now);
  // Called every few seconds: ends an idle stretch, cuts one at midnight.
  void Tick(std::int64_t now);

  // Whether a stretch is open now.
  bool Recording() const { return open_; }

 private:
  ReadingKind KindNow() const;
  bool Counts() const;
  std::int64_t Seen(std::int64_t now);
  void Advance(std::int64_t now);
  void Activity(std::int64_t now);
  void Start(std::int64_t now);
  void End(std::int64_t at);
  void Restart(std::int64_t now);
  void Emit(const ReadingStretch& stretch);

  Sink finished_;
  bool hasBook_ = false;
  bool visible_ = true;
  bool autoScroll_ = false;
  bool listening_ = false;
  BookKey book_;
  GbkText chapterId_;
  GbkText chapterTitle_;
  std::int64_t place_ = 0;
  std::int64_t lastSeen_ = 0;   // the latest time reported
  std::int64_t lastInput_ = 0;  // the latest input (for auto-scroll's limit)

  bool open_ = false;
  ReadingStretch current_;
  std::int64_t lastActivity_ = 0;  // where the open stretch ends if nothing more comes
};
