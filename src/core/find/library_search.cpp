#include "find/library_search.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "base/gbk_literal.h"
#include "library/chapter_index.h"
#include "library/chapter_lists.h"
#include "shelf/shelf_books.h"

namespace {

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::int64_t CodePoints(std::string_view text) {
  return std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); });
}

// `text` with ASCII capitals made small: in UTF-8 a byte below 0x80 is always
// a character of its own, so this folds ASCII letters and nothing else.
std::string AsciiFolded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// The byte where the code point `count` places after `at` begins (or the
// text's end); a negative count walks back.
std::size_t StepCodePoints(std::string_view text, std::size_t at, std::int64_t count) {
  for (; count > 0 && at < text.size(); --count) {
    ++at;
    while (at < text.size() && IsContinuation(text[at])) ++at;
  }
  for (; count < 0 && at > 0; ++count) {
    --at;
    while (at > 0 && IsContinuation(text[at])) --at;
  }
  return at;
}

// The FTS5 query for the chapters that hold every trigram of `query` (three
// code points or more): each trigram as an FTS5 string (quotes doubled), the
// trigrams at every third place and the last one, joined by AND. A phrase of
// more than one trigram needs positions, which an index with detail=none
// does not keep.
std::string TrigramMatch(std::string_view query) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < query.size(); at = StepCodePoints(query, at, 1)) {
    starts.push_back(at);
  }
  std::set<std::size_t> chosen;
  for (std::size_t i = 0; i + 3 <= starts.size(); i += 3) chosen.insert(i);
  chosen.insert(starts.size() - 3);
  std::string match;
  for (const std::size_t i : chosen) {
    const std::size_t end = i + 3 < starts.size() ? starts[i + 3] : query.size();
    std::string trigram;
    for (const char c : query.substr(starts[i], end - starts[i])) {
      trigram += c;
      if (c == '"') trigram += '"';
    }
    if (!match.empty()) match += " AND ";
    match += '"' + trigram + '"';
  }
  return match;
}

struct Candidate {
  std::int64_t id = 0;  // the index's row
  BookKey book;
  GbkText chapterId;
  std::int64_t order = 0;  // place in the book's stored list
};

// Chapters not in the stored list come after those in it, by id: digits by
// their number (a shorter id first), anything else as text.
bool IdBefore(const GbkText& a, const GbkText& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The books the scope allows; nothing for every book.
std::optional<std::set<BookKey>> ScopeBooks(LibraryStore& store,
                                            const LibrarySearchRequest& request) {
  switch (request.scope) {
    case SearchScope::kAll:
      return std::nullopt;
    case SearchScope::kBook:
      return std::set<BookKey>{request.book};
    case SearchScope::kShelf: {
      std::set<BookKey> books;
      for (const BookRecord& book : ShelfBooks(store)) books.insert(book.key);
      return books;
    }
  }
  return std::nullopt;
}

enum class Failure { kNone, kLibrary, kIndexDamaged };

// The chapters to look into, in the results' order.
Failure Candidates(LibraryStore& store, const std::string& query, bool useIndex,
                   const std::optional<std::set<BookKey>>& scope, std::vector<Candidate>& out,
                   GbkText* error) {
  const Failure failure = store.WithDb([&](SqliteDb& db) {
    Statement statement(
        db, useIndex ? "SELECT id, site, book_id, chapter_id FROM chapter_index_rows WHERE id IN "
                       "(SELECT rowid FROM chapter_index WHERE chapter_index MATCH ?1)"
                     : "SELECT id, site, book_id, chapter_id FROM chapter_index_rows");
    if (useIndex) statement.BindText(1, TrigramMatch(query));
    while (statement.Step()) {
      BookKey book{statement.Bytes(1), statement.Bytes(2)};
      if (scope && scope->count(book) == 0) continue;
      out.push_back({statement.Integer(0), std::move(book), statement.Bytes(3), 0});
    }
    if (!statement.Failed()) return Failure::kNone;
    NoteLibraryError(db, error);
    return db.LastFailureWasIndexDamage() ? Failure::kIndexDamaged : Failure::kLibrary;
  });
  if (failure != Failure::kNone) return failure;
  // Each book's chapter order, from its stored list.
  std::map<BookKey, std::map<GbkText, std::int64_t>> orders;
  for (Candidate& candidate : out) {
    auto found = orders.find(candidate.book);
    if (found == orders.end()) {
      std::map<GbkText, std::int64_t> order;
      std::int64_t place = 0;
      for (const ChapterRow& row : StoredChapterList(store, candidate.book)) {
        if (!row.volume) order.emplace(row.chapterId, place++);
      }
      found = orders.emplace(candidate.book, std::move(order)).first;
    }
    const auto place = found->second.find(candidate.chapterId);
    candidate.order = place != found->second.end() ? place->second : INT64_MAX;
  }
  std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
    if (a.book != b.book) return a.book < b.book;
    if (a.order != b.order) return a.order < b.order;
    return IdBefore(a.chapterId, b.chapterId);
  });
  return Failure::kNone;
}

