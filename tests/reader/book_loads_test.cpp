// The reader's loads against the in-process sample site, with the program's
// library open in a private home: the book's page and its stored fallback,
// the chapter list in batches and the list the library keeps, the newest
// list load winning, and chapters kept and fetched again.

#include <gtest/gtest.h>
#include "book_loads_fixture.h"
#include "clean/rule_store.h"
#include "reader/read_ahead.h"

TEST_F(BookLoadsTest, BookInfoComesWithCoverAndBookmarkedChapter) {
  // The bookmark's folder is created inside the private home before SaveBookmark writes. The
  // bookmark names the ninth chapter at index 8, and the load must hand that chapter back as
  // recentChapter.
  const std::string bookmark = BookmarkFile(book_.id);
  ASSERT_TRUE(CreateFolderPath(std::filesystem::path(bookmark).parent_path().string()));
  ASSERT_TRUE(SaveBookmark(bookmark, {"书名"_gbk, "第九章"_gbk, book_.id, 8}));
  // The site is healthy here, so the load reports no stop and no failure. It also fetches the
  // cover bytes, and hasStored is false because the fresh library holds nothing for this book.
  const BookInfoLoad load = LoadBookInfo(book_);
  EXPECT_FALSE(load.stopped);
  EXPECT_EQ(load.failure, "");
  EXPECT_EQ(load.info.title, served_.title);
  EXPECT_EQ(load.info.chapterListUrl, listUrl_);
  EXPECT_EQ(load.info.coverUrl, site_.BaseUrl() + CoverPath(kLongBookId));
  EXPECT_EQ(load.cover, BookCover(served_));
  EXPECT_EQ(load.recentChapter, std::optional<GbkText>("第九章"_gbk));
  EXPECT_FALSE(load.hasStored);

  // TakeBookInfo fills a copy of the book, which leaves book_ untouched. A non-empty TXT address
  // shows that the served page carried one and that TakeBookInfo copied it over.
  ReaderBook book = book_;
  TakeBookInfo(book, load);
  EXPECT_EQ(book.chapterListUrl, listUrl_);
  EXPECT_EQ(book.coverUrl, load.info.coverUrl);
  EXPECT_EQ(book.title, served_.title);
  EXPECT_EQ(book.author, served_.author);
  EXPECT_EQ(book.txtDownloadUrl, load.info.txtDownloadUrl);
  EXPECT_NE(book.txtDownloadUrl, "");
}

TEST_F(BookLoadsTest, AnEmptyCoverAddressAsksTheSiteNothing) {
  // The served book page is rebuilt with every copy of the cover address removed. find starts from
  // the beginning again after each erase, so repeated copies all go.
  GbkText page = BookInfoPage(site_.catalogue(), served_, site_.BaseUrl());
  const GbkText cover = site_.BaseUrl() + CoverPath(kLongBookId);
  for (std::size_t at = page.find(cover); at != GbkText::npos; at = page.find(cover))
    page.erase(at, cover.size());
  // The stripped page replaces the real one only on the book's page path.
  Misbehaviour noCover;
  noCover.body = page;
  site_.SetMisbehaviour(BookInfoPath(kLongBookId), noCover);
  const BookInfoLoad load = LoadBookInfo(book_);
  EXPECT_EQ(load.failure, "");
  EXPECT_EQ(load.info.title, served_.title);
  EXPECT_EQ(load.info.coverUrl, "");
  EXPECT_EQ(load.cover, "");
  // SetUp clears the request log, so a single entry for the book's page proves that the empty
  // cover address led to no second request.
  ASSERT_EQ(site_.RequestLog().size(), 1u);
  EXPECT_EQ(site_.RequestLog()[0].path, BookInfoPath(kLongBookId));
}

TEST_F(BookLoadsTest, StoppedLoadsEndWithoutEffect) {
  Misbehaviour slow;
  slow.delay = std::chrono::milliseconds(3000);
  // The list path (with a trailing *) and the book's page are both delayed by 3 s. The chapter
  // path is not delayed.
  site_.SetMisbehaviour(ChapterListPath(kLongBookId) + "*", slow);
  site_.SetMisbehaviour(BookInfoPath(kLongBookId), slow);
  ChapterListLoad list;
  BookInfoLoad info;
  ChapterLoad chapter;
  int batches = 0;
  const long long number = ChapterNumber(0);
  // The three loads run one after another inside a single job. The stop is requested at once, so
  // each load must see the stop instead of waiting out its delay. The job then has 30 s to finish.
  JobHandle job = StartJob([&] {
    list = LoadChapterList(key_, listUrl_, {}, [&](const auto&) { return ++batches > 0; });
    info = LoadBookInfo(book_);
    chapter = FetchChapter(key_, listUrl_, number, "t", std::nullopt);
  });
  job.RequestStop();
  ASSERT_TRUE(job.WaitFinished(30000));
  // Each result reports stopped, and the chapter is not to be shown. The receiver was never
  // called, since it would have counted a batch. Neither the list nor the chapter text reached the
  // library.
  EXPECT_TRUE(list.stopped);
  EXPECT_TRUE(info.stopped);
  EXPECT_TRUE(chapter.stopped);
  EXPECT_FALSE(chapter.show);
  EXPECT_EQ(batches, 0);
  EXPECT_TRUE(StoredChapterList(Library(), key_).empty());
  EXPECT_EQ(KeptChapterText(key_, number), std::nullopt);
}

