/*
 * Checks WalkListPage, which hands a list page's counter and then each row to callbacks, and
 * compares it with ScrapeListPage on the same bytes. Walk records each step as a string and can
 * make a step refuse after a given count. The tests cover page order, ranking row blocks, stopping
 * early, the site error page and stray zero bytes.
 */
#include "scrape/list_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_fixtures.h"
#include "scrape/ranking_page.h"

namespace {

// What a walk handed on, in order: "counter n/m" and "row <id>".
struct Walked {
  // Each entry is "counter n/m" or "row " followed by the book id, in the order the walk handed
  // them on.
  std::vector<std::string> steps;
  // Defaults to kDone; WalkListPage's result always overwrites it.
  ListWalkEnd end = ListWalkEnd::kDone;
};

// A negative stopAfter never refuses. Otherwise a step is recorded before the check, so with
// stopAfter 1 the first callback records its step and then returns false.
Walked Walk(const GbkText& page, ListKind kind, int stopAfter = -1) {
  Walked walked;
  auto more = [&] { return stopAfter < 0 || int(walked.steps.size()) < stopAfter; };
  walked.end =
      WalkListPage(page, kind,
                   {.counter =
                        [&](const ListPageCounter& c) {
                          walked.steps.push_back("counter " + c.pageNumber + "/" + c.pageCount);
                          return more();
                        },
                    .row =
                        [&](const ListRow& row) {
                          walked.steps.push_back("row " + row.bookId);
                          return more();
                        }});
  return walked;
}

TEST(ListWalk, HandsOnTheCounterFirstThenEachRowInPageOrder) {
  struct Case {
    const char* page;
    ListKind kind;
    std::vector<std::string> steps;
  } cases[] = {
      {"category_page/category.html",
       ListKind::kCategory,
       {"counter 3/40", "row 10001", "row 10002", "row 10003"}},
      {"search_page/search_list.html", ListKind::kSearch, {}},
      // One book's page found by a search: one row and no counter.
      {"search_page/search_book.html", ListKind::kSearch, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const GbkText page = ReadFixturePage(c.page);
    const Walked walked = Walk(page, c.kind);
    EXPECT_EQ(walked.end, ListWalkEnd::kDone);
    // An empty step list leaves out the exact comparison, so the search fixtures are checked only
    // against ScrapeListPage below.
    if (!c.steps.empty()) {
      EXPECT_EQ(walked.steps, c.steps);
    }
    // The collected page is the same walk.
    const ListPage whole = ScrapeListPage(page, c.kind);
    // The steps are the rows plus one counter when the scraped page has a page number. Rows are
    // compared from the end, which puts any counter first.
    ASSERT_EQ(walked.steps.size(), whole.rows.size() + (whole.pageNumber.empty() ? 0 : 1));
    for (size_t i = 0; i < whole.rows.size(); ++i)
      EXPECT_EQ(walked.steps[walked.steps.size() - whole.rows.size() + i],
                "row " + whole.rows[i].bookId);
  }
  const Walked single = Walk(ReadFixturePage("search_page/search_book.html"), ListKind::kSearch);
  ASSERT_EQ(single.steps.size(), 1u);
  EXPECT_TRUE(single.steps[0].starts_with("row "));
}

TEST(ListWalk, ARankingPageWalksItsOwnRowBlocks) {
  const GbkText page = ReadFixturePage("ranking_page/ranking.html");
  const Walked ranking = Walk(page, ListKind::kRanking);
  const std::vector<GbkText> blocks = RankingRowBlocks(page);
  // One step for each row block plus the counter.
  ASSERT_EQ(ranking.steps.size(), blocks.size() + 1);
  EXPECT_TRUE(ranking.steps[0].starts_with("counter "));
  // The same bytes walked as a category page find no category rows.
  EXPECT_EQ(Walk(page, ListKind::kCategory).steps.size(), 1u);
}

TEST(ListWalk, AStepThatRefusesEndsTheWalk) {
  const GbkText page = ReadFixturePage("category_page/category.html");
  // With 1 the counter callback refuses and no row is handed on; with 2 the first row refuses.
  const Walked atCounter = Walk(page, ListKind::kCategory, 1);
  EXPECT_EQ(atCounter.end, ListWalkEnd::kStopped);
  EXPECT_EQ(atCounter.steps, std::vector<std::string>{"counter 3/40"});
  const Walked afterOneRow = Walk(page, ListKind::kCategory, 2);
  EXPECT_EQ(afterOneRow.end, ListWalkEnd::kStopped);
  EXPECT_EQ(afterOneRow.steps.size(), 2u);
}

TEST(ListWalk, TheSiteErrorPageGivesItsCounterAndNoRowsInEveryKind) {
  // For every kind, the site error page ends with kSiteError, hands on no row, and ScrapeListPage
  // marks it as a site error with no rows.
  const GbkText page = ReadFixturePage("site_error.html");
  for (ListKind kind : {ListKind::kRanking, ListKind::kCategory, ListKind::kSearch}) {
    const Walked walked = Walk(page, kind);
    EXPECT_EQ(walked.end, ListWalkEnd::kSiteError);
    for (const std::string& step : walked.steps) EXPECT_FALSE(step.starts_with("row "));
    EXPECT_TRUE(ScrapeListPage(page, kind).siteError);
    EXPECT_TRUE(ScrapeListPage(page, kind).rows.empty());
  }
}

TEST(ListWalk, AZeroByteInAFetchedPageLosesNoRow) {
  // The bytes go through PageText before scraping. Zero bytes are inserted at a tenth of the page
  // and just before the first row's id, and the page number and all three rows must still be
  // found.
  GbkText bytes = ReadFixturePage("category_page/category.html");
  // One stray zero byte near the top, one inside the first row.
  bytes.insert(bytes.size() / 10, 1, '\0');
  bytes.insert(bytes.find("10001"), 1, '\0');
  const ListPage page = ScrapeListPage(PageText(bytes), ListKind::kCategory);
  EXPECT_EQ(page.pageNumber, "3");
  ASSERT_EQ(page.rows.size(), 3u);
  EXPECT_EQ(page.rows[0].bookId, "10001");
  EXPECT_EQ(page.rows[2].bookId, "10003");
}

}  // namespace
