#pragma once

// The shelf ("书架"): every book read or added, with the chapter read last,
// how far into the book, when, and how many chapters came since. Built from
// ShelfWindow.ui. The rows are read by the core (ShelfRows) on a job and
// shown through ShelfModel behind ShelfSortProxy; the new-chapter checks run
// two requests at a time and each result reads that book's row again.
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
// "新章节提醒…" sets whether new chapters are told of in a desktop
// notification while the program runs (gui/shelf/new_chapter_watch.h) and
// the quiet hours; a row's right-click item "新章节提醒" follows that book or
// stops following it.
//
// The "离线" column says how much of each book is kept for reading offline,
// counted by the job that reads the shelf; a book's row is read again each
// time one of its download windows stops.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "base/job.h"
#include "gui/downloads/download_actions.h"
#include "gui/export/export_actions.h"
#include "gui/shelf/shelf_model.h"
#include "gui/shelf/shelf_sort.h"
#include "shelf/shelf_rows.h"

namespace Ui {
class ShelfWindow;
}

class ShelfWindow final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ShelfWindow)

 public:
  // The table's columns.
  using Column = ShelfModel::Column;
  using enum ShelfModel::Column;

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
  // Follows the selected book's new chapters, or stops following them.
  void ToggleSelectedFollowed();
  // Opens "新章节提醒" with the stored settings; OK stores them.
  void OpenNewsSettings();

  // The key of the book in `row` of the table, as the table shows it.
  const BookKey& RowKey(int row) const;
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

  // Where the latest new-chapter run is.
  enum class CheckRun { kNone, kRunning, kFinished };

  void ShowRows(std::vector<ShelfRow> rows);
  // The line under the table: how many books, and how the latest check went.
  void ShowState();
  // A book's row read again after its check.
  void ShowCheck(ShelfRow row);
  void CheckBooks(bool force);
  void ShowLibraryMissing();
  void ShowTableMenu(const QPoint& at);
  // Reads the book's row again (how much of it is kept), on a job, and
  // shows it.
  void RecountOffline(const BookKey& key);
  // The same, naming the book's site after its title or not.
  void ReadRowAgain(const BookKey& key, bool nameSite);
  // The selected row's book, or null.
  const ShelfRow* SelectedRow() const;

  std::unique_ptr<Ui::ShelfWindow> ui_;
  ShelfModel* model_;      // the rows in the library's order
  ShelfSortProxy* proxy_;  // the rows in the table's order
  JobHandle readJob_;
  JobHandle checkJob_;
  int checkGeneration_ = 0;
  int checksDone_ = 0;
  int checkTotal_ = 0;
  CheckRun checkState_ = CheckRun::kNone;
  bool libraryMissing_ = false;
};