// Restart at the end of each pass gives the next case a fresh home and library. A list stored for
// one case therefore never carries into the next.
TEST_F(BookLoadsTest, BookInfoFailureFallsBackOnlyToAStoredList) {
  const struct {
    const char* what;
    Misbehaviour misbehaviour;
    bool stored;
    const char* failure;  // nullptr: any fetch failure
  } cases[] = {
      {"site fails, list kept", Failing(), true, nullptr},
      {"no book on the page, list kept", Serving("<html>nothing</html>"), true, "页面中没有书籍信息"},
      {"site fails, nothing kept", Failing(), false, nullptr},
  };
  for (const auto& c : cases) {
    // The record and list go into the library before the site is told to fail. This gives the load
    // something to fall back on.
    if (c.stored) StoreBookInLibrary();
    site_.SetMisbehaviour(BookInfoPath(kLongBookId), c.misbehaviour);
    const BookInfoLoad load = LoadBookInfo(book_);
    EXPECT_FALSE(load.stopped) << c.what;
    // With nullptr, any non-empty message passes, because the wording of a fetch failure is not
    // pinned down. A given message is converted to GBK first, since load.failure is compared in
    // GBK.
    if (c.failure) {
      EXPECT_EQ(load.failure, Utf8ToGbk(c.failure)) << c.what;
    } else {
      EXPECT_NE(load.failure, "") << c.what;
    }
    // The cover stays empty on every failure. hasStored tells whether the library had this book.
    EXPECT_EQ(load.cover, "") << c.what;
    EXPECT_EQ(load.hasStored, c.stored) << c.what;
    ReaderBook book = book_;
    TakeBookInfo(book, load);
    // With a stored record, TakeBookInfo fills the book from the library: the list address, title,
    // author and cover address that StoreBookInLibrary saved. Without one, the book is left with
    // no list address and no title.
    if (c.stored) {
      EXPECT_EQ(load.storedListUrl, listUrl_) << c.what;
      EXPECT_EQ(book.chapterListUrl, listUrl_) << c.what;
      EXPECT_EQ(book.title, "stored title") << c.what;
      EXPECT_EQ(book.author, "stored author") << c.what;
      EXPECT_EQ(book.coverUrl, site_.BaseUrl() + "/stored-cover.png") << c.what;
    } else {
      EXPECT_EQ(book.chapterListUrl, "") << c.what;
      EXPECT_EQ(book.title, "") << c.what;
    }
    // No cover asked for when the page gave none.
    for (const LoggedRequest& request : site_.RequestLog())
      EXPECT_NE(request.path, CoverPath(kLongBookId)) << c.what;
    Restart();
  }
}

