// Exporting a whole book: TXT and EPUB of the sample site's long book with
// 200 and 2,000 chapters (about 4 KB of GBK text each, made on demand as
// a store would read them, so the figures are the export's own). The files
// go to a temporary folder that is removed afterwards.
//
// Peak memory: run one size at a time under /usr/bin/time -v, e.g.
//   export_bench --benchmark_filter='BM_ExportEpub/2000'
// and compare the maximum resident size with that of /200.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "export/export_book.h"
#include "sample_site.h"

namespace {

// The long book of a catalogue made for `chapters` chapters, one catalogue
// per size, kept for the whole run.
const sample_site::Catalogue& CatalogueFor(int chapters) {
  static std::map<int, std::unique_ptr<sample_site::Catalogue>> catalogues;
  auto& catalogue = catalogues[chapters];
  if (!catalogue) {
    sample_site::CatalogueOptions options;
    options.books = sample_site::kSpecialBookCount;
    options.chapters = chapters;
    catalogue = std::make_unique<sample_site::Catalogue>(options);
  }
  return *catalogue;
}

ExportSource LongBook(int chapters) {
  const sample_site::Catalogue& catalogue = CatalogueFor(chapters);
  const sample_site::Book& book = *catalogue.FindBook(sample_site::kLongBookId);
  ExportSource source;
  source.book.siteAddress = "http://127.0.0.1";
  source.book.bookId = std::to_string(book.id);
  source.book.title = book.title;
  source.book.author = book.author;
  source.book.cover = sample_site::BookCover(book);
  auto chapterOf = std::make_shared<std::vector<int>>();
  int volume = -1;
  for (int i = 0; i < book.chapterCount; ++i) {
    const sample_site::Chapter chapter = catalogue.ChapterAt(book, i);
    if (chapter.volume != volume) {
      volume = chapter.volume;
      ExportListEntry entry;
      entry.kind = ExportListEntry::Kind::kVolume;
      entry.title = catalogue.VolumeTitle(book, volume);
      source.entries.push_back(entry);
      chapterOf->push_back(-1);
    }
    ExportListEntry entry;
    entry.chapterId = std::to_string(chapter.number);
    entry.title = chapter.title;
    source.entries.push_back(entry);
    chapterOf->push_back(i);
  }
  source.chapterText = [&catalogue, &book, chapterOf](std::size_t index) -> std::optional<GbkText> {
    // Three of the site's chapters in one, for chapters of a few KB.
    const int chapter = (*chapterOf)[index];
    GbkText text;
    for (int part = 0; part < 3; ++part) {
      if (part > 0) text += "<br />\r\n<br />\r\n";
      text += sample_site::ChapterTextHtml(catalogue, book, (chapter + part) % book.chapterCount,
                                           false);
    }
    return text;
  };
  return source;
}

// A temporary folder for the exported files, removed at the end.
class ExportFolder {
 public:
  ExportFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tavelin-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ExportFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Counts the chapter bytes the export read, for a throughput figure.
std::size_t SourceBytes(const ExportSource& source) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < source.entries.size(); ++i) {
    if (source.entries[i].kind == ExportListEntry::Kind::kChapter) {
      bytes += source.chapterText(i)->size();
    }
  }
  return bytes;
}

void BM_ExportTxt(benchmark::State& state) {
  const ExportSource source = LongBook(static_cast<int>(state.range(0)));
  ExportFolder folder;
  const std::string path = folder.path() + "/book.txt";
  for (auto _ : state) {
    if (!ExportBookTxt(source, path, {})) state.SkipWithError("the export failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SourceBytes(source)));
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.counters["chapter_bytes"] =
      static_cast<double>(SourceBytes(source)) / static_cast<double>(state.range(0));
}
BENCHMARK(BM_ExportTxt)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ExportEpub(benchmark::State& state) {
  const ExportSource source = LongBook(static_cast<int>(state.range(0)));
  ExportFolder folder;
  const std::string path = folder.path() + "/book.epub";
  for (auto _ : state) {
    if (!ExportBookEpub(source, path)) state.SkipWithError("the export failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SourceBytes(source)));
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.counters["chapter_bytes"] =
      static_cast<double>(SourceBytes(source)) / static_cast<double>(state.range(0));
}
BENCHMARK(BM_ExportEpub)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
