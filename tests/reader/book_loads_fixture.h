#pragma once

// The reader's loads against the in-process sample site, with the program's
// library open in a private home: a long book of more than two batches of
// chapters, its addresses, and helpers that put a book into the library.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "base/gbk_literal.h"
#include "base/shared_state.h"
#include "library/chapter_lists.h"
#include "library/kept_chapters.h"
#include "library/library_store.h"
#include "shelf/shelf_books.h"
#include "library/site_identity.h"
#include "reader/book_loads.h"
#include "reader/newest_load.h"
#include "sample_site.h"
#include "base/charset.h"
#include "base/job.h"
#include "scrape/chapter_page.h"
#include "scrape/reading_page.h"
#include "store/bookmark_file.h"
#include "store/known_folders.h"
#include "store/local_files.h"
#include "support/private_home.h"

using namespace sample_site;

namespace reader_site {

inline constexpr int kChapters = 1234;  // more than two batches

inline SampleSiteOptions Site() {
  SampleSiteOptions options;
  options.catalogue.chapters = kChapters;
  return options;
}

inline Misbehaviour Failing() {
  Misbehaviour misbehaviour;
  misbehaviour.status = 500;
  return misbehaviour;
}

inline Misbehaviour Serving(const char* body) {
  Misbehaviour misbehaviour;
  misbehaviour.body = ByteString(body);
  return misbehaviour;
}

}  // namespace reader_site

using namespace reader_site;

class BookLoadsTest : public PrivateHomeTest {
 protected:
  void SetUp() override {
    PrivateHomeTest::SetUp();
    if (!site_.Running()) {
      ASSERT_GT(site_.Start(), 0);
    }
    site_.ClearAllMisbehaviour();
    site_.ClearRequestLog();
    savedBase_ = Shared().SiteBaseUrl.Get();
    savedBuiltIn_ = Shared().UsingSampleSite;
    Shared().SiteBaseUrl.Set(site_.BaseUrl());
    Shared().UsingSampleSite = false;
    ASSERT_NE(OpenProgramLibrary().store, nullptr);
    book_ = OpenedBook(std::to_string(kLongBookId), site_.BaseUrl() + BookInfoPath(kLongBookId));
    key_ = book_.Key();
    listUrl_ = site_.BaseUrl() + ChapterListPath(kLongBookId);
    served_ = *site_.ServedBook(kLongBookId);
  }

  void TearDown() override {
    CloseProgramLibrary();
    Shared().SiteBaseUrl.Set(savedBase_);
    Shared().UsingSampleSite = savedBuiltIn_;
    PrivateHomeTest::TearDown();
  }

  // A new private home and library for the next case of a table; the site
  // runs on, as it was.
  void Restart() {
    TearDown();
    SetUp();
  }

  LibraryStore& Library() { return *ProgramLibrary(); }

  // The library keeps a list of a volume and three chapters, its address
  // and the book's record.
  void StoreBookInLibrary() {
    const std::vector<ChapterRow> rows = {
        {true, "", "stored volume", -1},
        {false, "501", "stored one", 0},
        {false, "502", "stored two", 1},
        {false, "503", "stored three", 2},
    };
    ASSERT_TRUE(StoreChapterList(Library(), key_, rows, ListSeenBy::kReader));
    ASSERT_TRUE(SaveChapterListAddress(Library(), key_, listUrl_));
    BookRecord record;
    record.key = key_;
    record.title = "stored title";
    record.author = "stored author";
    record.coverUrl = site_.BaseUrl() + "/stored-cover.png";
    ASSERT_TRUE(NoteBookRead(Library(), record));
  }

  ChapterListLoad LoadList(std::vector<std::vector<ChapterEntry>>* batches,
                           const LoadTicket& ticket = {}) {
    return LoadChapterList(key_, listUrl_, ticket, [&](const std::vector<ChapterEntry>& batch) {
      batches->push_back(batch);
      return true;
    });
  }

  long long ChapterNumber(int index) const {
    return site_.catalogue().ChapterAt(served_, index).number;
  }

  SampleSite site_{Site()};
  std::string savedBase_;
  bool savedBuiltIn_ = false;
  ReaderBook book_;
  BookKey key_;
  std::string listUrl_;
  Book served_;
};