std::optional<std::string> IndexedText(LibraryStore& store, std::int64_t id, Failure& failure,
                                       GbkText* error) {
  return store.WithDb([&](SqliteDb& db) -> std::optional<std::string> {
    Statement statement(db, R"sql(
SELECT t.text IS NULL, t.text FROM chapter_index_rows m
LEFT JOIN chapter_index t ON t.rowid = m.id WHERE m.id = ?1)sql");
    statement.Bind(1, id);
    if (statement.Step()) {
      if (statement.Integer(0) == 0) return statement.Bytes(1);
      // A chapter of the index whose text the index has lost.
      failure = Failure::kIndexDamaged;
      return std::nullopt;
    }
    if (statement.Failed()) {
      NoteLibraryError(db, error);
      failure = db.LastFailureWasIndexDamage() ? Failure::kIndexDamaged : Failure::kLibrary;
    }
    return std::nullopt;  // removed since the candidates were listed
  });
}

SearchHit MakeHit(std::string_view text, std::size_t byteAt, std::int64_t offset,
                  std::int64_t length, const LibrarySearchRequest& request) {
  SearchHit hit;
  hit.offset = offset;
  hit.hitLength = static_cast<int>(length);
  if (!request.snippets) return hit;
  const std::size_t from = StepCodePoints(text, byteAt, -request.snippetContext);
  const std::size_t hitEnd = StepCodePoints(text, byteAt, length);
  const std::size_t to = StepCodePoints(text, hitEnd, request.snippetContext);
  hit.snippet = std::string(text.substr(from, to - from));
  std::replace(hit.snippet.begin(), hit.snippet.end(), '\n', ' ');
  hit.snippetHitStart = static_cast<int>(CodePoints(text.substr(from, byteAt - from)));
  return hit;
}

