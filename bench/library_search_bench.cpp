// Full-text search over a large generated library: 20,000 kept chapters of
// about 3,000 characters (20 books of 1,000 chapters), made of common
// characters with a Zipf-like frequency, so that trigrams repeat as in real
// prose. A timing program, one measure a line:
//   measure<TAB>ours<TAB>goal or peer<TAB>unit
// Measures, each with its goal (or, for the rare query, `grep -F -c` over the
// same text exported to UTF-8 files, side by side): the index build rate over
// the whole library (MB of UTF-8 text a second), index size over text size,
// the time to the first page of results for a frequent query of 3+
// characters, every hit of a rare one, and full counts of one- and
// two-character queries. scripts/bench.sh puts these lines in its table.
//
//   build/bench/library_search_bench [--chapters N]
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "base/charset.h"
#include "find/library_search.h"
#include "library/chapter_index.h"
#include "library/library_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// A pool of common characters (UTF-8), drawn with a Zipf-like weight.
std::vector<std::string> CharacterPool() {
  const std::string text =
      "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年"
      "得就那要下以生会自着去之过家学对可她里后小么心多天而能好都然"
      "没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头"
      "面公同三已老从动两长知民样现分将外但身些与高意进把法此实回二"
      "理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最"
      "间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信"
      "北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比"
      "住员九笑性通目华报立马命张活难神数件安表原车白应路期叫死常提"
      "感金何更反合放做系计或司利受光王果亲界及今京务制解各任至清物"
      "台象记边共风战干接它许八特觉望直服毛林题建南度统色字请交爱让"
      "认算论百吃义科怎元社术结六功指思非流每青管夫连远资队跟带花";
  std::vector<std::string> pool;
  for (std::size_t i = 0; i < text.size(); i += 3) pool.push_back(text.substr(i, 3));
  return pool;
}

struct Generated {
  std::int64_t textBytes = 0;  // UTF-8 bytes of the plain text indexed
  std::vector<std::string> exportFiles;
};

constexpr const char* kRare = "龙吟剑阁";    // planted 800 times
constexpr const char* kFrequent = "他说道";  // planted in every chapter

// Fills the library's kept chapters in one transaction (as an old library
// without an index would have them), and writes the same plain text, one
// file a book, for grep.
Generated Fill(LibraryStore& store, int chapters, const fs::path& exportFolder) {
  Generated generated;
  const std::vector<std::string> pool = CharacterPool();
  std::mt19937 random(20261213);
  std::vector<double> weights;
  for (std::size_t i = 0; i < pool.size(); ++i) weights.push_back(1.0 / (1.0 + i));
  std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
  std::uniform_int_distribution<int> rareChapter(0, chapters - 1);
  std::vector<int> rareCount(static_cast<std::size_t>(chapters), 0);
  for (int i = 0; i < 800; ++i) ++rareCount[static_cast<std::size_t>(rareChapter(random))];
  const int perBook = 1000;
  std::ofstream exported;
  store.WithDb([&](SqliteDb& db) {
    Transaction transaction(db);
    Statement insert(db, R"sql(
INSERT INTO kept_chapters (site, book_id, chapter_id, title, text, kept_at)
VALUES (?4, ?1, ?2, ?4, ?3, 1))sql");
    for (int c = 0; c < chapters; ++c) {
      if (c % perBook == 0) {
        generated.exportFiles.push_back(
            (exportFolder / ("book" + std::to_string(c / perBook) + ".txt")).string());
        exported.close();
        exported.open(generated.exportFiles.back(), std::ios::binary);
      }
      std::string html;
      std::string plain;
      int rare = rareCount[static_cast<std::size_t>(c)];
      for (int paragraph = 0; paragraph < 30; ++paragraph) {
        std::string line;
        for (int k = 0; k < 96; ++k) line += pool[pick(random)];
        line += paragraph % 10 == 3 ? std::string(kFrequent) : "。";
        if (rare > 0 && paragraph % 7 == 5) {
          line += kRare;
          --rare;
        }
        html += "<p>" + line + "</p>";
        plain += "\xE3\x80\x80\xE3\x80\x80" + line + "\n";
      }
      generated.textBytes += static_cast<std::int64_t>(plain.size());
      exported << plain;
      insert.Bind(1, std::to_string(c / perBook))
          .Bind(2, std::to_string(c % perBook))
          .Bind(3, Utf8ToGbk(html))
          .Bind(4, std::string("http://bench"));
      insert.Run();
      insert.Reset();
    }
    return transaction.Commit();
  });
  return generated;
}

