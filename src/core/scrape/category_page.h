#pragma once

// The rows of a category list page; the site's search result pages have the
// same layout (list_walk.h walks the whole page).

#include <vector>

#include "base/gbk_text.h"
#include "scrape/list_page.h"

// The row blocks of the page in page order: the matches of
// "book_news_style_img.*?</h3></div></div>" in the list region between
// "当前位置：" and "\"main m_foot\">". Loaders cut them one at a time with
// CutCategoryRow so that rows appear as they are cut.
std::vector<GbkText> CategoryRowBlocks(std::string_view page);

// The fields of one row block (no link). A latest chapter cut that holds
// markup ("<" or ">": the row has no chapter link) is left empty.
ListRow CutCategoryRow(std::string_view rowBlock);
