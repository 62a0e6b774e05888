#pragma once

// Full-text search across the library's kept chapters (chapter_index.h).
//
// Every query is exact: characters as stored, ASCII letters without regard to
// case, nothing else folded; occurrences do not overlap (after a hit the
// search goes on behind it) and never run from one chapter into the next.
// A query of three characters or more asks the trigram index for the
// chapters that hold all of its trigrams, then finds the occurrences in each
// of them; a shorter one, which the index cannot answer, scans the same
// stored text. Any text is a query: FTS5 operators and quotes in it are
// searched for as they are.
//
// Results come in batches, in a stable order (books by site and id, chapters
// in the order of the book's stored chapter list, chapters not in it after
// those by their id), so that a window shows the first ones while the search
// goes on. The search checks the job's stop request (StopRequested) between
// chapters.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/job.h"
#include "library/library_store.h"

enum class SearchScope { kAll, kBook, kShelf };

struct LibrarySearchRequest {
  std::string query;  // UTF-8
  SearchScope scope = SearchScope::kAll;
  BookKey book;  // for kBook
  // Characters of context on each side of a hit in its snippet.
  int snippetContext = 20;
  // False leaves the snippets empty (a count of the hits).
  bool snippets = true;
  // A batch is handed on once it holds this many hits, when hits have waited
  // 30 ms for more, and at the end.
  int hitsPerBatch = 50;
};

struct SearchHit {
  std::int64_t offset = 0;  // code points from the start of the chapter's indexed text
  std::string snippet;      // UTF-8, line breaks shown as blanks
  int snippetHitStart = 0;  // where the hit begins in the snippet, in code points
  int hitLength = 0;        // the hit's length in code points
};

struct ChapterHits {
  BookKey book;
  GbkText chapterId;
  std::vector<SearchHit> hits;  // in the order of their offsets
};

struct LibrarySearchSummary {
  bool ok = false;       // false: the library failed (`error`)
  bool stopped = false;  // the job was asked to stop before the end
  std::int64_t hits = 0;
  std::int64_t chapters = 0;  // chapters with hits
  GbkText error;
};

using SearchBatchSink = std::function<void(std::vector<ChapterHits>&& batch)>;
// Called while the index is being brought up to date before a search.
using SearchIndexProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Searches the library, handing results to `sink` in batches on the calling
// thread. Brings the index up to date first when it is not (with
// `indexProgress`), and builds it again once when FTS5 reports it damaged.
LibrarySearchSummary SearchLibrary(LibraryStore& store, const LibrarySearchRequest& request,
                                   const SearchBatchSink& sink,
                                   const SearchIndexProgress& indexProgress = {});

// The occurrences of `query` in `text` (both UTF-8) by the rules above, as
// code-point offsets.
std::vector<std::int64_t> FindOccurrences(std::string_view text, std::string_view query);

// One search at a time on a job of its own: a new Start stops the search
// before it (whose sink is called no more), as does Stop or the end of the
// object.
class LibrarySearchJob {
 public:
  LibrarySearchJob() = default;
  LibrarySearchJob(const LibrarySearchJob&) = delete;
  LibrarySearchJob& operator=(const LibrarySearchJob&) = delete;
  ~LibrarySearchJob() { Stop(); }

  // `done` is called on the job's thread at the end, unless stopped first.
  void Start(std::shared_ptr<LibraryStore> store, LibrarySearchRequest request,
             SearchBatchSink sink, std::function<void(const LibrarySearchSummary&)> done,
             SearchIndexProgress indexProgress = {});
  void Stop();
  // The running job's handle (tests wait on it).
  const JobHandle& handle() const { return job_; }

 private:
  JobHandle job_;
};
