#pragma once

// What the export tests share: a sample-site book as an ExportSource, and a
// reader for the ZIP entries of an exported EPUB.

#include <zip.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "export/export_book.h"
#include "sample_site.h"
#include "support/private_home.h"

// A book of the sample catalogue as the export sees it: a volume entry before
// the first chapter of each volume, the chapters' HTML as the chapter page
// has it (ChapterTextHtml). `asked` collects the indices the export asks for.
inline ExportSource SampleBookSource(const sample_site::Catalogue& catalogue,
                                     const sample_site::Book& book, bool withCover,
                                     std::vector<std::size_t>* asked = nullptr,
                                     bool hostile = false) {
  ExportSource source;
  source.book.siteAddress = "http://127.0.0.1:8080";
  source.book.bookId = std::to_string(book.id);
  source.book.title = book.title;
  source.book.author = book.author;
  if (withCover) source.book.cover = sample_site::BookCover(book);
  std::vector<int> chapterOf;  // entry index -> chapter index, -1 for volumes
  int volume = -1;
  for (int i = 0; i < book.chapterCount; ++i) {
    const sample_site::Chapter chapter = catalogue.ChapterAt(book, i);
    if (chapter.volume != volume) {
      volume = chapter.volume;
      ExportListEntry entry;
      entry.kind = ExportListEntry::Kind::kVolume;
      entry.title = catalogue.VolumeTitle(book, volume);
      source.entries.push_back(entry);
      chapterOf.push_back(-1);
    }
    ExportListEntry entry;
    entry.chapterId = std::to_string(chapter.number);
    entry.title = chapter.title;
    source.entries.push_back(entry);
    chapterOf.push_back(i);
  }
  source.chapterText = [&catalogue, &book, chapterOf, asked,
                        hostile](std::size_t index) -> std::optional<GbkText> {
    if (asked != nullptr) asked->push_back(index);
    if (index >= chapterOf.size() || chapterOf[index] < 0) return std::nullopt;
    return sample_site::ChapterTextHtml(catalogue, book, chapterOf[index], hostile);
  };
  return source;
}

// An exported EPUB opened with libzip for reading.
class EpubReader final {
 public:
  explicit EpubReader(const std::string& path) {
    int error = 0;
    archive_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  }
  ~EpubReader() {
    if (archive_ != nullptr) zip_discard(archive_);
  }
  EpubReader(const EpubReader&) = delete;
  EpubReader& operator=(const EpubReader&) = delete;

  bool IsOpen() const { return archive_ != nullptr; }

  // Entry names in the order of the central directory.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      names.push_back(zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0));
    }
    return names;
  }

  // The compression method of the entry (ZIP_CM_STORE, ZIP_CM_DEFLATE), or -1.
  int Method(const std::string& name) const {
    zip_stat_t stat;
    if (zip_stat(archive_, name.c_str(), 0, &stat) != 0) return -1;
    return stat.comp_method;
  }

  // The entry's content; nullopt when it is missing or cannot be read.
  std::optional<std::string> Read(const std::string& name) const {
    zip_stat_t stat;
    if (zip_stat(archive_, name.c_str(), 0, &stat) != 0) return std::nullopt;
    zip_file_t* file = zip_fopen(archive_, name.c_str(), 0);
    if (file == nullptr) return std::nullopt;
    std::string content(stat.size, '\0');
    const zip_int64_t got = zip_fread(file, content.data(), content.size());
    zip_fclose(file);
    if (got != static_cast<zip_int64_t>(content.size())) return std::nullopt;
    return content;
  }

 private:
  zip_t* archive_ = nullptr;
};

class ExportTest : public PrivateHomeTest {
 protected:
  // The names of the entries of `folder`, sorted.
  static std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};