Failure SearchOnce(LibraryStore& store, const LibrarySearchRequest& request,
                   const SearchBatchSink& sink, LibrarySearchSummary& summary) {
  const std::string folded = AsciiFolded(request.query);
  const std::int64_t length = CodePoints(folded);
  std::vector<Candidate> candidates;
  const Failure failure = Candidates(store, request.query, length >= 3,
                                     ScopeBooks(store, request), candidates, &summary.error);
  if (failure != Failure::kNone) return failure;
  std::vector<ChapterHits> batch;
  std::int64_t batchHits = 0;
  const auto flush = [&] {
    if (batch.empty() || StopRequested()) return;
    if (sink) sink(std::move(batch));
    batch.clear();
    batchHits = 0;
  };
  for (const Candidate& candidate : candidates) {
    if (StopRequested()) {
      summary.stopped = true;
      return Failure::kNone;
    }
    Failure textFailure = Failure::kNone;
    const std::optional<std::string> text =
        IndexedText(store, candidate.id, textFailure, &summary.error);
    if (textFailure != Failure::kNone) return textFailure;
    if (!text) continue;  // removed since the candidates were listed
    const std::string haystack = AsciiFolded(*text);
    ChapterHits chapter{candidate.book, candidate.chapterId, {}};
    std::size_t countedTo = 0;
    std::int64_t offset = 0;
    for (std::size_t at = haystack.find(folded); at != std::string::npos;
         at = haystack.find(folded, at + folded.size())) {
      offset += CodePoints(std::string_view(haystack).substr(countedTo, at - countedTo));
      countedTo = at;
      chapter.hits.push_back(MakeHit(*text, at, offset, length, request));
    }
    if (chapter.hits.empty()) continue;
    summary.hits += static_cast<std::int64_t>(chapter.hits.size());
    ++summary.chapters;
    batchHits += static_cast<std::int64_t>(chapter.hits.size());
    batch.push_back(std::move(chapter));
    if (batchHits >= request.hitsPerBatch) flush();
  }
  flush();
  summary.stopped = StopRequested();
  return Failure::kNone;
}

}  // namespace

std::vector<std::int64_t> FindOccurrences(std::string_view text, std::string_view query) {
  std::vector<std::int64_t> offsets;
  if (query.empty()) return offsets;
  const std::string haystack = AsciiFolded(text);
  const std::string needle = AsciiFolded(query);
  std::size_t countedTo = 0;
  std::int64_t offset = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size())) {
    offset += CodePoints(std::string_view(haystack).substr(countedTo, at - countedTo));
    countedTo = at;
    offsets.push_back(offset);
  }
  return offsets;
}

LibrarySearchSummary SearchLibrary(LibraryStore& store, const LibrarySearchRequest& request,
                                   const SearchBatchSink& sink,
                                   const SearchIndexProgress& indexProgress) {
  LibrarySearchSummary summary;
  ChapterIndexUpdateOptions update;
  if (indexProgress) {
    update.progress = [&](const ChapterIndexProgress& progress) {
      indexProgress(progress.done, progress.total);
    };
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    summary = LibrarySearchSummary{};
    if (!ChapterIndexComplete(store)) {
      const ChapterIndexOutcome outcome = UpdateChapterIndex(store, update, &summary.error);
      if (outcome == ChapterIndexOutcome::kStopped) {
        summary.ok = true;
        summary.stopped = true;
        return summary;
      }
      if (outcome == ChapterIndexOutcome::kFailed) {
        // A damaged index was marked and is built again on the next attempt.
        continue;
      }
    }
    if (request.query.empty()) {
      summary.ok = true;
      return summary;
    }
    const Failure failure = SearchOnce(store, request, sink, summary);
    if (failure == Failure::kNone) {
      summary.ok = true;
      return summary;
    }
    if (failure == Failure::kLibrary) return summary;
    // FTS5 found its records inconsistent: build the index again, search again.
    store.WithDb([](SqliteDb& db) {
      MarkChapterIndexDamaged(db);
      return true;
    });
  }
  return summary;
}

void LibrarySearchJob::Start(std::shared_ptr<LibraryStore> store, LibrarySearchRequest request,
                             SearchBatchSink sink,
                             std::function<void(const LibrarySearchSummary&)> done,
                             SearchIndexProgress indexProgress) {
  Stop();
  job_ = StartJob([store = std::move(store), request = std::move(request), sink = std::move(sink),
                   done = std::move(done), indexProgress = std::move(indexProgress)] {
    const LibrarySearchSummary summary = SearchLibrary(*store, request, sink, indexProgress);
    if (!StopRequested() && done) done(summary);
  });
}

void LibrarySearchJob::Stop() {
  if (job_.Valid()) job_.RequestStop();
  job_ = JobHandle();
}