TEST_F(BookLoadsTest, ChapterListComesInBatchesAndIsKept) {
  // Only the chapter at index 3 is kept. The load must therefore mark exactly that entry as kept
  // and list only its number in keptNumbers.
  ASSERT_TRUE(KeepChapter(Library(), key_, NumberToText(ChapterNumber(3)), "t", "kept text"));
  std::vector<std::vector<ChapterEntry>> batches;
  // LoadList's receiver records each batch and always returns true, so the load goes on to the
  // end.
  const ChapterListLoad load = LoadList(&batches);
  EXPECT_FALSE(load.stopped);
  EXPECT_EQ(load.failure, "");
  EXPECT_FALSE(load.offline);
  EXPECT_TRUE(load.complete);
  // kChapters is 1234, which is more than two batches. That is why at least three batches are
  // expected below.
  ASSERT_EQ(load.chapters.size(), static_cast<std::size_t>(kChapters));
  EXPECT_EQ(load.volumes.size(), static_cast<std::size_t>(Catalogue::VolumeCount(served_)));

  // The batches, in order, are the list; none is larger than a batch.
  std::vector<ChapterEntry> handed;
  // Joined in order, the batches must rebuild the whole list. Each batch is non-empty and no
  // larger than kChapterBatch.
  for (const auto& batch : batches) {
    EXPECT_LE(batch.size(), kChapterBatch);
    EXPECT_FALSE(batch.empty());
    handed.insert(handed.end(), batch.begin(), batch.end());
  }
  ASSERT_EQ(handed.size(), load.chapters.size());
  EXPECT_GE(batches.size(), 3u);
  // Every entry is checked against the catalogue: number, title and volume index, with kept set
  // only at index 3. ASSERT stops at the first mismatch, so a shifted list reports once instead of
  // 1234 times.
  for (int i = 0; i < kChapters; ++i) {
    const Chapter chapter = site_.catalogue().ChapterAt(served_, i);
    const ChapterEntry& entry = load.chapters[static_cast<std::size_t>(i)];
    ASSERT_EQ(handed[static_cast<std::size_t>(i)].number, chapter.number) << i;
    ASSERT_EQ(entry.number, chapter.number) << i;
    ASSERT_EQ(entry.title, chapter.title) << i;
    ASSERT_EQ(entry.volume, chapter.volume) << i;
    ASSERT_EQ(entry.kept, i == 3) << i;
  }
  EXPECT_EQ(load.keptNumbers, std::vector<long long>{ChapterNumber(3)});

  // Kept in the library, with its address.
  const std::vector<ChapterRow> stored = StoredChapterList(Library(), key_);
  // The library stores every chapter, each with the chapter number as text for its id, and it also
  // keeps the list's address.
  ASSERT_EQ(stored.size(), static_cast<std::size_t>(kChapters));
  EXPECT_EQ(stored[7].chapterId, NumberToText(ChapterNumber(7)));
  EXPECT_EQ(stored[7].title, load.chapters[7].title);
  EXPECT_EQ(ChapterListAddress(Library(), key_), listUrl_);
  // Asked for with a plain GET, once.
  int listRequests = 0;
  for (const LoggedRequest& request : site_.RequestLog())
    if (request.path == ChapterListPath(kLongBookId)) ++listRequests;
  EXPECT_EQ(listRequests, 1);
}

// Two kinds of failure, a failed fetch and a page without chapters, are each tried with and
// without a stored list.
TEST_F(BookLoadsTest, AListThatDoesNotComeShowsTheKeptOne) {
  const struct {
    const char* what;
    Misbehaviour misbehaviour;
    bool stored;
    const char* failure;  // nullptr: any fetch failure
  } cases[] = {
      {"site fails, list kept", Failing(), true, nullptr},
      {"page without chapters, list kept", Serving("<html>nothing</html>"), true,
       "页面中没有章节列表"},
      {"site fails, nothing kept", Failing(), false, nullptr},
      {"page without chapters, nothing kept", Serving("<html>nothing</html>"), false,
       "页面中没有章节列表"},
  };
  for (const auto& c : cases) {
    if (c.stored) {
      StoreBookInLibrary();
      // The stored list has one volume row and three chapter rows, and chapter 502 is kept as
      // well.
      ASSERT_TRUE(KeepChapter(Library(), key_, "502", "stored two", "kept text"));
    }
    site_.SetMisbehaviour(ChapterListPath(kLongBookId), c.misbehaviour);
    std::vector<std::vector<ChapterEntry>> batches;
    const ChapterListLoad load = LoadList(&batches);
    EXPECT_FALSE(load.stopped) << c.what;
    if (c.failure) {
      EXPECT_EQ(load.failure, Utf8ToGbk(c.failure)) << c.what;
    } else {
      EXPECT_NE(load.failure, "") << c.what;
    }
    // offline and complete both follow whether a list was stored. The stored list counts as a
    // whole list, handed over in a single batch.
    EXPECT_EQ(load.offline, c.stored) << c.what;
    EXPECT_EQ(load.complete, c.stored) << c.what;
    if (c.stored) {
      // The four stored rows become three chapters plus one volume name. Entry 502 sits in volume
      // 0 and is kept, while 501 is not.
      ASSERT_EQ(load.chapters.size(), 3u) << c.what;
      ASSERT_EQ(batches.size(), 1u) << c.what;
      EXPECT_EQ(batches[0].size(), 3u) << c.what;
      EXPECT_EQ(load.volumes, std::vector<GbkText>{"stored volume"}) << c.what;
      EXPECT_EQ(load.chapters[1].number, 502) << c.what;
      EXPECT_EQ(load.chapters[1].title, "stored two") << c.what;
      EXPECT_EQ(load.chapters[1].volume, 0) << c.what;
      EXPECT_TRUE(load.chapters[1].kept) << c.what;
      EXPECT_FALSE(load.chapters[0].kept) << c.what;
      EXPECT_EQ(load.keptNumbers, std::vector<long long>{502}) << c.what;
      // The kept list stays as it was.
      EXPECT_EQ(StoredChapterList(Library(), key_).size(), 4u) << c.what;
    } else {
      // With nothing stored, the load gives no chapters and no batch, and the failure writes
      // nothing to the library.
      EXPECT_TRUE(load.chapters.empty()) << c.what;
      EXPECT_TRUE(batches.empty()) << c.what;
      EXPECT_TRUE(StoredChapterList(Library(), key_).empty()) << c.what;
    }
    Restart();
  }
}

