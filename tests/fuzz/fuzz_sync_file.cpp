// Fuzz target: the sync file another computer wrote.
//  - A file that is read holds only what the checks let through: book and
//    chapter ids of digits, places within their ranges, machine ids of 16
//    hexadecimal digits, each book once per list.
//  - What is read, written again, reads back the same.

#include <cmath>
#include <cstdint>
#include <set>
#include <string_view>

#include "fuzz_check.h"
#include "library/book_id.h"
#include "sync/sync_file.h"

namespace {

void CheckRead(const SyncFile& file) {
  FUZZ_CHECK(IsMachineId(file.machine));
  std::set<BookKey> shelf;
  for (const SyncShelfEntry& entry : file.shelf) {
    FUZZ_CHECK(IsBookId(entry.key.bookId));
    FUZZ_CHECK(!entry.key.site.empty());
    FUZZ_CHECK(IsMachineId(entry.machine));
    FUZZ_CHECK(entry.title.size() <= kMaxSyncTextBytes * 2);
    FUZZ_CHECK(shelf.insert(entry.key).second);
  }
  std::set<BookKey> progress;
  for (const SyncProgressEntry& entry : file.progress) {
    FUZZ_CHECK(IsBookId(entry.key.bookId));
    FUZZ_CHECK(IsBookId(entry.place.chapterId));
    FUZZ_CHECK(entry.place.chapterIndex >= 0);
    FUZZ_CHECK(std::isfinite(entry.place.fraction));
    FUZZ_CHECK(entry.place.fraction >= 0 && entry.place.fraction <= 1);
    FUZZ_CHECK(entry.place.textOffset >= -1);
    FUZZ_CHECK(entry.stamp.wallMs >= 0 && entry.stamp.counter >= 0);
    FUZZ_CHECK(progress.insert(entry.key).second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  SyncFile file;
  if (!ReadSyncFile(input, &file)) return 0;
  CheckRead(file);
  SyncFile again;
  FUZZ_CHECK(ReadSyncFile(WriteSyncFile(file), &again));
  FUZZ_CHECK(again.machine == file.machine && again.clock == file.clock);
  FUZZ_CHECK(again.shelf.size() == file.shelf.size());
  FUZZ_CHECK(again.progress.size() == file.progress.size());
  for (std::size_t i = 0; i < file.shelf.size(); ++i) {
    FUZZ_CHECK(again.shelf[i].key == file.shelf[i].key);
    FUZZ_CHECK(again.shelf[i].onShelf == file.shelf[i].onShelf);
    FUZZ_CHECK(again.shelf[i].stamp == file.shelf[i].stamp);
  }
  for (std::size_t i = 0; i < file.progress.size(); ++i) {
    FUZZ_CHECK(again.progress[i].key == file.progress[i].key);
    FUZZ_CHECK(again.progress[i].SamePlace(file.progress[i]));
    FUZZ_CHECK(again.progress[i].stamp == file.progress[i].stamp);
  }
  return 0;
}
