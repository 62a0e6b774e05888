// Reading ahead: which chapter the plan reads next, a chapter read ahead
// against the sample site (one request, kept, its page written), a prepared
// page that another page replaced, and the turns that keep background
// requests behind the user's.

#include <gtest/gtest.h>

#include <thread>

#include "book_loads_fixture.h"
#include "net/page_fetch.h"
#include "net/request_turns.h"
#include "reader/read_ahead.h"
#include "reader/text_position.h"

namespace {

// Waits until `done` holds, 30 s at most: the machine's speed never decides.
template <typename Condition>
bool Eventually(Condition done) {
  // The deadline comes from the steady clock, so changes to the wall clock do not move it. It
  // polls every 5 ms and returns false on timeout, so the caller's ASSERT fails instead of
  // hanging.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

int RequestsFor(const SampleSite& site, const std::string& path) {
  int count = 0;
  // Only exact path matches count, and each bool adds 0 or 1.
  for (const LoggedRequest& request : site.RequestLog()) count += request.path == path;
  return count;
}

PreparedChapter Prepared(long long number) {
  // Only the number is set. The plan's bookkeeping needs nothing more.
  PreparedChapter chapter;
  chapter.number = number;
  return chapter;
}

}  // namespace

// Step +1 or 0 prefers the next chapter, and step -1 prefers the previous. Either falls back to
// the other neighbour if its own is taken or off the list, and the result is -1 if neither is
// free. For example, shown 0 with step -1 has no previous chapter, so it gives 1.
TEST(ReadAheadPlanTest, ChoosesTheNeighbourNotYetAsked) {
  const struct {
    const char* what;
    int shown, step, count;
    std::vector<int> asked;
    int expected;
  } cases[] = {
      {"forward: the next", 4, +1, 10, {}, 5},
      {"a jump: the next", 4, 0, 10, {}, 5},
      {"back: the previous first", 4, -1, 10, {}, 3},
      {"back, the previous asked: the next", 4, -1, 10, {3}, 5},
      {"back at the first chapter: the next", 0, -1, 10, {}, 1},
      {"the last chapter: none", 9, +1, 10, {}, -1},
      {"the next asked already: none", 4, +1, 10, {5}, -1},
      {"both asked: none", 4, -1, 10, {3, 5}, -1},
      {"nothing shown: none", -1, +1, 10, {}, -1},
      {"a shown index past the list: none", 12, +1, 10, {}, -1},
  };
  for (const auto& c : cases) {
    ReadAheadPlan plan;
    // Asked marks an index as already requested, so Next skips it.
    for (int index : c.asked) plan.Asked(index);
    EXPECT_EQ(plan.Next(c.shown, c.step, c.count), c.expected) << c.what;
  }
}

TEST(ReadAheadPlanTest, KeepsAFewPreparedChaptersAndForgetsThemWithTheList) {
  ReadAheadPlan plan;
  // Four chapters are prepared. The count stays at kMaxPrepared and the oldest, index 1, is the
  // one dropped.
  for (int index = 1; index <= 4; ++index) plan.Prepared(index, Prepared(100 + index));
  EXPECT_EQ(plan.PreparedCount(), ReadAheadPlan::kMaxPrepared);
  EXPECT_FALSE(plan.IsPrepared(1)) << "the oldest goes first";
  EXPECT_TRUE(plan.IsPrepared(4));
  // A prepared chapter is not read ahead again, even once dropped.
  EXPECT_EQ(plan.Next(0, +1, 10), -1);
  // Forget clears both the prepared chapters and what was asked. That is why index 1 becomes the
  // next chapter again.
  plan.Forget();
  EXPECT_EQ(plan.PreparedCount(), 0U);
  EXPECT_EQ(plan.Next(0, +1, 10), 1);
}

// The log is cleared before each read-ahead. Exactly one logged request, to the chapter's own
// path, shows that no list or book page was fetched alongside it.
TEST_F(BookLoadsTest, AChapterReadAheadIsFetchedOnceKeptAndItsPageWritten) {
  const int index = 7;
  const long long number = ChapterNumber(index);
  const std::string path = ChapterPath(kLongBookId, static_cast<int>(number));
  const GbkText siteText =
      ScrapeChapterText(ChapterPage(site_.catalogue(), served_, index, false, site_.BaseUrl()));
  const struct {
    const char* what;
    std::optional<GbkText> kept;
    bool failing;
    bool prepared;
    std::optional<GbkText> keptAfter;
  } cases[] = {
      {"comes", std::nullopt, false, true, siteText},
      {"comes, replacing an older kept copy", GbkText("old text"), false, true, siteText},
      {"fails: nothing prepared, nothing kept", std::nullopt, true, false, std::nullopt},
      {"fails: the kept copy stays", GbkText("old text"), true, false, GbkText("old text")},
  };
  for (const auto& c : cases) {
    if (c.kept) {
      ASSERT_TRUE(KeepChapter(Library(), key_, NumberToText(number), "t", *c.kept));
    }
    if (c.failing) site_.SetMisbehaviour(path, Failing());
    site_.ClearRequestLog();
    const AheadChapter ahead = ReadChapterAhead(key_, listUrl_, number, "title");
    EXPECT_FALSE(ahead.stopped) << c.what;
    EXPECT_EQ(site_.RequestLog().size(), 1U) << c.what;
    EXPECT_EQ(RequestsFor(site_, path), 1) << c.what;
    EXPECT_EQ(KeptChapterText(key_, number), c.keptAfter) << c.what;
    EXPECT_EQ(ahead.keptNow, c.keptAfter.has_value()) << c.what;
    // A chapter is prepared only when the site answered. Its length comes from ChapterTextLength,
    // and with no rules in the fresh library its page is the plain reading page.
    ASSERT_EQ(ahead.prepared.has_value(), c.prepared) << c.what;
    if (c.prepared) {
      EXPECT_EQ(ahead.prepared->text, siteText) << c.what;
      EXPECT_EQ(ahead.prepared->textLength, ChapterTextLength(siteText)) << c.what;
      EXPECT_EQ(ahead.prepared->pagePath, ChapterCacheDir() + "/" + ReadingPageFileName(number));
      EXPECT_NE(ReadFile(ahead.prepared->pagePath).find(siteText), std::string::npos) << c.what;
    }
    Restart();
  }
}

TEST_F(BookLoadsTest, APreparedPageThatAnotherPageReplacedIsWrittenAgain) {
  const long long number = ChapterNumber(3);
  // Reading chapter 3 ahead writes its page. Another page is then written under the same name.
  const AheadChapter ahead = ReadChapterAhead(key_, listUrl_, number, "title");
  ASSERT_TRUE(ahead.prepared);
  ReadAheadPlan plan;
  plan.Prepared(3, *ahead.prepared);
  // Another reader's chapter of the same number takes the page's name.
  WriteReadingPage(number, "<p>another book</p>");
  // Take must write the prepared page again, so the file holds the prepared text and not the other
  // book's.
  const std::optional<PreparedChapter> taken = plan.Take(3);
  ASSERT_TRUE(taken);
  const std::string page = ReadFile(taken->pagePath);
  EXPECT_NE(page.find(ahead.prepared->text), std::string::npos);
  EXPECT_EQ(page.find("another book"), std::string::npos);
  // Take hands a chapter over once and removes it. Index 4 was never prepared.
  EXPECT_FALSE(plan.Take(3)) << "a prepared chapter shows once";
  EXPECT_FALSE(plan.Take(4));
}

TEST_F(BookLoadsTest, BackgroundRequestsWaitForATurnAndNeverHoldUpTheUsers) {
  // Requests to these paths are held by the site until their jobs stop.
  Misbehaviour held;
  // The user path and background path are held for 5 minutes, so those requests end only when
  // their jobs are stopped. freePath is not held.
  held.delay = std::chrono::minutes(5);
  const std::string userPath = ChapterPath(kLongBookId, static_cast<int>(ChapterNumber(1)));
  const std::string backgroundPath = ChapterPath(kLongBookId, static_cast<int>(ChapterNumber(2)));
  const std::string freePath = ChapterPath(kLongBookId, static_cast<int>(ChapterNumber(3)));
  site_.SetMisbehaviour(userPath, held);
  site_.SetMisbehaviour(backgroundPath, held);
  auto fetch = [&](const std::string& path, bool background) {
    // A background fetch keeps a BackgroundRequests scope alive around FetchPage. The scope ends
    // with the job's lambda.
    return StartJob([url = site_.BaseUrl() + path, background] {
      std::optional<BackgroundRequests> scope;
      if (background) scope.emplace();
      FetchPage(url);
    });
  };

  // Two of the user's requests fill the turns: a background request waits
  // and, asked to stop while it waits, is never sent.
  std::vector<JobHandle> users = {fetch(userPath, false), fetch(userPath, false)};
  // The wait lasts until the site has logged both user requests, so both are in flight before the
  // background one starts.
  ASSERT_TRUE(Eventually([&] { return RequestsFor(site_, userPath) == 2; }));
  const JobHandle waiting = fetch(freePath, true);
  // Waiting 300 ms gives the background job time to send if a turn were free. None is, so freePath
  // stays unlogged.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  waiting.RequestStop();
  ASSERT_TRUE(waiting.WaitFinished(30000));
  EXPECT_EQ(RequestsFor(site_, freePath), 0);

  // Once a turn is free, a background request goes.
  users[0].RequestStop();
  const JobHandle next = fetch(freePath, true);
  ASSERT_TRUE(next.WaitFinished(30000));
  EXPECT_EQ(RequestsFor(site_, freePath), 1);
  users[1].RequestStop();
  ASSERT_TRUE(users[0].WaitFinished(30000) && users[1].WaitFinished(30000));

  // Two background requests running never hold up the user's.
  std::vector<JobHandle> background = {fetch(backgroundPath, true), fetch(backgroundPath, true)};
  ASSERT_TRUE(Eventually([&] { return RequestsFor(site_, backgroundPath) == 2; }));
  const JobHandle user = fetch(freePath, false);
  ASSERT_TRUE(user.WaitFinished(30000));
  EXPECT_EQ(RequestsFor(site_, freePath), 2);
  for (const JobHandle& job : background) job.RequestStop();
  for (const JobHandle& job : background) ASSERT_TRUE(job.WaitFinished(30000));
  // Once every job has finished, no request is left in flight.
  EXPECT_EQ(RequestsInFlight(), 0U);
}
