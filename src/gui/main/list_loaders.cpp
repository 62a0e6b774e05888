// The loaders that fill the book list: a ranking page, a category page, or
// the answer to a search. Each runs as a job: it fetches the page, cuts it,
// and writes the controls through the window thread, row by row.
//
// Of several loads, the newest wins: a load that has been overtaken stops
// writing (rows, counter, busy state, messages) and its transfer is stopped.
// A row's two list entries are written in one call, so the book list and the
// id list always stay paired. Rows are handed to the window thread as they
// are cut without waiting for each (a round trip per row would make the list
// fill at the pace of thread switches); the idle state written last waits,
// so every row has taken effect when the load ends.
#include "base/desktop_seam.h"
#include "base/gbk_literal.h"
#include "base/shared_state.h"
#include "gui/kit/load_state_bar.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/main/main_window.h"
#include "net/page_fetch.h"
#include "scrape/list_page.h"
#include "scrape/list_walk.h"
#include "scrape/search_page.h"
#include "ui_MainWindow.h"

class MainWindow::ListLoad final {
 public:
  ListLoad(MainWindow* window, int generation) : window_(window), generation_(generation) {}

  // Runs `write` on the window thread when the window still exists and this
  // load is still the newest; returns whether it ran.
  bool Write(const std::function<void(MainWindow&, Ui::MainWindow&)>& write) const {
    bool ran = false;
    OnWindowThread(window_, [&](MainWindow& window) {
      if (window.listGeneration_.load() != generation_) return;
      write(window, *window.ui_);
      ran = true;
    });
    return ran;
  }

  void Run(ListKind kind) const {
    GbkText address;
    GbkText keyword;
    if (!Write([&](MainWindow& window, Ui::MainWindow& ui) {
          window.listState_->Clear();
          ui.SearchButton->setEnabled(false);
          ui.SearchButton->setText(ToQt("搜索中"_gbk));
          ui.LoadingPanel->show();
          if (kind == ListKind::kSearch) {
            // The search made last, at the current page: paging through a
            // search asks for its pages, not for what the box holds now.
            keyword = window.search_.keyword;
            address = SearchPageAddress(window.search_.address, Shared().CurrentPage.load());
          } else {
            address = ListPageAddress(FromQt(ui.ListUrlEdit->text()), Shared().CurrentPage.load());
          }
        }))
      return;
    const PageFetch fetch = FetchPage(address);
    if (fetch.stopped) return;
    std::size_t rows = 0;
    bool counted = false;
    bool counterSeen = false;
    const ListWalkEnd end =
        fetch.ok() ? WalkListPage(fetch.page, kind,
                                  {.counter =
                                       [&](const ListPageCounter& c) {
                                         counterSeen = true;
                                         counted = !c.pageNumber.empty() || !c.pageCount.empty();
                                         return ShowCounter(c);
                                       },
                                   .row =
                                       [&](const ListRow& row) {
                                         ++rows;
                                         return AppendRow(row);
                                       }})
                   : ListWalkEnd::kDone;
    if (end == ListWalkEnd::kSiteError) ReportSiteError();
    // A search answered with one book's page (it has no counter) leaves
    // nothing to page; a result list is paged like any list.
    if (kind == ListKind::kSearch && fetch.ok()) {
      Write([&](MainWindow& window, Ui::MainWindow&) { window.search_.oneBook = !counterSeen; });
    }
    // A page that did not come, or a search that found nothing, is said in
    // the list area instead of leaving an empty list without a word.
    if (!fetch.ok()) {
      // No page known: the counter shows none, as for a page without one.
      if (kind != ListKind::kSearch) ShowCounter({});
      Write([&](MainWindow& window, Ui::MainWindow&) {
        window.listState_->ShowFailure(ToQt(fetch.failure));
      });
    } else if (kind != ListKind::kSearch && end == ListWalkEnd::kDone && rows == 0 && !counted) {
      // Neither rows nor a page counter: whatever came, it is no list page.
      Write([&](MainWindow& window, Ui::MainWindow&) {
        window.listState_->ShowFailure(ToQt("页面中没有书籍列表"_gbk));
      });
    } else if (kind == ListKind::kSearch && end == ListWalkEnd::kDone && rows == 0) {
      Write([&](MainWindow& window, Ui::MainWindow&) {
        window.listState_->ShowState(ToQt("没有找到“"_gbk + keyword + "”有关的书籍"_gbk));
      });
    }
    Write([](MainWindow& window, Ui::MainWindow& ui) {
      ui.SearchButton->setEnabled(true);
      ui.SearchButton->setText(ToQt("搜 索"_gbk));
      ui.LoadingPanel->hide();
      emit window.listShown();
    });
  }

 private:
  // Returns false once this load has been overtaken.
  bool ShowCounter(const ListPageCounter& counter) const {
    return Write([&](MainWindow&, Ui::MainWindow& ui) {
      Shared().PageNumberText.Set(counter.pageNumber);
      Shared().PageCountText.Set(counter.pageCount);
      ui.PageCounterLabel->setText(ToQt(counter.pageNumber + "/" + counter.pageCount));
    });
  }

  // Returns false once this load has been asked to stop (it was overtaken).
  bool AppendRow(const ListRow& row) const {
    if (StopRequested()) return false;
    // The cells show the characters the site's references name.
    QStringList cells;
    for (const GbkText* field :
         {&row.title, &row.latestChapter, &row.author, &row.updateTime, &row.state})
      cells << SiteTextToQt(*field);
    PostToWindowThread(window_, [generation = generation_, cells = std::move(cells),
                                 id = ToQt(row.bookId)](MainWindow& window) {
      if (window.listGeneration_.load() != generation) return;
      window.ui_->BookListView->addTopLevelItem(new QTreeWidgetItem(cells));
      window.ui_->BookIdListView->addTopLevelItem(new QTreeWidgetItem({id}));
    });
    return true;
  }

  // Only the newest load reports the site's error page.
  void ReportSiteError() const {
    if (Write([](MainWindow&, Ui::MainWindow&) {}))
      Desktop().ShowMessage("对不起，两次搜索的间隔时间不得少于 30 秒!"_gbk, {},
                            MessageIcon::kNone);
  }

  QPointer<MainWindow> window_;  // taken on the window thread; null once the window is gone
  int generation_;
};

void MainWindow::StartListLoad(ListKind kind) {
  lastListKind_ = kind;
  listJob_.RequestStop();
  const int generation = ++listGeneration_;
  listJob_ = StartJob([load = ListLoad(this, generation), kind] { load.Run(kind); });
}
