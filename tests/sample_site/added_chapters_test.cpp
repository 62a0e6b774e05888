// Chapters added to a book while the site runs: through the in-process call
// and through the site's own path, seen in the chapter list page, the
// information page and the new chapter pages.

#include <gtest/gtest.h>

#include "net/transfer.h"
#include "sample_site.h"
#include "scrape/chapter_list_page.h"
#include "scrape/chapter_page.h"

using namespace sample_site;

namespace {

TransferResult Fetch(const std::string& url) {
  TransferSpec spec;
  spec.url = url;
  return PerformTransfer(spec);
}

}  // namespace

TEST(SampleSiteAddedChapters, TheChapterListGrowsAndTheNewChaptersAreServed) {
  SampleSite site;
  ASSERT_GT(site.Start(), 0);
  const std::string base = site.BaseUrl();
  const Book& book = *site.catalogue().FindBook(kLongBookId);
  const int before = book.chapterCount;
  auto listed = [&](int id) {
    return ScrapeChapterListPage(Fetch(base + ChapterListPath(id)).body);
  };
  ASSERT_EQ(listed(kLongBookId).size(), static_cast<std::size_t>(before));

  EXPECT_EQ(site.AddChapters(kLongBookId, 3), before + 3);
  std::vector<ChapterLink> chapters = listed(kLongBookId);
  ASSERT_EQ(chapters.size(), static_cast<std::size_t>(before + 3));
  // The old chapters keep their numbers; the new ones follow them.
  const Chapter last = site.catalogue().ChapterAt(book, before + 2);
  EXPECT_EQ(chapters.back().number, last.number);
  EXPECT_EQ(chapters.back().title, last.title);
  EXPECT_EQ(chapters[before - 1].number, site.catalogue().ChapterAt(book, before - 1).number);
  // The new chapter is readable; the information page names it as the latest.
  const TransferResult page = Fetch(base + ChapterPath(kLongBookId, last.number));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(ScrapeChapterText(page.body), "");
  EXPECT_NE(Fetch(base + BookInfoPath(kLongBookId)).body.find(last.title), std::string::npos);
  EXPECT_EQ(site.ServedBook(kLongBookId)->chapterCount, before + 3);
  EXPECT_EQ(site.catalogue().FindBook(kLongBookId)->chapterCount, before);  // the catalogue stays

  // Through the running site's path, even for a book without chapters.
  const TransferResult added = Fetch(base + std::string(kAddChaptersPath) +
                                     "?book=" + std::to_string(kEmptyBookId) + "&count=5");
  EXPECT_EQ(added.status, 200);
  EXPECT_EQ(added.body, std::to_string(kEmptyBookId) + " 5\n");
  EXPECT_EQ(listed(kEmptyBookId).size(), 5u);

  // Refusals change nothing.
  struct {
    std::string query;
    long status;
  } const refusals[] = {{"?book=99998&count=1", 404},  {"?book=10001&count=0", 400},
                        {"?book=10001&count=-2", 400}, {"?book=10001&count=abc", 400},
                        {"?book=10001", 400},          {"?book=10001&count=100001", 400}};
  for (const auto& refusal : refusals) {
    EXPECT_EQ(Fetch(base + std::string(kAddChaptersPath) + refusal.query).status, refusal.status)
        << refusal.query;
  }
  EXPECT_EQ(site.AddChapters(99998, 1), -1);
  EXPECT_EQ(site.AddChapters(kLongBookId, kMaxAddedChapters), -1);  // beyond the most in all
  EXPECT_EQ(listed(kLongBookId).size(), static_cast<std::size_t>(before + 3));
}
