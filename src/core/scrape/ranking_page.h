#pragma once

// The rows of a ranking list page (list_walk.h walks the whole page).

#include <vector>

#include "base/gbk_text.h"
#include "scrape/list_page.h"

// The row blocks of the page in page order: the matches of
// "    <ul>.*?      </ul>" (exactly four and six blanks) in the list region
// between ">状态</li>" and "<div id=\"Page\">". Loaders cut them one at a
// time with CutRankingRow so that rows appear as they are cut.
std::vector<GbkText> RankingRowBlocks(std::string_view page);

// The fields of one row block, the link included.
ListRow CutRankingRow(std::string_view rowBlock);
