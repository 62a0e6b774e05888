// The page scrapers on sample-site pages: a 50-row ranking page, a 30-row
// category page, a 10,000-chapter list, a chapter page, CleanHtmlText of 20 KB
// and 1 MiB of introductions (with a memmem pass over the same 1 MiB as the
// floor) and the chapter sanitizer.
//
// With TAVELIN_BENCH_PAGE_DIR set, the ranking page is also written there
// (ranking50.html), so that bench/scrape_lxml_compare.py can time lxml on the
// very same bytes.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "pages.h"
#include "sample_site.h"
#include "scrape/book_info_page.h"
#include "scrape/category_page.h"
#include "scrape/chapter_list_page.h"
#include "scrape/chapter_page.h"
#include "scrape/clean_html_text.h"
#include "scrape/html_sanitizer.h"
#include "scrape/list_walk.h"
#include "scrape/ranking_page.h"
#include "scrape/reading_page.h"

namespace {

using namespace sample_site;

constexpr std::string_view kBase = "http://127.0.0.1:18080";

const Catalogue& BenchCatalogue() {
  static const Catalogue catalogue = [] {
    CatalogueOptions options;
    options.books = 600;
    options.chapters = 10000;
    options.rankingPageSize = 50;
    options.categoryPageSize = 30;
    return Catalogue(options);
  }();
  return catalogue;
}

const GbkText& RankingPage50() {
  static const GbkText page = [] {
    GbkText bytes = RankingListPage(BenchCatalogue(), Ranking::kAllVisit, 1, kBase);
    if (const char* dir = std::getenv("TAVELIN_BENCH_PAGE_DIR"))
      std::ofstream(std::string(dir) + "/ranking50.html", std::ios::binary) << bytes;
    return bytes;
  }();
  return page;
}

void RankingPage50Rows(benchmark::State& state) {
  const GbkText& page = RankingPage50();
  if (ScrapeListPage(page, ListKind::kRanking).rows.size() != 50)
    state.SkipWithError("not 50 rows");
  for (auto _ : state) benchmark::DoNotOptimize(ScrapeListPage(page, ListKind::kRanking));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(RankingPage50Rows)->Unit(benchmark::kMicrosecond);

void CategoryPage30Rows(benchmark::State& state) {
  const GbkText page = CategoryListPage(BenchCatalogue(), 1, 1, kBase);
  if (ScrapeListPage(page, ListKind::kCategory).rows.size() != 30)
    state.SkipWithError("not 30 rows");
  for (auto _ : state) benchmark::DoNotOptimize(ScrapeListPage(page, ListKind::kCategory));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(CategoryPage30Rows)->Unit(benchmark::kMicrosecond);

void ChapterList10000(benchmark::State& state) {
  const Book& book = *BenchCatalogue().FindBook(kLongBookId);
  const GbkText page = ChapterListPage(BenchCatalogue(), book, kBase);
  if (ScrapeChapterListPage(page).size() != 10000) state.SkipWithError("not 10,000 chapters");
  for (auto _ : state) benchmark::DoNotOptimize(ScrapeChapterListPage(page));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(ChapterList10000)->Unit(benchmark::kMillisecond);

void BookInfoPageFields(benchmark::State& state) {
  const Book& book = *BenchCatalogue().FindBook(kLongBookId);
  const GbkText page = BookInfoPage(BenchCatalogue(), book, kBase);
  for (auto _ : state) benchmark::DoNotOptimize(ScrapeBookInfoPage(page, kBase));
}
BENCHMARK(BookInfoPageFields)->Unit(benchmark::kMicrosecond);

// The chapter page to the whole reading page: cut, sanitize, wrap.
void ChapterToReadingPage(benchmark::State& state) {
  const Book& book = *BenchCatalogue().FindBook(kLongBookId);
  const GbkText page = ChapterPage(BenchCatalogue(), book, 3, false, kBase);
  for (auto _ : state)
    benchmark::DoNotOptimize(ReadingPage(ScrapeChapterText(page), "file:///a", "http://n"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(ChapterToReadingPage)->Unit(benchmark::kMicrosecond);

void SanitizeHostileChapter(benchmark::State& state) {
  const Book& book = *BenchCatalogue().FindBook(kHostileBookId);
  const GbkText text = ChapterTextHtml(BenchCatalogue(), book, 0, true);
  for (auto _ : state) benchmark::DoNotOptimize(SanitizeChapterHtml(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(SanitizeHostileChapter)->Unit(benchmark::kMicrosecond);

// Introductions of the catalogue's books, joined (again from the first book
// when they run out) to the given size: the site's intro HTML with its
// line breaks, spaces, comments, scripts and numeric references.
GbkText JoinedIntroductions(size_t size) {
  GbkText intro;
  while (intro.size() < size) {
    for (const Book& book : BenchCatalogue().books()) {
      if (intro.size() >= size) break;
      intro += BenchCatalogue().Introduction(book) + "<br />\r\n";
    }
  }
  intro.resize(size);
  return intro;
}

// CleanHtmlText of 20 KB and of 1 MiB of introductions.
void CleanHtmlTextIntro(benchmark::State& state) {
  const GbkText intro = JoinedIntroductions(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(CleanHtmlText(intro));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * intro.size()));
}
BENCHMARK(CleanHtmlTextIntro)->Arg(20 * 1024)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// The floor for the cleaning: one memmem pass for an absent marker over the
// same 1 MiB, the least any scan of it can cost.
void MemmemIntro(benchmark::State& state) {
  const GbkText intro = JoinedIntroductions(1 << 20);
  for (auto _ : state)
    benchmark::DoNotOptimize(memmem(intro.data(), intro.size(), "<noMarker>", 10));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * intro.size()));
}
BENCHMARK(MemmemIntro)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
