// The ways from the main window to the shelf: "我的书架" on the frame line of
// the category group, Ctrl+B, "加入书架" in the book list's context menu, and
// Ctrl+R for the book read last; to the search of every kept book:
// "全文搜索" on the search bar's frame line (Ctrl+Shift+F); and "阅读统计"
// beside it.
#include <QMenu>
#include <QShortcut>

#include "base/gbk_literal.h"
#include "base/job.h"
#include "base/shared_state.h"
#include "gui/account/account_links.h"
#include "gui/clean/clean_rules_window.h"
#include "gui/kit/click_label.h"
#include "gui/kit/library_search_entry.h"
#include "gui/kit/reading_statistics_entry.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "library/site_identity.h"
#include "shelf/shelf_books.h"
#include "ui_MainWindow.h"

void MainWindow::AddShelfEntries() {
  // Beside the group's title, as "会员登录" stands beside the bookmarks'.
  auto* shelfLink = new ClickLabel(ui_->categoryGroup);
  shelfLink->setObjectName("ShelfLabel");
  shelfLink->setText(ToQt("我的书架"_gbk));
  shelfLink->setGeometry(80, 0, 48, 16);
  shelfLink->setToolTip(
      QString::fromUtf8("书架 (Ctrl+B)；继续读上次读的书 (Ctrl+R)；全文搜索 (Ctrl+Shift+F)"));
  shelfLink->setFocusPolicy(Qt::TabFocus);
  StyleAccountLink(*shelfLink, AccountLinkPlace::kOnFrameLine);
  connect(shelfLink, &ClickLabel::released, this, &MainWindow::shelfRequested);
  // At the right end of the site search's bar: this one searches the text
  // of the chapters kept in the library.
  auto* searchLink = new ClickLabel(ui_->searchBar);
  searchLink->setObjectName("LibrarySearchLabel");
  searchLink->setText(ToQt("全文搜索"_gbk));
  searchLink->setGeometry(ui_->searchBar->width() - 56, 0, 48, 16);
  searchLink->setToolTip(QString::fromUtf8("在书库里所有保存的章节中搜索 (Ctrl+Shift+F)"));
  searchLink->setFocusPolicy(Qt::TabFocus);
  StyleAccountLink(*searchLink, AccountLinkPlace::kOnFrameLine);
  connect(searchLink, &ClickLabel::released, this, [] { OpenLibrarySearch(SearchScope::kAll); });
  auto* statsLink = new ClickLabel(ui_->searchBar);
  statsLink->setObjectName("ReadingStatisticsLabel");
  statsLink->setText(QString::fromUtf8("阅读统计"));
  statsLink->setGeometry(ui_->searchBar->width() - 108, 0, 48, 16);
  statsLink->setToolTip(QString::fromUtf8("这台电脑上的阅读时间、字数、连续天数和每本书的统计"));
  statsLink->setFocusPolicy(Qt::TabFocus);
  StyleAccountLink(*statsLink, AccountLinkPlace::kOnFrameLine);
  connect(statsLink, &ClickLabel::released, this, [] { OpenReadingStatistics(); });
  auto* cleanLink = new ClickLabel(ui_->searchBar);
  cleanLink->setObjectName("CleanRulesLabel");
  cleanLink->setText(QString::fromUtf8("净化规则"));
  cleanLink->setGeometry(ui_->searchBar->width() - 160, 0, 48, 16);
  cleanLink->setToolTip(QString::fromUtf8("替换或删去章节中的文字，简繁转换"));
  cleanLink->setFocusPolicy(Qt::TabFocus);
  StyleAccountLink(*cleanLink, AccountLinkPlace::kOnFrameLine);
  connect(cleanLink, &ClickLabel::released, this,
          [this] { OpenCleanRulesWindow(BookKey{}, -1, this); });
  auto* shelfKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), this);
  shelfKey->setObjectName("ShelfShortcut");
  connect(shelfKey, &QShortcut::activated, this, &MainWindow::shelfRequested);
  auto* resumeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
  resumeKey->setObjectName("ResumeShortcut");
  connect(resumeKey, &QShortcut::activated, this, &MainWindow::resumeRequested);

  auto* menu = new QMenu(this);
  menu->setObjectName("BookListMenu");
  QAction* addToShelf = menu->addAction(ToQt("加入书架"_gbk));
  addToShelf->setObjectName("AddToShelfAction");
  connect(addToShelf, &QAction::triggered, this, &MainWindow::AddListBookToShelf);
  ui_->BookListView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ui_->BookListView, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& pos) {
            QTreeWidgetItem* item = ui_->BookListView->itemAt(pos);
            if (!item) return;
            ui_->BookListView->setCurrentItem(item);
            menu->popup(ui_->BookListView->viewport()->mapToGlobal(pos));
          });
}

void MainWindow::AddListBookToShelf() {
  QTreeWidgetItem* current = ui_->BookListView->currentItem();
  const int row = current ? ui_->BookListView->indexOfTopLevelItem(current) : -1;
  const QTreeWidgetItem* idItem = row >= 0 ? ui_->BookIdListView->topLevelItem(row) : nullptr;
  if (!idItem || idItem->text(0).isEmpty()) return;
  BookRecord book;
  book.key = {CurrentSiteIdentity(), FromQt(idItem->text(0))};
  // The list's columns: title, latest chapter, author, update time, state.
  book.title = FromQt(current->text(0));
  book.author = FromQt(current->text(2));
  StartJob([book] {
    if (const std::shared_ptr<LibraryStore> library = ProgramLibrary()) AddToShelf(*library, book);
  });
}
