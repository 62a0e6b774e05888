// What a sync decides: local changes stamped, shelves united with removal
// markers, and the latest reading offered rather than taken.

#include "sync/sync_merge.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/gbk_literal.h"

namespace {

// Two machine ids. Compared as strings, kTheirs is the higher one, which decides the tie cases
// below.
const std::string kMine = "1111111111111111";
const std::string kTheirs = "2222222222222222";
// The two books share a site and differ only in id.
const BookKey kBook{"sample-site", "10001"};
const BookKey kOtherBook{"sample-site", "10002"};

// A listed book with a GBK title and default values for everything else.
BookRecord Book(const BookKey& key) {
  BookRecord book;
  book.key = key;
  book.title = "书名"_gbk;
  book.onShelf = true;
  return book;
}

// readAt becomes updatedAt in seconds, and textOffset is -1. Chapter n gets id 1000000 + n and the
// title "第n章".
ReadingProgress Place(int chapter, double fraction, std::int64_t readAt) {
  return {std::to_string(1000000 + chapter),
          "第"_gbk + std::to_string(chapter) + "章"_gbk,
          chapter,
          fraction,
          readAt,
          -1};
}

TEST(SyncMergeTest, LocalChangesGetStampsAndUnchangedOnesKeepTheirs) {
  std::int64_t wall = 1'000'000;
  HybridClock clock([&wall] { return wall; });
  SyncFile own;
  own.machine = kMine;

  // In the second argument, the first list holds the books on the shelf and the second holds each
  // book's reading place.
  RecordLocalChanges(&own, {{}, {{kBook, Place(3, 0.5, 900)}}}, clock);
  ASSERT_EQ(own.progress.size(), 1u);
  // A reading is stamped by when it was saved, not when it was noticed.
  EXPECT_EQ(own.progress[0].stamp, (HlcStamp{900'000, 0}));
  const HlcStamp read = own.progress[0].stamp;

  // The same place passed again keeps its stamp. The new shelf book takes the wall clock,
  // {1'000'000, 0}.
  RecordLocalChanges(&own, {{Book(kBook)}, {{kBook, Place(3, 0.5, 900)}}}, clock);
  ASSERT_EQ(own.shelf.size(), 1u);
  EXPECT_TRUE(own.shelf[0].onShelf);
  EXPECT_EQ(own.shelf[0].machine, kMine);
  const HlcStamp added = own.shelf[0].stamp;
  EXPECT_EQ(added, (HlcStamp{1'000'000, 0}));
  EXPECT_EQ(own.progress[0].stamp, read);

  wall += 5000;
  // Five seconds later the same state is passed again, and neither stamp moves.
  RecordLocalChanges(&own, {{Book(kBook)}, {{kBook, Place(3, 0.5, 900)}}}, clock);
  EXPECT_EQ(own.shelf[0].stamp, added);
  EXPECT_EQ(own.progress[0].stamp, read);

  wall += 5000;
  // The book is no longer in the shelf list, so it stays as a marker with onShelf false and a
  // newer stamp. The new place is stamped from 1010 s.
  RecordLocalChanges(&own, {{}, {{kBook, Place(4, 0.1, 1010)}}}, clock);
  EXPECT_FALSE(own.shelf[0].onShelf) << "taken off: a removal marker";
  EXPECT_GT(own.shelf[0].stamp, added);
  EXPECT_GT(own.progress[0].stamp, read);
  EXPECT_EQ(own.progress[0].place.chapterIndex, 4);
  // The file keeps the clock's latest stamp so that a later run can continue from it.
  EXPECT_EQ(own.clock, clock.Last());
}

// Readings noticed together with shelf changes keep their own times: the
// shelf's "now" does not pass them first.
TEST(SyncMergeTest, ReadingsNoticedWithShelfChangesKeepTheirTimes) {
  // Both readings are older than the fixed wall clock of 2'000'000 ms. Each must still be stamped
  // at exactly updatedAt × 1000 with counter 0. The two shelf entries share one millisecond and
  // count 0 and 1.
  HybridClock clock([] { return std::int64_t{2'000'000}; });
  SyncFile own;
  own.machine = kMine;
  RecordLocalChanges(&own,
                     {{Book(kBook), Book(kOtherBook)},
                      {{kBook, Place(1, 0, 1500)}, {kOtherBook, Place(2, 0, 1200)}}},
                     clock);
  ASSERT_EQ(own.progress.size(), 2u);
  for (const SyncProgressEntry& entry : own.progress) {
    EXPECT_EQ(entry.stamp, (HlcStamp{entry.place.updatedAt * 1000, 0}));
  }
  ASSERT_EQ(own.shelf.size(), 2u);
  EXPECT_EQ(own.shelf[0].stamp, (HlcStamp{2'000'000, 0}));
  EXPECT_EQ(own.shelf[1].stamp, (HlcStamp{2'000'000, 1}));
}

// Each case merges one remote shelf entry into an own file that may be empty. Each case checks
// what was reported as added or removed and whether the book ends on the shelf.
TEST(SyncMergeTest, TheLatestShelfEntryWinsAndRemovalsStay) {
  struct {
    const char* what;
    std::optional<SyncShelfEntry> mine;
    SyncShelfEntry theirs;
    bool added;
    bool removed;
    bool onShelfAfter;
  } const cases[] = {
      {"a book only they have",
       std::nullopt,
       {kBook, "t", "", true, {10, 0}, kTheirs},
       true,
       false,
       true},
      {"a removal of a book I never had",
       std::nullopt,
       {kBook, "", "", false, {10, 0}, kTheirs},
       false,
       false,
       false},
      {"their later removal",
       SyncShelfEntry{kBook, "t", "", true, {10, 0}, kMine},
       {kBook, "t", "", false, {20, 0}, kTheirs},
       false,
       true,
       false},
      {"their older listing does not bring my removal back",
       SyncShelfEntry{kBook, "t", "", false, {30, 0}, kMine},
       {kBook, "t", "", true, {20, 0}, kTheirs},
       false,
       false,
       false},
      {"their later adding after my removal",
       SyncShelfEntry{kBook, "t", "", false, {30, 0}, kMine},
       {kBook, "t", "", true, {40, 0}, kTheirs},
       true,
       false,
       true},
      {"one stamp: the higher machine wins",
       SyncShelfEntry{kBook, "t", "", true, {50, 0}, kMine},
       {kBook, "t", "", false, {50, 0}, kTheirs},
       false,
       true,
       false},
  };
  for (const auto& c : cases) {
    SyncFile own;
    own.machine = kMine;
    if (c.mine) own.shelf.push_back(*c.mine);
    SyncFile theirs;
    theirs.machine = kTheirs;
    theirs.shelf.push_back(c.theirs);
    // MergeSyncFiles changes own in place and reports the shelf changes it made.
    const SyncMergeResult merge = MergeSyncFiles(&own, {theirs});
    EXPECT_EQ(merge.shelfAdded.size(), c.added ? 1u : 0u) << c.what;
    EXPECT_EQ(merge.shelfRemoved.size(), c.removed ? 1u : 0u) << c.what;
    // Own always ends with one entry. Even a removal marker for a book it never had is kept.
    ASSERT_EQ(own.shelf.size(), 1u) << c.what;
    EXPECT_EQ(own.shelf[0].onShelf, c.onShelfAfter) << c.what;
  }
}

// A remote place is offered when it is the latest stamp for the book, or when own has no place for
// that book. A remote place equal to own's is never offered.
TEST(SyncMergeTest, AnotherComputersLaterPlaceIsOfferedNotTaken) {
  const SyncProgressEntry mine{kBook, Place(3, 0.5, 100), {100'000, 0}, kMine};
  struct {
    const char* what;
    bool haveMine;
    SyncProgressEntry theirs;
    bool offered;
  } const cases[] = {
      {"later, elsewhere", true, {kBook, Place(7, 0.2, 200), {200'000, 0}, kTheirs}, true},
      {"later, the same place", true, {kBook, Place(3, 0.5, 200), {200'000, 0}, kTheirs}, false},
      {"older, elsewhere", true, {kBook, Place(7, 0.2, 50), {50'000, 0}, kTheirs}, false},
      {"a book I never read", false, {kBook, Place(7, 0.2, 50), {50'000, 0}, kTheirs}, true},
      {"one stamp, the higher machine",
       true,
       {kBook, Place(9, 0, 100), {100'000, 0}, kTheirs},
       true},
  };
  for (const auto& c : cases) {
    SyncFile own;
    own.machine = kMine;
    if (c.haveMine) own.progress.push_back(mine);
    SyncFile theirs;
    theirs.machine = kTheirs;
    theirs.progress.push_back(c.theirs);
    // Stamps {100'000, 0} tie in the last case, and kTheirs, the higher machine, wins.
    const SyncMergeResult merge = MergeSyncFiles(&own, {theirs});
    ASSERT_EQ(merge.offers.size(), c.offered ? 1u : 0u) << c.what;
    if (c.offered) {
      EXPECT_TRUE(merge.offers[0].SamePlace(c.theirs)) << c.what;
    }
    // My own place stays mine in my file either way.
    if (c.haveMine) {
      ASSERT_EQ(own.progress.size(), 1u);
      EXPECT_TRUE(own.progress[0].SamePlace(mine)) << c.what;
    }
  }
}

// For each book, the highest stamp across all remote files is offered. kBook takes 400'000 from
// the third file, giving chapter 8. kOtherBook takes 100'000 from the second file, giving chapter
// 1.
TEST(SyncMergeTest, TheLatestOfSeveralComputersIsOffered) {
  SyncFile own;
  own.machine = kMine;
  SyncFile second;
  second.machine = kTheirs;
  second.progress.push_back({kBook, Place(5, 0, 10), {300'000, 0}, kTheirs});
  second.progress.push_back({kOtherBook, Place(1, 0, 10), {100'000, 0}, kTheirs});
  SyncFile third;
  third.machine = "3333333333333333";
  third.progress.push_back({kBook, Place(8, 0, 10), {400'000, 0}, third.machine});
  third.progress.push_back({kOtherBook, Place(2, 0, 10), {50'000, 0}, third.machine});
  const SyncMergeResult merge = MergeSyncFiles(&own, {second, third});
  ASSERT_EQ(merge.offers.size(), 2u);
  for (const SyncProgressEntry& offer : merge.offers) {
    EXPECT_EQ(offer.place.chapterIndex, offer.key == kBook ? 8 : 1);
  }
}

}  // namespace
