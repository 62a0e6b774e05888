#pragma once

// The shelf ("书架"): every book read or added, with the chapter read last,
// how far into the book, when, and how many chapters came since. Built from
// ShelfWindow.ui. The library is read and written on jobs; the new-chapter
// checks run two requests at a time and each result is one write to the
// table.
//
// Keys: Enter opens the book where it was left, Delete takes it off the
// shelf (after asking), F5 checks every book for new chapters now, Ctrl+D
// downloads the book whole, Ctrl+T and Ctrl+E export it to TXT and EPUB (the
// same three are on the table's right-click menu).
//
// A title that more than one book has is followed by the book's site
// ("示例站点" for the built-in sample site); the title's tool tip always names
// the site and the book's id.
//
// The "离线" column says how much of each book is kept for reading offline,
// counted by the job that reads the shelf; a book's count is read again each
// time one of its download windows stops.

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/job.h"
#include "gui/export/export_actions.h"
#include "library/chapter_lists.h"
#include "library/reading_progress.h"
#include "library/shelf_books.h"

namespace Ui {
class ShelfWindow;
}

enum class ShelfSort { kLastRead, kTitle, kNewChapters };

class ShelfWindow final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ShelfWindow)

 public:
  // The table's columns.
  enum Column {
    kTitle,
    kAuthor,
    kChapter,
    kProgress,
    kReadAt,
    kNewChapters,
    kOffline,
    kColumnCount
  };

  // A window of its own, deleted when closed. Reads the shelf and then
  // checks it for new chapters (books checked within the hour are skipped).
  explicit ShelfWindow(QWidget* parent = nullptr);
  ~ShelfWindow() override;

  // Handlers.
  void Reload();
  void CheckNow();
  void OpenSelectedBook();
  void RemoveSelectedBook();
  void DownloadSelectedBook();
  void ExportSelectedBook(ExportFormat format);
  void ExportShelf();
  void ImportShelf();
  void SortBy(ShelfSort sort);

  // The key of the book in `row` of the table.
  const BookKey& RowKey(int row) const { return entries_[static_cast<std::size_t>(row)].book.key; }
  // Whether a read of the shelf or a check is still running.
  bool Busy() const;

 signals:
  // A book was chosen to read: the reader opens it where it was left.
  void bookChosen(const QString& site, const QString& bookId);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend struct FormSeam;  // the window tests read the form

  struct Entry {
    BookRecord book;
    std::optional<ReadingProgress> progress;
    ChapterCheckState check;
    int keptChapters = 0;    // chapters kept for reading offline
    bool wholeKept = false;  // every chapter of the stored list is kept
  };
  // How much of a book is kept, as read by a job.
  struct Offline {
    int keptChapters = 0;
    bool wholeKept = false;
    ChapterCheckState check;
  };

  // Where the latest new-chapter run is.
  enum class CheckRun { kNone, kRunning, kFinished };

  void ShowEntries(std::vector<Entry> entries);
  // The line under the table: how many books, and how the latest check went.
  void ShowState();
  void ShowCheck(const BookKey& key, const ChapterCheckState& check);
  void CheckBooks(bool force);
  void FillRow(int row);
  void SortEntries();
  void ShowLibraryMissing();
  void ShowTableMenu(const QPoint& at);
  // Reads how much of the book is kept again, on a job, and shows it.
  void RecountOffline(const BookKey& key);
  void ShowOffline(const BookKey& key, const Offline& offline);
  // The selected row's entry, or null.
  const Entry* SelectedEntry() const;

  std::unique_ptr<Ui::ShelfWindow> ui_;
  std::vector<Entry> entries_;      // in table order
  std::set<GbkText> sharedTitles_;  // titles of more than one book: their site is shown
  ShelfSort sort_ = ShelfSort::kLastRead;
  JobHandle readJob_;
  JobHandle checkJob_;
  int checkGeneration_ = 0;
  int checksDone_ = 0;
  int checkTotal_ = 0;
  CheckRun checkState_ = CheckRun::kNone;
  bool libraryMissing_ = false;
};
