#include "gui/main/main_window.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>

#include "base/desktop_seam.h"
#include "base/shared_state.h"
#include "gui/account/account_links.h"
#include "gui/account/account_panels.h"
#include "gui/kit/click_label.h"
#include "gui/kit/load_state_bar.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/work_area_fit.h"
#include "gui/notices/ticker_driver.h"
#include "notices/about_texts.h"
#include "notices/ticker_cycle.h"
#include "store/known_folders.h"
#include "store/local_files.h"
#include "ui_MainWindow.h"

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), ui_(new Ui::MainWindow) {
  ui_->setupUi(this);
  accountPanels_ = new AccountPanels(this, ui_->bookmarkGroup->geometry());
  listState_ = new LoadStateBar(ui_->BookListView, "ListLoadState");
  ApplyInitialState();
  ConnectHandlers();
  AddShelfEntries();
  // A screen smaller than the form shows it in a scroll area.
  KeepInsideWorkArea(*this);

  // The created handler.
  // The window's own title says when the built-in sample site is read;
  // message boxes keep the plain caption.
  Shared().ProgramCaption.Set(MainWindowCaption());
  setWindowTitle(ToQt(MainWindowTitle(Shared().UsingSampleSite.load())));
  StartStartupJobs();
  Shared().CurrentPage = 1;
  for (const ListLabel& label : ListLabels()) {
    if (std::string_view(label.path) == "/book/toplastupdate/") ShowListLabel(label);
  }
}

MainWindow::~MainWindow() {
  // Loads still running end without effect; their transfers are stopped.
  listJob_.RequestStop();
}

void MainWindow::ApplyInitialState() {
  setFixedSize(size());
  const int widths[] = {100, 200, 80, 130, 60};
  for (int column = 0; column < 5; ++column)
    ui_->BookListView->header()->resizeSection(column, widths[column]);
  ui_->BookListView->viewport()->installEventFilter(this);
  // Enter opens the selected book as a double click does.
  ui_->BookListView->installEventFilter(this);
  ui_->BookmarkListBox->installEventFilter(this);
  for (QWidget* hidden :
       {static_cast<QWidget*>(ui_->LoadingPanel), static_cast<QWidget*>(ui_->SearchFieldEdit),
        static_cast<QWidget*>(ui_->BookIdListView)})
    hidden->hide();
  StyleAccountLink(*ui_->MemberLoginLabel, AccountLinkPlace::kOnFrameLine);
  // The counter shows the site's page numbers as they are.
  ui_->PageCounterLabel->setTextFormat(Qt::PlainText);
  ui_->LoadingPanel->setAutoFillBackground(true);
  ui_->LoadingPanel->raise();
  ui_->MainTickerLink->SetTarget(TickerFormTarget(Shared().NoticeBaseUrl.Get()));
  mainTicker_ = new TickerDriver(ui_->MainTickerLink, TickerKind::kMain, QString(), this);
}

void MainWindow::ConnectHandlers() {
  for (const ListLabel& label : ListLabels()) {
    // Reached with Tab and chosen with Enter or Space; a click leaves the
    // focus where it was.
    Label(label)->setFocusPolicy(Qt::TabFocus);
    connect(Label(label), &ClickLabel::released, this, [this, &label] { ShowListLabel(label); });
  }
  connect(ui_->FirstPageLabel, &ClickLabel::released, this, &MainWindow::ShowFirstPage);
  connect(ui_->PrevPageLabel, &ClickLabel::released, this, &MainWindow::ShowPreviousPage);
  connect(ui_->NextPageLabel, &ClickLabel::released, this, &MainWindow::ShowNextPage);
  connect(ui_->LastPageLabel, &ClickLabel::released, this, &MainWindow::ShowLastPage);
  connect(ui_->GoButton, &QPushButton::clicked, this, &MainWindow::JumpToPage);
  connect(ui_->PageJumpEdit, &QLineEdit::returnPressed, this, &MainWindow::JumpToPage);
  connect(ui_->SearchButton, &QPushButton::clicked, this, &MainWindow::SearchClicked);
  connect(ui_->KeywordEdit, &QLineEdit::returnPressed, this, [this] {
    if (ui_->SearchButton->isEnabled()) SearchClicked();
  });
  connect(ui_->BookListView, &QTreeWidget::itemDoubleClicked, this, &MainWindow::OpenBookFromList);
  connect(ui_->BookmarkListBox, &QListWidget::itemDoubleClicked, this,
          &MainWindow::OpenBookFromBookmark);
  connect(ui_->MemberLoginLabel, &ClickLabel::released, accountPanels_,
          &AccountPanels::ShowLoginPanel);
  connect(accountPanels_, &AccountPanels::bookmarksVisibleChanged, ui_->bookmarkGroup,
          &QWidget::setVisible);
  // "重试" loads the list that failed again, and so does F5.
  connect(listState_, &LoadStateBar::retryClicked, this, [this] { StartListLoad(lastListKind_); });
  auto* retry = new QShortcut(QKeySequence(Qt::Key_F5), this);
  retry->setObjectName("RetryShortcut");
  connect(retry, &QShortcut::activated, this, [this] {
    if (!listState_->isHidden() && listState_->RetryButton()->isVisible())
      StartListLoad(lastListKind_);
  });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The about-to-be-destroyed handler: the reading pages go, and the program
  // ends at once without closing the reader or waiting for jobs.
  DeleteReadingPages(ChapterCacheDir());
  event->accept();
  Desktop().EndProgram(0);
}
