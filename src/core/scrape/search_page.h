#pragma once

// The site's answer to a search: either a result list laid out like a
// category list page, or the information page of the one book found.

#include "base/gbk_text.h"
#include "scrape/list_page.h"

enum class SearchShape {
  kResultList,  // rows cut as on a category list page
  kSingleBook,  // one row cut from the book's information page
};

// The search address: siteBaseUrl + "/modules/article/search.php?searchtype="
// + searchField ("articlename" or "author") + "&searchkey=" + the keyword
// percent-encoded with FormEncode.
GbkText SearchAddress(std::string_view siteBaseUrl, std::string_view searchField,
                      std::string_view keyword);

// Page `page` of the result list that `searchAddress` (a SearchAddress)
// answers: the search address itself for page 1, as the search form sends it,
// and the address with "&page=" + the number for any other page, as the
// site's own page links give it.
GbkText SearchPageAddress(std::string_view searchAddress, long long page);

// kSingleBook when the page holds "管理</a>" (exact bytes), else kResultList;
// an empty page is a result list.
SearchShape SearchPageShape(std::string_view page);

// The single row of a book's information page: title, latest chapter,
// author, last update (in updateTime) and state cut from the information
// block, and the book id: BookLinkTail of the read link with every "/"
// deleted (".html" and "book" stay). Missing markers leave fields empty; the
// row is a row all the same.
ListRow CutSingleBookRow(std::string_view page);
