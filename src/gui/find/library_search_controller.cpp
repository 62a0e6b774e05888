/*
 * Runs one library search at a time for the search window. Each Start stops the job before it,
 * then starts a new one whose batches, progress and end go back to the window tagged with that
 * search's generation, so the window can drop anything from an older search. Book and chapter
 * titles are looked up on the job, once per book, before a batch goes to the window.
 */
#include "gui/find/library_search_controller.h"

#include <map>

#include "base/gbk_literal.h"
#include "gui/find/library_search_window.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "library/chapter_lists.h"
#include "shelf/shelf_books.h"

void LibrarySearchController::Start(int generation, LibrarySearchRequest request) {
  job_.Stop();
  const std::shared_ptr<LibraryStore> store = ProgramLibrary();
  if (!store) {
    LibrarySearchSummary summary;
    summary.error = "书库没有打开，无法搜索"_gbk;
    if (window_) window_->ShowEnd(generation, summary);
    return;
  }
  const QPointer<LibrarySearchWindow> window = window_;
  // The facts already looked up, kept by the job's own functions.
  auto books = std::make_shared<std::map<BookKey, SearchBookFacts>>();
  auto titles = std::make_shared<std::map<std::pair<BookKey, GbkText>, QString>>();
  LibraryStore* library = store.get();
  job_.Start(
      store, std::move(request),
      [window, generation, books, titles, library](std::vector<ChapterHits>&& batch) {
        for (const ChapterHits& chapter : batch) {
          if (books->count(chapter.book) != 0) continue;
          const std::optional<BookRecord> record = FindBook(*library, chapter.book);
          (*books)[chapter.book] =
              record ? SearchBookFacts{SiteTextToQt(record->title), SiteTextToQt(record->author)}
                     : SearchBookFacts{};
          for (const ChapterRow& row : StoredChapterList(*library, chapter.book)) {
            // Volume rows are left out; only chapters get a title.
            if (!row.volume) (*titles)[{chapter.book, row.chapterId}] = SiteTextToQt(row.title);
          }
        }
        OnWindowThread(window, [&](LibrarySearchWindow& w) {
          w.AppendResults(generation, batch, *books, *titles);
        });
      },
      [window, generation](const LibrarySearchSummary& summary) {
        OnWindowThread(window, [&](LibrarySearchWindow& w) { w.ShowEnd(generation, summary); });
      },
      [window, generation](std::int64_t done, std::int64_t total) {
        OnWindowThread(
            window, [&](LibrarySearchWindow& w) { w.ShowIndexProgress(generation, done, total); });
      });
}
