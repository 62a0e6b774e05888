#pragma once

// The reader's jobs, as they see the window (book_loaders.cpp).

#include <QPointer>

#include <functional>

#include "base/gbk_text.h"
#include "library/library_store.h"

class ReaderWindow;
struct ReaderBook;
namespace Ui {
class ReaderWindow;
}

class ReaderLoad final {
 public:
  // Taken on the window thread when the job is started.
  explicit ReaderLoad(ReaderWindow* window);

  // Fetches CurrentBookUrl and fills the information view, the caption, the
  // cover, the download addresses, ChapterListUrl and the recent-reading
  // label, then runs LoadChapterListPage.
  void LoadBookInfoPage() const;
  // Fetches ChapterListUrl and fills ChapterListBox (title, chapter number as
  // Qt::UserRole), with the panel's caption saying how far it is.
  void LoadChapterListPage() const;
  // What a chapter load works with, taken on the window thread when it
  // starts, so that the job can send its request at once.
  struct ChapterRequest {
    int generation = 0;      // the load's place among the chapter loads
    long long number = -1;   // the current item's chapter number, -1 for none
    GbkText chapterListUrl;  // the book's ChapterListUrl
    GbkText title;           // the current item's title
    BookKey key;             // the book in the library
  };
  // Fetches chapter `request.number`, writes its reading page into
  // ChapterCacheDir and shows it in ChapterView, unless a newer chapter load
  // has started meanwhile.
  void LoadChapterPage(const ChapterRequest& request) const;
  // After the book's page failed: the title and the chapter list the
  // library keeps, so that a book whose site is gone still reads offline.
  void LoadStoredBook(const ReaderBook& book) const;

 private:
  // Runs `write` on the window thread when the window still exists; returns
  // false when it did not run or when the job has been asked to stop.
  bool Write(const std::function<void(ReaderWindow&, Ui::ReaderWindow&)>& write) const;

  QPointer<ReaderWindow> window_;  // null once the window is gone
};
