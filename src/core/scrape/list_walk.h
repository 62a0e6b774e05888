#pragma once

// One way through a ranking page, a category page or the answer to a search,
// in the order a list shows it: the page counter, then (unless the page is
// the site's error page) each row as it is cut. The loaders walk a page to
// show rows as they come; ScrapeListPage and ScrapeSearchPage collect a
// whole page the same way.

#include <functional>
#include <string_view>

#include "scrape/list_page.h"
#include "scrape/search_page.h"

enum class ListKind { kRanking, kCategory, kSearch };

struct ListPageSteps {
  // The page counter. Not called for a search answer that is one book's
  // information page, which has none. Returning false ends the walk.
  std::function<bool(const ListPageCounter&)> counter;
  // Each row in page order. Returning false ends the walk.
  std::function<bool(const ListRow&)> row;
};

enum class ListWalkEnd {
  kDone,       // every row was handed on
  kStopped,    // a step returned false
  kSiteError,  // the site's error page (after the counter): no rows
};

// Walks `page` as a page of `kind`. A search answer holding "管理</a>" is a
// single book's page and gives one row (search_page.h); any other page of a
// search is laid out as a category list. Missing steps are skipped.
ListWalkEnd WalkListPage(std::string_view page, ListKind kind, const ListPageSteps& steps);

// The whole page: counter, error test and, unless it is the error page, all
// rows.
ListPage ScrapeListPage(std::string_view page, ListKind kind);

// A search answer as a whole: its shape, and the list it gives (no counter
// for a single book).
struct SearchPage : ListPage {
  SearchShape shape = SearchShape::kResultList;
};
SearchPage ScrapeSearchPage(std::string_view page);
