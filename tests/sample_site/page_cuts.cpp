/*
 * Cuts fields out of sample-site pages by their text markers, using TextBetween and TextAfterLast.
 * Repeated blocks such as ranking rows, category rows and chapter-list volumes are first split
 * with lazy regular expressions. Each cut first narrows the page to a region, then takes fields
 * from within it. Where a field's end marker recurs, a wider slice is taken first with
 * BetweenMode::kEndMarker or kBothMarkers, which keep markers in the slice. A second TextBetween
 * then trims inside it.
 */
#include "page_cuts.h"

#include "support/regex_pattern.h"
#include "base/gbk_literal.h"
#include "scrape/markers.h"

namespace site_test {
namespace {

// Removes `sought` from `text` by replacing it with empty text through ReplaceSubtext.
GbkText DeleteAll(GbkText text, std::string_view sought) {
  return ReplaceSubtext(text, sought, {}, 1, -1, true);
}

// Strips "/", ".html" and "book" from the link's tail, so a tail such as "book/123.html" becomes
// "123".
GbkText ListId(const GbkText& link) {
  return DeleteAll(DeleteAll(DeleteAll(BookLinkTail(link), "/"), ".html"), "book");
}

}  // namespace

// The count is searched for after "number/" inside the pagestats element, so it depends on the
// number found first.
std::pair<GbkText, GbkText> CutPageCounter(const GbkText& page) {
  GbkText number = TextBetween(page, "<strong>", "</strong>");
  GbkText count = TextBetween(page, "<em id=\"pagestats\">" + number + "/", "</em>");
  return {number, count};
}

// The region runs from the status column header to the page links, which keeps the lazy <ul> match
// to one row each. The latest chapter is cut in two steps because the end marker is kept in the
// first slice. The author comes from the last t4 cell.
std::vector<ListRow> CutRankingRows(const GbkText& page) {
  GbkText region = TextBetween(page, ">状态</li>"_gbk, "<div id=\"Page\">");
  std::vector<ListRow> rows;
  for (const RegexMatch& match : RegexPattern("    <ul>.*?      </ul>").FindAll(region)) {
    const GbkText& block = match.whole;
    ListRow row;
    row.title = TextBetween(block, "class=\"t14b\">", "</a></li>");
    row.id = ListId(TextBetween(block, "<li class=\"t3\"><a href=\"", "\" title="));
    GbkText latest =
        TextBetween(block, "<li class=\"t5\">", "</a> </li>", false, BetweenMode::kEndMarker);
    row.latestChapter = TextBetween(latest, ">", "</a> </li>");
    row.author = TextAfterLast(block, "<li class=\"t4\">", "</li>");
    row.updateTime = TextBetween(block, "<li class=\"t8\">", "</li>");
    row.state = TextBetween(block, "<li class=\"t1 red12\">", "</li>");
    rows.push_back(row);
  }
  return rows;
}

// Each block runs from a cover image style to the closing of its row. The heading slice keeps its
// end marker, so the title can be cut up to it.
std::vector<ListRow> CutCategoryRows(const GbkText& page) {
  GbkText region = TextBetween(page, "当前位置："_gbk, "\"main m_foot\">");
  std::vector<ListRow> rows;
  for (const RegexMatch& match :
       RegexPattern("book_news_style_img.*?</h3></div></div>").FindAll(region)) {
    const GbkText& block = match.whole;
    ListRow row;
    GbkText heading =
        TextBetween(block, "<h1>", "</a></h1><h2>作者："_gbk, false, BetweenMode::kEndMarker);
    row.id = ListId(TextBetween(heading, "<a href=\"", "\" target=\"_blank\">"));
    row.title = TextBetween(heading, " target=\"_blank\">", "</a></h1><h2>");
    row.latestChapter = TextAfterLast(block, " target=\"_blank\">", "</a></h5><h3>");
    row.author = TextAfterLast(block, "作者："_gbk, "【"_gbk);
    row.updateTime = TextBetween(block, "更新时间："_gbk, "</h4><h5>最新章节："_gbk);
    row.state = TextBetween(block, "【"_gbk, "】"_gbk);
    rows.push_back(row);
  }
  return rows;
}

// kBothMarkers keeps "height: 150%" in the block, so the title search can still find it. Unlike in
// the list rows, only "/" is removed from the read link's tail.
ListRow CutSingleBookRow(const GbkText& page) {
  GbkText block =
      TextBetween(page, "height: 150%", "作品关键字："_gbk, false, BetweenMode::kBothMarkers);
  ListRow row;
  row.title = TextBetween(block, "height: 150%\">", "</span></td>");
  GbkText latest =
      TextBetween(block, "最近章节：</span>"_gbk, "</a><br />", false, BetweenMode::kEndMarker);
  row.latestChapter = TextBetween(latest, ">", "</a><br />");
  row.author = TextBetween(block, "作&nbsp;&nbsp;&nbsp; 者："_gbk, "</td>");
  row.updateTime = TextBetween(block, "最后更新："_gbk, "</td>");
  row.state = TextBetween(block, "文章状态："_gbk, "</td>");
  GbkText read = TextBetween(block, "<td bgcolor=\"#000000\" height=\"1\"></td>\r",
                             "点击阅读</a></li>"_gbk, false, BetweenMode::kEndMarker);
  row.id = DeleteAll(BookLinkTail(TextBetween(read, "href=\"", "\">点击阅读"_gbk)), "/");
  return row;
}

// The three download tails are the text after the site base URL plus the packdown path, up to each
// format's label. They therefore depend on siteBaseUrl.
InfoFields CutInfoPage(const GbkText& page, const GbkText& siteBaseUrl) {
  GbkText block =
      TextBetween(page, "height: 150%", "作品关键字："_gbk, false, BetweenMode::kBothMarkers);
  InfoFields f;
  f.coverUrl = TextBetween(block, "target=\"_blank\"><img src=\"", "\" border=\"0\" width=\"100\"");
  f.title = TextBetween(block, "height: 150%\">", "</span></td>");
  f.category = TextBetween(block, "类&nbsp;&nbsp;&nbsp; 别："_gbk, "</td>");
  f.author = TextBetween(block, "作&nbsp;&nbsp;&nbsp; 者："_gbk, "</td>");
  f.length = TextBetween(block, "全文长度："_gbk, "</td>");
  f.state = TextBetween(block, "文章状态："_gbk, "</td>");
  f.firstPublish = TextBetween(block, "首发状态："_gbk, "</td>");
  f.licence = TextBetween(block, "授权级别："_gbk, "</td>");
  f.introduction =
      TextBetween(block, "内容简介：</span>"_gbk, "<span class=\"hottext\">最近章节："_gbk);
  f.lastUpdate = TextBetween(block, "最后更新："_gbk, "</td>");
  GbkText latest =
      TextBetween(block, "最近章节：</span>"_gbk, "</a><br />", false, BetweenMode::kEndMarker);
  f.latestChapter = TextBetween(latest, ">", "</a><br />");
  GbkText read = TextBetween(block, "<td bgcolor=\"#000000\" height=\"1\"></td>\r",
                             "点击阅读</a></li>"_gbk, false, BetweenMode::kEndMarker);
  f.chapterListUrl = TextBetween(read, "href=\"", "\">点击阅读"_gbk);
  GbkText download = siteBaseUrl + "/modules/article/packdown.php";
  f.txtTail = TextBetween(block, download, "\">TXT 全文"_gbk);
  f.udmTail = TextBetween(block, download, "\">UDM 全文"_gbk);
  f.jarTail = TextBetween(block, download, "\">JAR 全文"_gbk);
  return f;
}

// Returns no items when the listing region is missing. Links with an empty href are skipped, and
// each kept item pairs the link text with its href read as an integer.
std::vector<std::pair<GbkText, int>> CutChapterList(const GbkText& page) {
  std::vector<std::pair<GbkText, int>> items;
  auto listing = RegexPattern("到雅虎收藏</a>(.*?)<div class=\"bottom\">"_gbk).FindFirst(page);
  if (!listing) return items;
  RegexPattern link("<li><a href=\"(.*?)\">(.*?)</a></li>");
  for (const RegexMatch& volume : RegexPattern("<ul>(.*?)</ul>").FindAll(listing->Group(1))) {
    for (const RegexMatch& item : link.FindAll(volume.Group(1))) {
      if (item.Group(1).empty()) continue;
      items.emplace_back(item.Group(2), TextToInteger(item.Group(1)));
    }
  }
  return items;
}

// kStartMarker keeps the BookText opening in the block, so the second cut finds it again. The text
// ends at the first "<br><br>&nbsp;&nbsp;".
GbkText CutChapterText(const GbkText& page) {
  GbkText block = TextBetween(page, "<div id=\"BookText\">\r", "<div class=\"downloads t1\">",
                              false, BetweenMode::kStartMarker);
  return TextBetween(block, "<div id=\"BookText\">\r", "<br><br>&nbsp;&nbsp;");
}

}  // namespace site_test
