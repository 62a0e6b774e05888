#pragma once

// Reading ahead: while a chapter is read, its neighbour is fetched from the
// site once, kept in the library like a chapter read, and its reading page
// written, so that stepping to it shows it at once, without a request.
//
// ReadChapterAhead does the work of one chapter on a job thread, as a
// background request (request_turns.h: it yields to the user's loads and
// never adds a third request to the site). ReadAheadPlan, owned by the
// reader, decides which chapter comes next and keeps the prepared ones until
// they are shown.

#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "base/gbk_text.h"
#include "reader/reader_book.h"

// The reading page file as written: the same path may be written again by
// another reader (pages are named by chapter number alone), and a page that
// changed is written again before it is shown.
struct PageStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const PageStamp&) const = default;
};

struct PreparedChapter {
  BookKey key;  // the book it is of
  long long number = 0;
  GbkText text;      // the chapter as it came from the site
  GbkText pagePath;  // the page shown (WriteShownPage)
  PageStamp stamp;   // the page as written
  std::int64_t textLength = 0;  // ChapterTextLength(text)
};

struct AheadChapter {
  bool stopped = false;  // the job was asked to stop: nothing to use
  bool keptNow = false;  // the library keeps the chapter now
  // The chapter came and its page is written; empty when the site gave no
  // chapter (nothing is prepared then, and nothing kept changed).
  std::optional<PreparedChapter> prepared;
};

// Fetches chapter `number` of the list at `listUrl` (one request), keeps it
// in the library (a kept copy is replaced only by a different text) and
// writes its reading page. Call it from a job marked BackgroundRequests.
AheadChapter ReadChapterAhead(const BookKey& key, const GbkText& listUrl, long long number,
                              const GbkText& title);

class ReadAheadPlan {
 public:
  // Prepared chapters kept at most; older ones are dropped (their chapters
  // load the usual way).
  static constexpr std::size_t kMaxPrepared = 3;

  // The chapter to read ahead now, or -1: the chapter after `shown` (an index
  // into a list of `count` chapters), or first the one before it when the
  // reader came back to `shown` (`step` -1; +1 forward, 0 for a jump). A
  // chapter asked of the site in this run, or prepared, is never chosen.
  int Next(int shown, int step, int count) const;

  // Chapter `index` was asked of the site (by the reader or ahead): it is
  // never read ahead again in this run.
  void Asked(int index);
  void Prepared(int index, PreparedChapter chapter);
  // Takes prepared chapter `index` out of the plan, its page written again
  // first when it is no longer the one written; nothing when `index` is not
  // prepared or its page cannot be written.
  std::optional<PreparedChapter> Take(int index);
  // The chapter list changed: an index may name another chapter now.
  void Forget();

  bool IsPrepared(int index) const { return prepared_.count(index) > 0; }
  std::size_t PreparedCount() const { return prepared_.size(); }

 private:
  std::set<int> asked_;
  std::map<int, PreparedChapter> prepared_;
  std::map<int, std::uint64_t> preparedOrder_;
  std::uint64_t nextOrder_ = 0;
};

// The page at `path` as it is now (a zero stamp when there is none).
PageStamp StampOfPage(const GbkText& path);
