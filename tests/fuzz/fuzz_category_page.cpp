// Fuzz target: the category list page.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "scrape/category_page.h"
#include "scrape/list_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  const ListPage result = ScrapeListPage(page, ListKind::kCategory);
  const std::vector<GbkText> blocks = CategoryRowBlocks(page);
  for (const GbkText& block : blocks) {
    // Every block must start at the "book_news_style_img" marker and end at the closing
    // "</h3></div></div>", so no block is cut short.
    FUZZ_CHECK(block.starts_with("book_news_style_img") && block.ends_with("</h3></div></div>"));
  }
  // A site-error page gives no rows; any other gives one row per block, e.g. three blocks, three
  // rows.
  FUZZ_CHECK(result.siteError ? result.rows.empty() : result.rows.size() == blocks.size());
  return 0;
}
