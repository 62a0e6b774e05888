/*
 * Builds search request addresses and reads the site's answer. SearchAddress forms the query, and
 * SearchPageAddress pages through the results. SearchPageShape decides whether the site went
 * straight to a single book, in which case CutSingleBookRow turns that book's information block
 * into one list row.
 */
#include "scrape/search_page.h"

#include "base/form_encoding.h"
#include "base/gbk_literal.h"
#include "scrape/book_info_page.h"
#include "scrape/list_page.h"
#include "scrape/markers.h"

GbkText SearchAddress(std::string_view siteBaseUrl, std::string_view searchField,
                      std::string_view keyword) {
  return GbkText(siteBaseUrl) + "/modules/article/search.php?searchtype=" + GbkText(searchField) +
         "&searchkey=" + FormEncode(keyword);
}

GbkText SearchPageAddress(std::string_view searchAddress, long long page) {
  if (page == 1) return GbkText(searchAddress);
  return GbkText(searchAddress) + "&page=" + NumberToText(page);
}

SearchShape SearchPageShape(std::string_view page) {
  return FindText(page, "管理</a>"_gbk) != -1 ? SearchShape::kSingleBook : SearchShape::kResultList;
}

ListRow CutSingleBookRow(std::string_view page) {
  const GbkText block = BookInfoBlock(page);
  ListRow row;
  row.title = TextBetween(block, "height: 150%\">", "</span></td>");
  row.latestChapter = CutBookLatestChapter(block);
  row.author = TextBetween(block, "作&nbsp;&nbsp;&nbsp; 者："_gbk, "</td>");
  row.updateTime = TextBetween(block, "最后更新："_gbk, "</td>");
  row.state = TextBetween(block, "文章状态："_gbk, "</td>");
  // For example, if BookLinkTail gives "12/345.html", the id becomes "12345.html".
  row.bookId = ReplaceSubtext(BookLinkTail(CutReadLink(block)), "/", {}, 1, -1, true);
  return row;
}
