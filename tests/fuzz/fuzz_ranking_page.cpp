// Fuzz target: the ranking list page.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "scrape/list_walk.h"
#include "scrape/ranking_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  const ListPage result = ScrapeListPage(page, ListKind::kRanking);
  const std::vector<GbkText> blocks = RankingRowBlocks(page);
  for (const GbkText& block : blocks) {
    // Every block must run from the "    <ul>" opening, leading blanks included, to the "
    // </ul>" closing, so no block is cut short.
    FUZZ_CHECK(block.starts_with("    <ul>") && block.ends_with("      </ul>"));
  }
  // A site-error page gives no rows; any other gives exactly one row per block found, e.g. five
  // blocks, five rows.
  FUZZ_CHECK(result.siteError ? result.rows.empty() : result.rows.size() == blocks.size());
  return 0;
}
