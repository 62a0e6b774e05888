// The reader's decisions on plain inputs: places in a chapter's text, where
// a resume goes, when the reader's place is recorded, and which of several
// loads is the newest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "base/gbk_literal.h"
#include "reader/newest_load.h"
#include "reader/reader_book.h"
#include "reader/resume.h"
#include "reader/text_position.h"

namespace {

// Builds a book at a fixed site and id whose chapters carry the given numbers in list order. Each
// title is "c" followed by the number, which lets the recording test below check a title from its
// chapter id. The last two chapter fields are -1 and false for every chapter.
ReaderBook BookWith(const std::vector<long long>& numbers) {
  ReaderBook book;
  book.site = "http://example.com";
  book.id = "10001";
  for (long long number : numbers)
    book.chapters.push_back({number, "c" + NumberToText(number), -1, false});
  return book;
}

}  // namespace

// Each paragraph counts two full-width indent spaces, its characters and one line end. Leading and
// trailing spaces (&nbsp;, full-width, plain) are trimmed, so the empty paragraph between two <br>
// adds nothing. Script bodies count nothing, and an entity such as &lt; is one character.
TEST(TextPositionTest, ChapterLengthCountsThePlainTextsCharacters) {
  const struct {
    GbkText html;
    std::int64_t length;
  } cases[] = {
      {"", 0},
      {"<script>var x = 1;</script>", 0},
      // Every paragraph: two full-width spaces, its characters, a line end.
      {"abc", 2 + 3 + 1},
      {"<p>甲乙</p><p>丙</p>"_gbk, (2 + 2 + 1) + (2 + 1 + 1)},
      {"&nbsp;&nbsp;&nbsp;&nbsp;甲<br><br>　乙c "_gbk, (2 + 1 + 1) + (2 + 2 + 1)},
      {"a&lt;b", 2 + 3 + 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ChapterTextLength(c.html), c.length) << c.html;
}

TEST(TextPositionTest, OffsetsAndFractionsStayInsideTheText) {
  const double nan = std::nan("");
  const double infinity = std::numeric_limits<double>::infinity();
  // Lengths of zero or below give offset 0. NaN gives 0 and infinity gives the whole length; other
  // fractions are clamped to 0..1 first. {3, 0.5} gives 1.5, which comes out as 2. The
  // five-billion case checks the offset is not cut to 32 bits.
  const struct {
    std::int64_t length;
    double fraction;
    std::int64_t offset;
  } toOffset[] = {{100, 0.5, 50}, {100, 0, 0},    {100, 1, 100},     {100, -1, 0},
                  {100, 2, 100},  {100, nan, 0},  {100, infinity, 100}, {3, 0.5, 2},
                  {0, 0.5, 0},    {-5, 0.5, 0},   {5'000'000'000, 0.5, 2'500'000'000}};
  for (const auto& c : toOffset)
    EXPECT_EQ(OffsetAtFraction(c.length, c.fraction), c.offset) << c.length << " " << c.fraction;

  // The offset is held to 0..length before dividing, so -3 gives 0 and 200 of 100 gives 1. A
  // length of zero or below gives 0 rather than dividing by it.
  const struct {
    std::int64_t length;
    std::int64_t offset;
    double fraction;
  } toFraction[] = {{100, 50, 0.5}, {100, -3, 0}, {100, 200, 1}, {0, 5, 0}, {-1, 0, 0}, {4, 1, 0.25}};
  for (const auto& c : toFraction)
    EXPECT_DOUBLE_EQ(FractionAtOffset(c.length, c.offset), c.fraction) << c.length << " " << c.offset;

  // Every offset of a text survives the way through a fraction and back.
  for (std::int64_t length : {1, 7, 1000, 123457}) {
    // A step of 1 + length/50 takes about fifty offsets per length. For length 1 the step is 1, so
    // both 0 and 1 are tried.
    for (std::int64_t offset = 0; offset <= length; offset += 1 + length / 50)
      EXPECT_EQ(OffsetAtFraction(length, FractionAtOffset(length, offset)), offset) << length;
  }
}

// Number 12 sits at rows 1 and 3. The hint row wins when it holds the number ({12, 3} gives 3).
// Otherwise the first match wins: hint 2 holds 13, so {12, 2} gives 1. Hints out of range (99, -5)
// are ignored, and an absent number gives -1.
TEST(ReaderBookTest, FindsAChapterAtItsHintFirst) {
  const ReaderBook book = BookWith({11, 12, 13, 12});
  const struct {
    long long number;
    int hint;
    int index;
  } cases[] = {{13, -1, 2}, {12, 3, 3}, {12, 1, 1}, {12, 2, 1}, {12, 99, 1}, {14, 0, -1}, {11, -5, 0}};
  for (const auto& c : cases) EXPECT_EQ(book.IndexOf(c.number, c.hint), c.index) << c.number;

  // Current() is null while current is unset and when current lies past the last row (4 of rows
  // 0..3). Key() pairs the site with the id.
  ReaderBook open = book;
  EXPECT_EQ(open.Current(), nullptr);
  open.current = 2;
  ASSERT_NE(open.Current(), nullptr);
  EXPECT_EQ(open.Current()->number, 13);
  open.current = 4;
  EXPECT_EQ(open.Current(), nullptr);
  EXPECT_EQ(open.Key(), (BookKey{"http://example.com", "10001"}));
}

// The stored id is looked up with the stored row as hint, which picks row 3 of the duplicate 12s.
// A moved row falls back to the first match. An id missing from an unfinished list means wait.
// From a complete list, the same row opens at fraction 0 with no text offset if that row exists,
// else nothing. A fraction of 3.0 is clamped to 1.0.
TEST(ResumeTest, DecisionsForTheStoredPlace) {
  using Kind = ResumeDecision::Kind;
  const struct {
    const char* what;
    std::vector<long long> list;
    bool complete;
    ReadingProgress stored;
    Kind kind;
    int index;
    double fraction;
    std::int64_t textOffset;
  } cases[] = {
      {"found", {11, 12, 13, 15}, false, {"13", "", 0, 0.4, 0, 77}, Kind::kOpen, 2, 0.4, 77},
      {"found by its row", {11, 12, 13, 12}, true, {"12", "", 3, 0.5, 0, -1}, Kind::kOpen, 3, 0.5, -1},
      {"row moved", {11, 12, 13}, true, {"12", "", 9, 0.5, 0, 8}, Kind::kOpen, 1, 0.5, 8},
      {"still coming", {11, 12}, false, {"99", "", 1, 0.5, 0, 8}, Kind::kWait, -1, 0, -1},
      {"nothing yet", {}, false, {"11", "", 0, 0.5, 0, -1}, Kind::kWait, -1, 0, -1},
      {"gone: same row", {11, 12, 13}, true, {"99", "", 2, 0.7, 0, 40}, Kind::kOpen, 2, 0, -1},
      {"gone, list too short", {11, 12, 13}, true, {"99", "", 3, 0.7, 0, 40}, Kind::kNothing, -1, 0,
       -1},
      {"empty whole list", {}, true, {"11", "", 0, 0.5, 0, -1}, Kind::kNothing, -1, 0, -1},
      {"fraction out of range", {11}, true, {"11", "", 0, 3.0, 0, -1}, Kind::kOpen, 0, 1.0, -1},
  };
  for (const auto& c : cases) {
    const ResumeDecision decision = DecideResume(c.stored, BookWith(c.list), c.complete);
    EXPECT_EQ(decision.kind, c.kind) << c.what;
    // The row is compared only for kOpen; for other kinds the value is compared with itself.
    EXPECT_EQ(decision.index, c.kind == Kind::kOpen ? c.index : decision.index) << c.what;
    if (c.kind != Kind::kOpen) continue;
    EXPECT_DOUBLE_EQ(decision.fraction, c.fraction) << c.what;
    EXPECT_EQ(decision.textOffset, c.textOffset) << c.what;
  }
}

// A known positive length and a text offset of 0 or more make the fraction FractionAtOffset: 50 of
// 200 gives 0.25, and 50 of 20 is clamped to 1.0. With length -1 or 0, or offset -1, the stored
// fraction 0.9 is kept.
TEST(ResumeTest, TheTextOffsetPlacesTheChapterOnceItsLengthIsKnown) {
  ResumeDecision decision;
  decision.kind = ResumeDecision::Kind::kOpen;
  decision.fraction = 0.9;
  decision.textOffset = 50;
  EXPECT_DOUBLE_EQ(decision.FractionFor(200), 0.25);
  EXPECT_DOUBLE_EQ(decision.FractionFor(20), 1.0);  // the chapter got shorter
  EXPECT_DOUBLE_EQ(decision.FractionFor(-1), 0.9);  // length not known
  EXPECT_DOUBLE_EQ(decision.FractionFor(0), 0.9);
  decision.textOffset = -1;
  EXPECT_DOUBLE_EQ(decision.FractionFor(200), 0.9);
}

// A show asks for a record now. The first scroll after a record asks for one later, and further
// scrolls return kNone until Recorded() is called. Closing records now once something is shown.
// 0.75 of 200 becomes offset 150. A show without a restore starts at fraction 0, and a scroll to
// 2.0 is clamped to 1.0, giving offset 10. A row outside the list, or a book without id, records
// nothing.
TEST(ProgressRecordingTest, RecordsNowOnShowAndCloseLaterOnScroll) {
  using Action = ProgressRecording::Action;
  struct Shown {
    int index;
    std::int64_t length;
    std::optional<double> restore;
  };
  struct Scrolled {
    double fraction;
  };
  struct Closing {};
  struct Recorded {};
  using Event = std::variant<Shown, Scrolled, Closing, Recorded>;
  struct Step {
    Event event;
    Action action;  // ignored for Recorded
  };
  struct Place {
    const char* chapterId;
    int index;
    double fraction;
    std::int64_t textOffset;
  };
  const ReaderBook book = BookWith({11, 12, 13});
  ReaderBook noId = book;
  noId.id.clear();
  const struct {
    const char* what;
    const ReaderBook* book;
    std::vector<Step> steps;
    std::optional<Place> place;
  } cases[] = {
      {"nothing shown",
       &book,
       {{Scrolled{0.5}, Action::kNone}, {Closing{}, Action::kNone}},
       std::nullopt},
      {"scrolls after a show wait for one record",
       &book,
       {{Shown{1, 200, {}}, Action::kRecordNow},
        {Scrolled{0.25}, Action::kRecordLater},
        {Scrolled{0.5}, Action::kNone},
        {Recorded{}, Action::kNone},
        {Scrolled{0.75}, Action::kRecordLater},
        {Closing{}, Action::kRecordNow}},
       Place{"12", 1, 0.75, 150}},
      {"a restored place, text length not known",
       &book,
       {{Shown{2, -1, 0.4}, Action::kRecordNow}},
       Place{"13", 2, 0.4, -1}},
      {"another chapter starts at its top",
       &book,
       {{Shown{0, 10, 0.6}, Action::kRecordNow},
        {Scrolled{0.3}, Action::kRecordLater},
        {Shown{1, 10, {}}, Action::kRecordNow},
        {Scrolled{2.0}, Action::kRecordLater}},
       Place{"12", 1, 1.0, 10}},
      {"a row outside the list",
       &book,
       {{Shown{3, 10, {}}, Action::kNone}, {Scrolled{0.5}, Action::kNone}},
       std::nullopt},
      {"a book without id", &noId, {{Shown{0, 10, {}}, Action::kNone}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // A fresh recording per case keeps the pending-record state of one case out of the next.
    ProgressRecording recording;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      if (const auto* shown = std::get_if<Shown>(&step.event)) {
        EXPECT_EQ(recording.ChapterShown(*c.book, shown->index, shown->length, shown->restore),
                  step.action)
            << c.what << " step " << i;
      } else if (const auto* scrolled = std::get_if<Scrolled>(&step.event)) {
        EXPECT_EQ(recording.Scrolled(scrolled->fraction), step.action) << c.what << " step " << i;
      } else if (std::holds_alternative<Closing>(step.event)) {
        EXPECT_EQ(recording.Closing(), step.action) << c.what << " step " << i;
      } else {
        // Recorded() returns nothing to check; it only tells the recording that the asked-for
        // write happened, so the next scroll may ask again.
        recording.Recorded();
      }
    }
    const std::optional<ReadingProgress> place = recording.Place();
    ASSERT_EQ(place.has_value(), c.place.has_value()) << c.what;
    if (!place) continue;
    EXPECT_EQ(place->chapterId, c.place->chapterId) << c.what;
    EXPECT_EQ(place->chapterTitle, std::string("c") + c.place->chapterId) << c.what;
    EXPECT_EQ(place->chapterIndex, c.place->index) << c.what;
    EXPECT_DOUBLE_EQ(place->fraction, c.place->fraction) << c.what;
    EXPECT_DOUBLE_EQ(recording.Fraction(), c.place->fraction) << c.what;
    EXPECT_EQ(place->textOffset, c.place->textOffset) << c.what;
  }
}

// Each Start() supersedes the tickets before it from the same owner. IsNewest also rejects tickets
// started by a different owner. A default ticket answers Current() as true.
TEST(NewestLoadTest, OnlyTheLastStartedLoadIsCurrent) {
  NewestLoad loads;
  const LoadTicket first = loads.Start();
  EXPECT_TRUE(first.Current());
  EXPECT_TRUE(loads.IsNewest(first));
  const LoadTicket second = loads.Start();
  EXPECT_FALSE(first.Current());
  EXPECT_FALSE(loads.IsNewest(first));
  EXPECT_TRUE(second.Current());

  // Another owner's ticket is never this one's newest.
  NewestLoad other;
  EXPECT_FALSE(other.IsNewest(second));
  EXPECT_FALSE(loads.IsNewest(other.Start()));
  // A ticket of no load never stops a job.
  EXPECT_TRUE(LoadTicket{}.Current());
}

// Eight threads each start 200 loads, and each thread appends only to its own vector, so the
// vectors need no lock.
TEST(NewestLoadTest, TicketsAcrossThreadsAndAfterTheOwnerIsGone) {
  auto loads = std::make_unique<NewestLoad>();
  constexpr int kThreads = 8;
  constexpr int kStartsEach = 200;
  std::vector<std::vector<LoadTicket>> tickets(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kStartsEach; ++i) {
        tickets[static_cast<std::size_t>(t)].push_back(loads->Start());
        // Asked while others start: never crashes, may be either.
        (void)tickets[static_cast<std::size_t>(t)].front().Current();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  // Every start got its own place; exactly the one that came last is current.
  std::vector<int> generations;
  int current = 0;
  for (const auto& list : tickets) {
    for (const LoadTicket& ticket : list) {
      generations.push_back(ticket.generation);
      if (ticket.Current()) ++current;
    }
  }
  std::sort(generations.begin(), generations.end());
  // Once sorted, no two neighbours are equal, so all 1600 generations differ.
  EXPECT_EQ(std::adjacent_find(generations.begin(), generations.end()), generations.end());
  EXPECT_EQ(current, 1);

  // The owner goes first: the tickets still answer, and the last stays current.
  const LoadTicket last = [&] {
    for (const auto& list : tickets)
      for (const LoadTicket& ticket : list)
        if (ticket.Current()) return ticket;
    return LoadTicket{};
  }();
  ASSERT_NE(last.newest, nullptr);
  // The state a ticket points at outlives its owner, so Current() still answers after the reset.
  loads.reset();
  EXPECT_TRUE(last.Current());
  // Thread 0 started 199 more loads after its first ticket, so that ticket can never be the last.
  EXPECT_FALSE(tickets[0].front().Current());
}
