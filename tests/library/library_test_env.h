#pragma once

// The library tests' fixture: a private home whose XDG data folder holds the
// library, a store opened there, and a clock the test moves by hand.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/gbk_literal.h"
#include "library/library_store.h"
#include "support/private_home.h"

class LibraryTest : public PrivateHomeTest {
 protected:
  void SetUp() override {
    PrivateHomeTest::SetUp();
    folder_ = LibraryFolder();
    store_ = OpenStore();
  }

  void TearDown() override {
    store_.reset();
    PrivateHomeTest::TearDown();
  }

  // A store on the test's library file, on the test's clock. Fails the test
  // when it cannot be opened.
  std::shared_ptr<LibraryStore> OpenStore() {
    LibraryStore::OpenResult opened = LibraryStore::Open(folder_);
    EXPECT_NE(opened.store, nullptr) << opened.error;
    EXPECT_EQ(opened.warning, "");
    if (opened.store) opened.store->SetClock([this] { return now_.load(); });
    return opened.store;
  }

  std::string DatabasePath() const { return folder_ + "/library.sqlite3"; }

  std::string folder_;
  std::atomic<std::int64_t> now_{1'700'000'000};
  std::shared_ptr<LibraryStore> store_;
};

inline const BookKey kBookA{"http://127.0.0.1:18080", "10001"};
inline const BookKey kBookB{"http://127.0.0.1:18080", "10002"};
// The same id on another site is another book.
inline const BookKey kBookOtherSite{"http://example.invalid", "10001"};