// A load can be overtaken mid-list in two ways: a newer ticket is started from inside the
// receiver, or the receiver returns false. In either case the load stops after the first batch.
TEST_F(BookLoadsTest, AnOvertakenListLoadStopsHandingBatches) {
  const struct {
    const char* what;
    bool newerLoad;  // a newer load starts during the first batch
    bool refuse;     // the receiver turns the first batch down
  } cases[] = {
      {"a newer load started", true, false},
      {"the window is gone", false, true},
  };
  for (const auto& c : cases) {
    NewestLoad loads;
    const LoadTicket ticket = loads.Start();
    int batches = 0;
    const ChapterListLoad load =
        LoadChapterList(key_, listUrl_, ticket, [&](const std::vector<ChapterEntry>&) {
          ++batches;
          // Starting again inside the receiver makes `ticket` stale before the load asks whether
          // to hand the next batch.
          if (c.newerLoad) loads.Start();
          return !c.refuse;
        });
    EXPECT_TRUE(load.stopped) << c.what;
    EXPECT_FALSE(load.complete) << c.what;
    EXPECT_EQ(batches, 1) << c.what;
    // A list the window did not take whole is not kept.
    EXPECT_TRUE(StoredChapterList(Library(), key_).empty()) << c.what;
    Restart();
  }

  // Overtaken before the page came: no batch at all.
  NewestLoad loads;
  const LoadTicket old = loads.Start();
  // `old` is stale before the load even starts, so it stops before its first batch.
  loads.Start();
  int batches = 0;
  const ChapterListLoad load = LoadChapterList(key_, listUrl_, old, [&](const auto&) {
    ++batches;
    return true;
  });
  EXPECT_TRUE(load.stopped);
  EXPECT_EQ(batches, 0);
}

TEST_F(BookLoadsTest, ChaptersAreKeptAndAFailureNeverReplacesAKeptOne) {
  const int index = 5;
  // siteText is what the scraper takes from the site's own page for chapter index 5. Each case
  // compares against it.
  const long long number = ChapterNumber(index);
  const GbkText chapterPath = ChapterPath(kLongBookId, static_cast<int>(number));
  const GbkText siteText =
      ScrapeChapterText(ChapterPage(site_.catalogue(), served_, index, false, site_.BaseUrl()));
  // A non-empty siteText keeps the comparisons below from passing on two empty strings.
  ASSERT_NE(siteText, "");
  const struct {
    const char* what;
    std::optional<GbkText> kept;  // shown before the fetch
    std::optional<Misbehaviour> misbehaviour;
    bool show;
    const char* failure;  // "" none; nullptr: any fetch failure
    std::optional<GbkText> keptAfter;
  } cases[] = {
      {"comes, nothing kept", std::nullopt, std::nullopt, true, "", siteText},
      {"comes changed, kept copy replaced", GbkText("old text"), std::nullopt, false, "", siteText},
      {"comes the same as the kept copy", siteText, std::nullopt, false, "", siteText},
      {"fails, kept copy stays", GbkText("old text"), Failing(), false, "", GbkText("old text")},
      {"no text, kept copy stays", GbkText("old text"), Serving("<html>x</html>"), false, "",
       GbkText("old text")},
      {"fails, nothing kept", std::nullopt, Failing(), false, nullptr, std::nullopt},
      {"no text, nothing kept", std::nullopt, Serving("<html>x</html>"), false, "页面中没有章节内容",
       std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.kept) {
      ASSERT_TRUE(KeepChapter(Library(), key_, NumberToText(number), "t", *c.kept));
    }
    // Reading the kept copy back first confirms each case starts from the state it describes.
    EXPECT_EQ(KeptChapterText(key_, number), c.kept) << c.what;
    if (c.misbehaviour) site_.SetMisbehaviour(chapterPath, *c.misbehaviour);
    // FetchChapter is given the text already shown. show is true only when nothing was shown and
    // the site answered. A kept copy on screen is never swapped, even when the site's text
    // differs; the library copy is replaced instead.
    const ChapterLoad load = FetchChapter(key_, listUrl_, number, "title", c.kept);
    EXPECT_FALSE(load.stopped) << c.what;
    EXPECT_EQ(load.show, c.show) << c.what;
    if (c.show) {
      EXPECT_EQ(load.text, siteText) << c.what;
    }
    // When a kept copy is shown, a failed fetch or a page without text reports no failure at all
    // (""). A failure surfaces only when nothing was kept.
    if (c.failure) {
      EXPECT_EQ(load.failure, Utf8ToGbk(c.failure)) << c.what;
    } else {
      EXPECT_NE(load.failure, "") << c.what;
    }
    // keptNow agrees with whether the library holds the chapter after the fetch, whether it was
    // just replaced or left as it was.
    EXPECT_EQ(load.keptNow, c.keptAfter.has_value()) << c.what;
    EXPECT_EQ(KeptChapterText(key_, number), c.keptAfter) << c.what;
    Restart();
  }
}

