#pragma once

// The library browser: category and ranking lists, paging, search, the book
// list and the bookmark list. Built from MainWindow.ui, which only the files
// of this folder write: the handlers live in the files named after what the
// user does (navigation, paging, search form, list actions), the list
// loaders in list_loaders.cpp, the jobs started with the window in
// startup_jobs.cpp, the bookmark list in bookmark_scan.cpp and the ways to
// the shelf in shelf_entries.cpp.

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>

#include "base/gbk_text.h"
#include "base/job.h"
#include "scrape/list_walk.h"

namespace Ui {
class MainWindow;
}
class AccountPanels;
class LoadStateBar;
class ClickLabel;
class TickerDriver;

// One of the 22 category and ranking labels.
struct ListLabel {
  const char* objectName;  // the label's name in the form
  const char* path;        // appended to SiteBaseUrl to give ListUrl
  bool category;           // a category list (else a ranking list)
};

class MainWindow final : public QWidget {
  Q_OBJECT

 public:
  // Loads the form and runs the created handler: caption (with " (示例站点)"
  // in the window's title while Shared().UsingSampleSite), start-up jobs,
  // CurrentPage 1 and the "最近更新" list.
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  TickerDriver* MainTicker() const { return mainTicker_; }

  // The 22 navigation labels, in form order (categories, then rankings).
  static const std::vector<ListLabel>& ListLabels();
  ClickLabel* Label(const ListLabel& label) const;

  // Handlers.
  void ShowListLabel(const ListLabel& label);
  void ShowFirstPage();
  void ShowPreviousPage();
  void ShowNextPage();
  void ShowLastPage();
  void JumpToPage();
  void SearchClicked();
  void OpenBookFromList();
  void OpenBookFromBookmark();
  // "加入书架" on the book list: puts the selected book on the shelf.
  void AddListBookToShelf();
  // Lists a book whose bookmark was just set under "本地书签" (once per book;
  // a listed book keeps its place and takes the new title). Connected to
  // each reader's bookmarkSet signal.
  void ShowBookmarkedBook(int bookId, const QString& title);

  // Starts the loader of `kind` as the list's newest load: an older load
  // still running stops adding rows.
  void StartListLoad(ListKind kind);
  // Whether the newest list load is still running.
  bool ListLoadRunning() const { return listJob_.Valid() && !listJob_.Finished(); }

 signals:
  // A book was chosen (CurrentBookId and CurrentBookUrl are set).
  void bookOpened();
  // The shelf was asked for ("我的书架" or Ctrl+B).
  void shelfRequested();
  // The book read last was asked for (Ctrl+R): it opens where it was left.
  void resumeRequested();
  // The start-up job has opened the program's library (ProgramLibrary()).
  void libraryOpened();
  // A load of the book list, a search or a page of either has ended: its
  // rows are all shown.
  void listShown();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend struct FormSeam;  // the window tests read the form

  // One load of the book list, as its job sees the window (list_loaders.cpp).
  class ListLoad;

  // The jobs of the window's creation, in order: remembered login, notice
  // link, version check, main ticker texts, bookmark list.
  void StartStartupJobs();
  void StartNoticeLinkJob(const GbkText& noticeBaseUrl);
  // Scans the bookmark folder on a job and lists every bookmarked book.
  void StartBookmarkScan();
  // Opens the program's library on a job and says when it could not be
  // opened as it was; then checks the shelf for new chapters.
  void StartLibraryJob();
  void AddShelfEntries();
  void ConnectHandlers();
  void ApplyInitialState();
  void MovePage(int page);
  bool RefuseWhenEmpty(const GbkText& message);
  bool RefuseOneBookAnswer(const GbkText& message);
  void ShowCellTip(const QPoint& viewportPos);

  std::unique_ptr<Ui::MainWindow> ui_;
  AccountPanels* accountPanels_ = nullptr;
  LoadStateBar* listState_ = nullptr;  // what the last list load came to, over the list
  ListKind lastListKind_ = ListKind::kRanking;
  // The search the paging controls move through, from a search until a
  // category or ranking label is chosen again.
  struct PagedSearch {
    bool active = false;
    bool oneBook = false;  // answered with one book's page: nothing to page
    GbkText address;       // SearchAddress of the search (its first page)
    GbkText keyword;       // as typed for it
  };
  PagedSearch search_;
  TickerDriver* mainTicker_ = nullptr;
  std::atomic<int> listGeneration_{0};
  JobHandle listJob_;
};