void Report(const std::string& measure, double ours, double goal, const std::string& unit) {
  std::printf("%s\t%.3f\t%.3f\t%s\n", measure.c_str(), ours, goal, unit.c_str());
  std::fflush(stdout);
}

// Milliseconds to the first batch of `query` (a page of 50 hits) and to the
// whole search, with the hit count.
struct Timed {
  double firstMs = 0;
  double allMs = 0;
  std::int64_t hits = 0;
};

Timed TimeSearch(LibraryStore& store, const std::string& query, bool snippets) {
  LibrarySearchRequest request;
  request.query = query;
  request.snippets = snippets;
  Timed timed;
  const Clock::time_point start = Clock::now();
  bool first = true;
  const LibrarySearchSummary summary = SearchLibrary(store, request, [&](auto&&) {
    if (first) timed.firstMs = Seconds(start) * 1000;
    first = false;
  });
  timed.allMs = Seconds(start) * 1000;
  timed.hits = summary.hits;
  return timed;
}

}  // namespace

int main(int argc, char** argv) {
  int chapters = 20000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--chapters") chapters = std::atoi(argv[i + 1]);
  }
  std::string pattern = (fs::temp_directory_path() / "tavelin-search-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path folder = pattern;
  struct Cleanup {
    fs::path path;
    ~Cleanup() {
      std::error_code error;
      fs::remove_all(path, error);
    }
  } cleanup{folder};
  fs::create_directories(folder / "export");

  LibraryStore::OpenResult opened = LibraryStore::Open((folder / "library").string());
  if (!opened.store) {
    std::cerr << "cannot open the library\n";
    return 1;
  }
  LibraryStore& store = *opened.store;
  const Generated generated = Fill(store, chapters, folder / "export");
  const std::string file = (folder / "library" / "library.sqlite3").string();
  const auto fileSize = [&] {
    store.WithDb([](SqliteDb& db) { return db.Execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
    struct stat info {};
    ::stat(file.c_str(), &info);
    // Pages freed by the index's merges are used again, not given back.
    const auto freePages = store.WithDb(
        [](SqliteDb& db) { return db.QueryInteger("PRAGMA freelist_count").value_or(0); });
    const auto pageSize =
        store.WithDb([](SqliteDb& db) { return db.QueryInteger("PRAGMA page_size").value_or(0); });
    return static_cast<double>(info.st_size - freePages * pageSize);
  };
  const double before = fileSize();

  const Clock::time_point build = Clock::now();
  if (UpdateChapterIndex(store) != ChapterIndexOutcome::kComplete) {
    std::cerr << "the index was not built\n";
    return 1;
  }
  const double buildSeconds = Seconds(build);
  const double textMb = static_cast<double>(generated.textBytes) / 1e6;
  std::printf("# %d chapters, %.1f MB of UTF-8 text\n", chapters, textMb);
  std::printf("measure\tours\tgoal or peer\tunit\n");
  Report("index build rate (goal: at least 20)", textMb / buildSeconds, 20, "MB/s");
  Report("index size / text size (goal: at most 1.7)",
         (fileSize() - before) / static_cast<double>(generated.textBytes), 1.7, "x");

  TimeSearch(store, kFrequent, true);  // warms the page cache
  const Timed frequent = TimeSearch(store, kFrequent, true);
  Report("search, first page of a 3-char query (" + std::to_string(frequent.hits) +
             " hits; goal: at most 50)",
         frequent.firstMs, 50, "ms");
  const Timed rare = TimeSearch(store, kRare, true);

  std::string grep = "grep -F -c '" + std::string(kRare) + "'";
  for (const std::string& exported : generated.exportFiles) grep += " '" + exported + "'";
  grep += " >/dev/null";
  if (std::system(grep.c_str()) < 0) return 1;  // warms the file cache
  const Clock::time_point grepStart = Clock::now();
  if (std::system(grep.c_str()) < 0) return 1;
  const double grepMs = Seconds(grepStart) * 1000;
  Report("search, every hit of a rare query (" + std::to_string(rare.hits) +
             " hits; goal: at most 200); peer: grep -F -c over the same text",
         rare.allMs, grepMs, "ms");

  for (const std::string query : {"天", "一", "明月"}) {
    const std::string length = std::to_string(query.size() / 3);
    const Timed counted = TimeSearch(store, query, false);
    Report("search, count of a " + length + "-char query (" + std::to_string(counted.hits) +
               " hits; goal: at most 1000)",
           counted.allMs, 1000, "ms");
    const Timed shown = TimeSearch(store, query, true);
    Report("search, first page of a " + length + "-char query", shown.firstMs, 50, "ms");
  }
  return 0;
}