// With rules or a conversion the view shows a cleaned copy beside the
// reading page; the page itself keeps the site's bytes.
TEST_F(BookLoadsTest, TheShownPageIsACleanedCopyWhenRulesApply) {
  // The text has non-breaking spaces, breaks, the advert pattern and a second paragraph. 1000123
  // is the chapter number that names both files.
  const GbkText text = "&nbsp;&nbsp;&nbsp;&nbsp;后来他看笔趣阁。<br /><br />第二段<br />"_gbk;
  const GbkText page = ChapterCacheDir() + "/" + ReadingPageFileName(1000123);
  const GbkText copy = ChapterCacheDir() + "/" + CleanedReadingPageFileName(1000123);
  // No rules are saved in the fresh library, so the reading page's own path comes back. Its bytes
  // are saved to check that they stay unchanged later.
  EXPECT_EQ(WriteShownPage(key_, 1000123, text), page) << "no rules: the page itself";
  const std::string sitePage = ReadFile(page);

  // The advert rule covers every book. The second rule is limited to book "99" on this site, so it
  // must leave this book's second paragraph alone.
  CleanRule advert;
  advert.pattern = "笔趣阁";
  CleanRule otherBook;
  otherBook.pattern = "第二段";
  otherBook.everyBook = false;
  otherBook.books = {{key_.site, "99"}};
  std::vector<CleanRule> rules = {advert, otherBook};
  ASSERT_TRUE(SaveCleanRules(Library(), rules));
  ASSERT_TRUE(SaveScriptConversion(Library(), ScriptConversion::kS2twp));

  // Once rules and a script conversion are saved, WriteShownPage returns the cleaned copy's path
  // instead.
  EXPECT_EQ(WriteShownPage(key_, 1000123, text), copy);
  EXPECT_EQ(ReadFile(page), sitePage) << "the reading page keeps its bytes";
  const std::string shown = GbkToUtf8(ReadFile(copy));
  // The converted sentence has lost the advert. The other book's rule left its paragraph, and no
  // copy of the advert remains anywhere.
  EXPECT_NE(shown.find("後來他看。"), std::string::npos) << shown;
  EXPECT_NE(shown.find("第二段"), std::string::npos);
  EXPECT_EQ(shown.find("笔趣阁"), std::string::npos);

  // Read ahead, the prepared chapter's page is the cleaned copy too.
  const long long number = ChapterNumber(2);
  // Rules are still saved, so reading ahead points the prepared page at the cleaned copy. The
  // prepared text itself is still found in the plain reading page.
  const AheadChapter ahead = ReadChapterAhead(key_, listUrl_, number, "title");
  ASSERT_TRUE(ahead.prepared);
  EXPECT_EQ(ahead.prepared->pagePath, ChapterCacheDir() + "/" + CleanedReadingPageFileName(number));
  EXPECT_NE(ReadFile(ChapterCacheDir() + "/" + ReadingPageFileName(number)).find(ahead.prepared->text),
            std::string::npos);
}

TEST_F(BookLoadsTest, TheReadingPageIsWrittenUnderTheChapterNumber) {
  // The file is named from the chapter number under the chapter cache folder. Its body is checked
  // by containment only.
  const GbkText path = WriteReadingPage(1000123, "<p>text</p>");
  EXPECT_EQ(path, ChapterCacheDir() + "/" + ReadingPageFileName(1000123));
  const std::string page = ReadFile(path);
  EXPECT_NE(page.find("<p>text</p>"), std::string::npos);
}
