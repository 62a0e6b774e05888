/*
 * Walks a list page once and hands the counter and each cut row to optional callbacks. The
 * collecting scrapers are built on this walk. A single-book search page gives one row and no
 * counter. Other pages give the counter first, then the error test, then the rows of the ranking
 * or the category layout.
 */
#include "scrape/list_walk.h"

#include <vector>

#include "scrape/category_page.h"
#include "scrape/ranking_page.h"

namespace {

bool Counter(const ListPageSteps& steps, const ListPageCounter& counter) {
  return !steps.counter || steps.counter(counter);
}

bool Row(const ListPageSteps& steps, const ListRow& row) {
  return !steps.row || steps.row(row);
}

}  // namespace

ListWalkEnd WalkListPage(std::string_view page, ListKind kind, const ListPageSteps& steps) {
  // With no counter to report, a single-book page is tested for the error marker before its one
  // row is handed on.
  if (kind == ListKind::kSearch && SearchPageShape(page) == SearchShape::kSingleBook) {
    if (IsSiteErrorPage(page)) return ListWalkEnd::kSiteError;
    return Row(steps, CutSingleBookRow(page)) ? ListWalkEnd::kDone : ListWalkEnd::kStopped;
  }
  // The counter is handed on before the error test, so even the site's error page reports its
  // counter.
  if (!Counter(steps, CutListPageCounter(page))) return ListWalkEnd::kStopped;
  if (IsSiteErrorPage(page)) return ListWalkEnd::kSiteError;
  const bool ranking = kind == ListKind::kRanking;
  for (const GbkText& block : ranking ? RankingRowBlocks(page) : CategoryRowBlocks(page)) {
    if (!Row(steps, ranking ? CutRankingRow(block) : CutCategoryRow(block)))
      return ListWalkEnd::kStopped;
  }
  return ListWalkEnd::kDone;
}

ListPage ScrapeListPage(std::string_view page, ListKind kind) {
  ListPage result;
  const ListWalkEnd end = WalkListPage(page, kind,
                                       {.counter =
                                            [&](const ListPageCounter& counter) {
                                              result.pageNumber = counter.pageNumber;
                                              result.pageCount = counter.pageCount;
                                              return true;
                                            },
                                        .row =
                                            [&](const ListRow& row) {
                                              result.rows.push_back(row);
                                              return true;
                                            }});
  result.siteError = end == ListWalkEnd::kSiteError;
  return result;
}

SearchPage ScrapeSearchPage(std::string_view page) {
  SearchPage result;
  // Fills the ListPage base by assignment; the shape is worked out again, since the walk does not
  // return it.
  static_cast<ListPage&>(result) = ScrapeListPage(page, ListKind::kSearch);
  result.shape = SearchPageShape(page);
  return result;
}
