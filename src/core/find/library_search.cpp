#include "find/library_search.h"

#include <string.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "base/gbk_literal.h"
#include "library/chapter_index.h"
#include "library/chapter_lists.h"
#include "shelf/shelf_books.h"

namespace {

// How long found hits wait for more before they are handed on.
constexpr std::chrono::milliseconds kBatchWait{30};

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

// The indexed texts of `candidates` [from, to), read under one hold of the
// store with one statement; nothing for a chapter removed since the
// candidates were listed. A chapter of the index whose text the index has
// lost is damage of the index.
Failure IndexedTexts(LibraryStore& store, const std::vector<Candidate>& candidates,
                     std::size_t from, std::size_t to,
                     std::vector<std::optional<std::string>>& texts, GbkText* error) {
  texts.assign(to - from, std::nullopt);
  return store.WithDb([&](SqliteDb& db) {
    Statement statement(db, R"sql(
SELECT t.text IS NULL, t.text FROM chapter_index_rows m
LEFT JOIN chapter_index t ON t.rowid = m.id WHERE m.id = ?1)sql");
    for (std::size_t i = from; i < to; ++i) {
      statement.Reset();
      statement.Bind(1, candidates[i].id);
      if (statement.Step()) {
        if (statement.Integer(0) != 0) return Failure::kIndexDamaged;
        texts[i - from] = statement.Bytes(1);
      } else if (statement.Failed()) {
        NoteLibraryError(db, error);
        return db.LastFailureWasIndexDamage() ? Failure::kIndexDamaged : Failure::kLibrary;
      }
    }
    return Failure::kNone;
  });
}

// Where `needle` begins in `haystack` at or after `from`; npos when nowhere.
std::size_t FindBytes(std::string_view haystack, std::string_view needle, std::size_t from) {
  if (from > haystack.size()) return std::string_view::npos;
  const void* at =
      memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
  return at == nullptr ? std::string_view::npos
                       : static_cast<std::size_t>(static_cast<const char*>(at) - haystack.data());
}

bool HasAsciiLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// The byte places of `needle` (ASCII-folded) in `text`, not overlapping. A
// needle without ASCII letters is found in the text as it is: folding would
// change nothing it can match.
std::vector<std::size_t> BytePlaces(std::string_view text, const std::string& needle) {
  std::vector<std::size_t> places;
  if (needle.empty()) return places;
  std::string folded;
  std::string_view haystack = text;
  if (HasAsciiLetter(needle)) {
    folded = AsciiFolded(text);
    haystack = folded;
  }
  for (std::size_t at = FindBytes(haystack, needle, 0); at != std::string_view::npos;
       at = FindBytes(haystack, needle, at + needle.size())) {
    places.push_back(at);
  }
  return places;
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
  const Failure failure = Candidates(store, request.query, length >= 3, ScopeBooks(store, request),
                                     candidates, &summary.error);
  if (failure != Failure::kNone) return failure;
  std::vector<ChapterHits> batch;
  std::int64_t batchHits = 0;
  // A batch goes out when it is full, and also when hits have waited a
  // moment: a rare query's first hits show before the search ends.
  auto lastFlush = std::chrono::steady_clock::now();
  const auto flush = [&] {
    lastFlush = std::chrono::steady_clock::now();
    if (batch.empty() || StopRequested()) return;
    if (sink) sink(std::move(batch));
    batch.clear();
    batchHits = 0;
  };
  constexpr std::size_t kTextsPerRead = 32;
  std::vector<std::optional<std::string>> texts;
  for (std::size_t from = 0; from < candidates.size(); from += kTextsPerRead) {
    if (StopRequested()) {
      summary.stopped = true;
      return Failure::kNone;
    }
    const std::size_t to = std::min(candidates.size(), from + kTextsPerRead);
    const Failure textFailure = IndexedTexts(store, candidates, from, to, texts, &summary.error);
    if (textFailure != Failure::kNone) return textFailure;
    for (std::size_t i = from; i < to; ++i) {
      const std::optional<std::string>& text = texts[i - from];
      if (!text) continue;
      const std::vector<std::size_t> places = BytePlaces(*text, folded);
      if (places.empty()) continue;
      ChapterHits chapter{candidates[i].book, candidates[i].chapterId, {}};
      chapter.hits.reserve(places.size());
      std::size_t countedTo = 0;
      std::int64_t offset = 0;
      for (const std::size_t at : places) {
        offset += CodePoints(std::string_view(*text).substr(countedTo, at - countedTo));
        countedTo = at;
        chapter.hits.push_back(MakeHit(*text, at, offset, length, request));
      }
      summary.hits += static_cast<std::int64_t>(chapter.hits.size());
      ++summary.chapters;
      batchHits += static_cast<std::int64_t>(chapter.hits.size());
      batch.push_back(std::move(chapter));
    }
    if (batchHits >= request.hitsPerBatch ||
        (!batch.empty() && std::chrono::steady_clock::now() - lastFlush >= kBatchWait))
      flush();
  }
  flush();
  summary.stopped = StopRequested();
  return Failure::kNone;
}

}  // namespace

std::vector<std::int64_t> FindOccurrences(std::string_view text, std::string_view query) {
  std::vector<std::int64_t> offsets;
  std::size_t countedTo = 0;
  std::int64_t offset = 0;
  for (const std::size_t at : BytePlaces(text, AsciiFolded(query))) {
    offset += CodePoints(text.substr(countedTo, at - countedTo));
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
