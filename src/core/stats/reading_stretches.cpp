#include "stats/reading_stretches.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

std::tm LocalTime(std::int64_t time) {
  const auto seconds = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace

std::int64_t LocalDay(std::int64_t time) {
  const std::tm local = LocalTime(time);
  return DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                       static_cast<unsigned>(local.tm_mday));
}

std::int64_t NextLocalMidnight(std::int64_t time) {
  std::tm local = LocalTime(time);
  local.tm_mday += 1;
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  const std::int64_t midnight = std::mktime(&local);
  // mktime fails only for times outside time_t: a day later then.
  return midnight > time ? midnight : time + 24 * 60 * 60;
}

ReadingStretchRecorder::ReadingStretchRecorder(Sink finished) : finished_(std::move(finished)) {}

ReadingKind ReadingStretchRecorder::KindNow() const {
  if (listening_) return ReadingKind::kListening;
  return autoScroll_ ? ReadingKind::kAutoScroll : ReadingKind::kReading;
}

bool ReadingStretchRecorder::Counts() const {
  return hasBook_ && (listening_ || visible_);
}

std::int64_t ReadingStretchRecorder::Seen(std::int64_t now) {
  now = std::max(now, lastSeen_);
  Advance(now);
  return now;
}

// Ends the open stretch when `now` shows it has gone idle, then cuts it at
// every local midnight up to `now`.
void ReadingStretchRecorder::Advance(std::int64_t now) {
  if (open_) {
    const bool gap = now - lastSeen_ > kReadingIdleSeconds;
    switch (current_.kind) {
      case ReadingKind::kReading:
        if (now - lastActivity_ >= kReadingIdleSeconds) End(lastActivity_);
        break;
      case ReadingKind::kAutoScroll: {
        const std::int64_t limit = lastInput_ + kAutoScrollWithoutInputSeconds;
        if (gap || now >= limit)
          End(std::min(gap ? lastSeen_ : now, limit));
        else
          lastActivity_ = now;
        break;
      }
      case ReadingKind::kListening:
        if (gap)
          End(lastSeen_);
        else
          lastActivity_ = now;
        break;
    }
  }
  while (open_) {
    const std::int64_t midnight = NextLocalMidnight(current_.startedAt);
    if (midnight > now) break;
    ReadingStretch before = current_;
    before.endedAt = midnight;
    Emit(before);
    current_.startedAt = midnight;
    current_.chars = 0;
    lastActivity_ = std::max(lastActivity_, midnight);
  }
  lastSeen_ = now;
}

// Something happened that keeps a stretch going, or starts one.
void ReadingStretchRecorder::Activity(std::int64_t now) {
  if (!Counts()) return;
  // Auto-scroll past its limit without input is not reading.
  if (KindNow() == ReadingKind::kAutoScroll && now >= lastInput_ + kAutoScrollWithoutInputSeconds)
    return;
  if (open_)
    lastActivity_ = std::max(lastActivity_, now);
  else
    Start(now);
}

void ReadingStretchRecorder::Start(std::int64_t now) {
  open_ = true;
  current_ = ReadingStretch{book_, chapterId_, chapterTitle_, KindNow(), now, now, 0};
  lastActivity_ = now;
}

void ReadingStretchRecorder::End(std::int64_t at) {
  if (!open_) return;
  open_ = false;
  current_.endedAt = std::max(at, current_.startedAt);
  Emit(current_);
}

// Ends the open stretch now when what it holds no longer matches the reader
// (another kind, or the window hidden), then lets the reader's state start
// the next one.
void ReadingStretchRecorder::Restart(std::int64_t now) {
  if (open_ && (current_.kind != KindNow() || !Counts())) End(now);
  Activity(now);
}

// Hands out the stretch unless it is too short to be reading. It never
// spans midnight: Advance cuts the open stretch there before anything later
// is taken in.
void ReadingStretchRecorder::Emit(const ReadingStretch& stretch) {
  if (stretch.endedAt - stretch.startedAt >= kShortestStretchSeconds && finished_)
    finished_(stretch);
}

void ReadingStretchRecorder::BeganReading(std::int64_t now, const BookKey& book,
                                          const GbkText& chapterId, const GbkText& chapterTitle,
                                          std::int64_t place) {
  now = Seen(now);
  End(now);
  hasBook_ = true;
  visible_ = true;
  book_ = book;
  chapterId_ = chapterId;
  chapterTitle_ = chapterTitle;
  place_ = std::max<std::int64_t>(place, 0);
  lastInput_ = now;
  Activity(now);
}

void ReadingStretchRecorder::Input(std::int64_t now) {
  now = Seen(now);
  lastInput_ = now;
  Activity(now);
}

void ReadingStretchRecorder::Scrolled(std::int64_t now, std::int64_t place) {
  now = Seen(now);
  place = std::max<std::int64_t>(place, 0);
  const std::int64_t moved = place - place_;
  place_ = place;
  Activity(now);
  if (open_ && moved > 0 && moved <= kLongestCountedMove) current_.chars += moved;
}

void ReadingStretchRecorder::ChapterChanged(std::int64_t now, const GbkText& chapterId,
                                            const GbkText& chapterTitle, std::int64_t place) {
  now = Seen(now);
  End(now);
  chapterId_ = chapterId;
  chapterTitle_ = chapterTitle;
  place_ = std::max<std::int64_t>(place, 0);
  Activity(now);
}

void ReadingStretchRecorder::Hidden(std::int64_t now) {
  now = Seen(now);
  visible_ = false;
  if (open_ && current_.kind != ReadingKind::kListening) End(now);
}

void ReadingStretchRecorder::Shown(std::int64_t now) {
  now = Seen(now);
  visible_ = true;
  lastInput_ = now;
  Activity(now);
}

void ReadingStretchRecorder::AutoScrollStarted(std::int64_t now) {
  now = Seen(now);
  autoScroll_ = true;
  lastInput_ = now;
  Restart(now);
}

void ReadingStretchRecorder::AutoScrollStopped(std::int64_t now) {
  now = Seen(now);
  autoScroll_ = false;
  lastInput_ = now;
  Restart(now);
}

void ReadingStretchRecorder::ListeningStarted(std::int64_t now) {
  now = Seen(now);
  listening_ = true;
  Restart(now);
}

void ReadingStretchRecorder::ListeningStopped(std::int64_t now) {
  now = Seen(now);
  listening_ = false;
  lastInput_ = now;
  Restart(now);
}

void ReadingStretchRecorder::Closed(std::int64_t now) {
  now = Seen(now);
  End(now);
  hasBook_ = false;
  autoScroll_ = false;
  listening_ = false;
}

void ReadingStretchRecorder::Tick(std::int64_t now) {
  now = Seen(now);
  // Auto-scroll and listening go on by themselves: a tick is their activity,
  // and starts a stretch again after a gap in the ticks.
  if (KindNow() != ReadingKind::kReading) Activity(now);
}
