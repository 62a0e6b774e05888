/*
 * Tests category list scraping: the page counter and rows from a fixture, the single row blocks
 * from CategoryRowBlocks, and CutCategoryRow at its marker edges. It also covers the error page,
 * an empty page and a page without its list region. Rows count only between the region markers; a
 * row outside them is dropped.
 */
#include "scrape/category_page.h"
#include "scrape/list_walk.h"

#include <gtest/gtest.h>

#include "base/gbk_literal.h"
#include "page_fixtures.h"

namespace {

// Compares each field on its own with UTF-8 output, under a trace that names the expected title,
// so a failure shows both the row and the field.
void ExpectRow(const ListRow& row, const ListRow& expected) {
  SCOPED_TRACE(Utf8(expected.title));
  EXPECT_EQ(row.bookId, expected.bookId);
  EXPECT_EQ(row.title, expected.title) << Utf8(row.title);
  EXPECT_EQ(row.latestChapter, expected.latestChapter) << Utf8(row.latestChapter);
  EXPECT_EQ(row.author, expected.author) << Utf8(row.author);
  EXPECT_EQ(row.updateTime, expected.updateTime) << Utf8(row.updateTime);
  EXPECT_EQ(row.state, expected.state) << Utf8(row.state);
}

TEST(CategoryPage, CutsCounterAndEveryRowOfTheListRegion) {
  const ListPage page =
      ScrapeListPage(ReadFixturePage("category_page/category.html"), ListKind::kCategory);
  EXPECT_EQ(page.pageNumber, "3");
  EXPECT_EQ(page.pageCount, "40");
  EXPECT_FALSE(page.siteError);
  // The row after "\"main m_foot\">" lies outside the list region.
  ASSERT_EQ(page.rows.size(), 3u);
  ExpectRow(page.rows[0], {"10001", "斗破苍穹"_gbk, "第一千章 终章"_gbk, "天蚕土豆"_gbk,
                           "2011-12-05", "连载中"_gbk});
  ExpectRow(page.rows[1], {"10002", "青灯夜雨录"_gbk, "第八十章 夜雨"_gbk, "听泉居士"_gbk,
                           "2011-12-04", "已完成"_gbk});
  ExpectRow(page.rows[2],
            {"10003", "石上听泉"_gbk, "第三十章 风起"_gbk, "千縷"_gbk, "2011-12-03", "连载中"_gbk});
}

TEST(CategoryPage, RowBlocksOneAtATimeGiveTheSameRows) {
  const GbkText page = ReadFixturePage("category_page/category.html");
  // Each block runs from "book_news_style_img" to "</h3></div></div>". Cut alone, it gives the
  // same id as the whole-page scrape at the same index.
  const std::vector<GbkText> blocks = CategoryRowBlocks(page);
  const ListPage whole = ScrapeListPage(page, ListKind::kCategory);
  ASSERT_EQ(blocks.size(), whole.rows.size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_TRUE(blocks[i].starts_with("book_news_style_img"));
    EXPECT_TRUE(blocks[i].ends_with("</h3></div></div>"));
    EXPECT_EQ(CutCategoryRow(blocks[i]).bookId, whole.rows[i].bookId);
  }
}

TEST(CategoryPage, RowFieldsAtTheirEdges) {
  struct Case {
    const char* what;
    GbkText block;
    ListRow expected;
  } cases[] = {
      {"author after the last 作者：, state between the first 【 and 】",
       "book_news_style_img<h1><a href=\"http://h/book/4711.html\" target=\"_blank\">书名</a></h1>"
       "<h2>作者：甲【乙】作者：丙【丁】</h2><h4>更新时间：t</h4><h5>最新章节：<a href=\"x\" "
       "target=\"_blank\">章</a></h5><h3></h3></div></div>"_gbk,
       {"4711", "书名"_gbk, "章"_gbk, "丙"_gbk, "t", "乙"_gbk}},
      {"latest chapter after the last target anywhere in the block",
       "book_news_style_img<h1><a href=\"/book/5.html\" "
       "target=\"_blank\">A</a></h1><h2>作者：B【C】"
       "</h2><h3> target=\"_blank\">late</a></h5><h3></h3></div></div>"_gbk,
       {"5", "A", "late", "B", "", "C"}},
      {"no heading: no id, no title; the rest still cut",
       "book_news_style_img<h2>作者：B【C】</h2><h4>更新时间：t</h4><h5>最新章节：</h5><h3></h3></div></div>"_gbk,
       {"", "", "", "B", "t", "C"}},
      {"markers present without their ends give the rest of the block",
       "book_news_style_img 作者：甲 target=\"_blank\">乙"_gbk,
       {"", "", "乙"_gbk, "甲 target=\"_blank\">乙"_gbk, "", ""}},
      {"no link to a latest chapter: an empty cell, not the row's markup",
       "book_news_style_img<h1><a href=\"/book/6.html\" target=\"_blank\">书</a></h1>"
       "<h2>作者：甲【连载】</h2><h4>更新时间：t</h4><h5>最新章节：</h5><h3></h3></div></div>"_gbk,
       {"6", "书"_gbk, "", "甲"_gbk, "t", "连载"_gbk}},
      {"empty block", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRow(CutCategoryRow(c.block), c.expected);
  }
}

TEST(CategoryPage, ErrorPageEmptyPageAndPageWithoutRegion) {
  // The error fixture sets siteError and has no rows, yet its page number "1" is still read.
  const ListPage error = ScrapeListPage(ReadFixturePage("site_error.html"), ListKind::kCategory);
  EXPECT_TRUE(error.siteError);
  EXPECT_TRUE(error.rows.empty());
  EXPECT_EQ(error.pageNumber, "1");

  const ListPage empty = ScrapeListPage("", ListKind::kCategory);
  EXPECT_FALSE(empty.siteError);
  EXPECT_TRUE(empty.pageNumber.empty() && empty.pageCount.empty() && empty.rows.empty());

  // Rows without the region markers around them are not rows.
  GbkText noRegion = ReadFixturePage("category_page/category.html");
  // Shortening the region's start marker leaves the row markup in place, but no rows are cut.
  noRegion = ReplaceSubtext(noRegion, "当前位置："_gbk, "位置："_gbk);
  EXPECT_TRUE(ScrapeListPage(noRegion, ListKind::kCategory).rows.empty());
}

}  // namespace
