/*
 * Draws the full-text search window and turns the search job's batches into a tree of books, with
 * one child row per hit. Search raises the generation, clears the tree and asks the controller for
 * a new search. AppendResults, ShowIndexProgress and ShowEnd then ignore any call whose generation
 * is not the current one. Each hit row stores its site, book id, chapter id and index in data
 * roles, which ChooseHit reads back to emit hitChosen.
 */
#include "gui/find/library_search_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/find/library_search_controller.h"
#include "gui/kit/text_convert.h"

namespace {

// Where a hit row keeps what choosing it needs.
constexpr int kSiteRole = Qt::UserRole;
constexpr int kBookRole = Qt::UserRole + 1;
constexpr int kChapterRole = Qt::UserRole + 2;
constexpr int kBeforeRole = Qt::UserRole + 3;  // matches before it in its chapter

// The snippet with the hit between 【】 (positions in code points).
QString MarkedSnippet(const SearchHit& hit) {
  // Working on UCS-4 code points lets the hit's start and length count characters rather than
  // UTF-8 bytes or UTF-16 units: snippet "abcdef" with start 2 and length 2 gives "ab【cd】ef", and
  // the last slice's count of -1 takes the rest.
  const QList<uint> points = QString::fromStdString(hit.snippet).toUcs4();
  const auto part = [&](qsizetype from, qsizetype count) {
    const QList<uint> slice = points.mid(from, count);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(slice.constData()), slice.size());
  };
  return part(0, hit.snippetHitStart) + QString::fromUtf8("【") +
         part(hit.snippetHitStart, hit.hitLength) + QString::fromUtf8("】") +
         part(hit.snippetHitStart + hit.hitLength, -1);
}

}  // namespace

LibrarySearchWindow::LibrarySearchWindow()
    : controller_(std::make_unique<LibrarySearchController>(this)) {
  setObjectName("LibrarySearchWindow");
  setWindowTitle(QString::fromUtf8("全文搜索"));
  // Closing deletes the window, and with it the controller, whose destructor stops the job.
  setAttribute(Qt::WA_DeleteOnClose);
  query_ = new QLineEdit(this);
  query_->setObjectName("SearchQueryEdit");
  query_->setPlaceholderText(QString::fromUtf8("在所有已存章节中查找，回车开始"));
  scope_ = new QComboBox(this);
  scope_->setObjectName("SearchScopeCombo");
  scope_->addItem(QString::fromUtf8("全部书籍"), static_cast<int>(SearchScope::kAll));
  scope_->addItem(QString::fromUtf8("书架"), static_cast<int>(SearchScope::kShelf));
  status_ = new QLabel(this);
  status_->setObjectName("SearchStatusLabel");
  status_->setTextFormat(Qt::PlainText);
  results_ = new QTreeWidget(this);
  results_->setObjectName("SearchResultTree");
  results_->setColumnCount(2);
  results_->setHeaderLabels({QString::fromUtf8("书 / 章节"), QString::fromUtf8("内容")});
  results_->header()->resizeSection(0, 220);
  results_->setUniformRowHeights(true);
  auto* top = new QHBoxLayout;
  top->addWidget(query_, 1);
  top->addWidget(scope_);
  auto* column = new QVBoxLayout(this);
  column->addLayout(top);
  column->addWidget(status_);
  column->addWidget(results_, 1);
  resize(720, 480);
  connect(query_, &QLineEdit::returnPressed, this, &LibrarySearchWindow::Search);
  connect(scope_, &QComboBox::activated, this, [this] {
    // Picking a scope searches again only when there is a query; with an empty box it does
    // nothing.
    if (!query_->text().isEmpty()) Search();
  });
  connect(results_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { ChooseHit(item); });
}

LibrarySearchWindow::~LibrarySearchWindow() = default;

void LibrarySearchWindow::ChooseScope(SearchScope scope, const BookKey* book) {
  const int bookItem = scope_->findData(static_cast<int>(SearchScope::kBook));
  // A book makes "本书" available, inserted second after "全部书籍" the first time. Without a book, a
  // request for the book scope falls back to every book when that item exists.
  if (book != nullptr) {
    book_ = *book;
    if (bookItem < 0)
      scope_->insertItem(1, QString::fromUtf8("本书"), static_cast<int>(SearchScope::kBook));
  } else if (bookItem >= 0 && scope == SearchScope::kBook) {
    scope = SearchScope::kAll;
  }
  scope_->setCurrentIndex(scope_->findData(static_cast<int>(scope)));
}

void LibrarySearchWindow::Search() {
  // The generation is raised before anything else, so batches still coming from the previous
  // search are refused by their old generation.
  ++generation_;
  results_->clear();
  bookItems_.clear();
  hits_ = 0;
  shownQuery_ = query_->text();
  // An empty query stops the running search and leaves the tree and the status empty.
  if (shownQuery_.isEmpty()) {
    controller_->Stop();
    status_->clear();
    return;
  }
  LibrarySearchRequest request;
  request.query = shownQuery_.toStdString();
  request.scope = static_cast<SearchScope>(scope_->currentData().toInt());
  if (request.scope == SearchScope::kBook && book_) request.book = *book_;
  status_->setText(QString::fromUtf8("正在搜索…"));
  controller_->Start(generation_, std::move(request));
}

void LibrarySearchWindow::ShowCounts(const QString& tail) {
  status_->setText(QString::fromUtf8("找到 %1 处，%2 本书").arg(hits_).arg(bookItems_.size()) +
                   tail);
}

void LibrarySearchWindow::AppendResults(
    int generation, const std::vector<ChapterHits>& batch,
    const std::map<BookKey, SearchBookFacts>& books,
    const std::map<std::pair<BookKey, GbkText>, QString>& chapterTitles) {
  if (generation != generation_) return;
  for (const ChapterHits& chapter : batch) {
    // operator[] inserts a null entry for a new book, which the branch below fills, so each book
    // gets one top-level row however many batches name it.
    QTreeWidgetItem*& bookItem = bookItems_[chapter.book];
    if (bookItem == nullptr) {
      bookItem = new QTreeWidgetItem(results_);
      const auto facts = books.find(chapter.book);
      const SearchBookFacts shown = facts != books.end() ? facts->second : SearchBookFacts{};
      bookItem->setData(0, kBookRole, 0);  // the hits so far
      bookItem->setText(0, shown.title.isEmpty() ? ToQt(chapter.book.bookId) : shown.title);
      // The author is kept in column 1's user role so that the count text can be rebuilt for each
      // later batch.
      bookItem->setData(1, Qt::UserRole, shown.author);
      bookItem->setExpanded(true);
    }
    const auto title = chapterTitles.find({chapter.book, chapter.chapterId});
    // Without a stored title, chapter id "12" is shown as "第12章".
    const QString chapterTitle = title != chapterTitles.end()
                                     ? title->second
                                     : QString::fromUtf8("第%1章").arg(ToQt(chapter.chapterId));
    int before = 0;
    for (const SearchHit& hit : chapter.hits) {
      auto* row = new QTreeWidgetItem(bookItem);
      row->setText(0, chapterTitle);
      row->setText(1, MarkedSnippet(hit));
      row->setToolTip(1, row->text(1));
      row->setData(0, kSiteRole, ToQt(chapter.book.site));
      row->setData(0, kBookRole, ToQt(chapter.book.bookId));
      row->setData(0, kChapterRole, ToQt(chapter.chapterId));
      // The hit's place among this entry's hits, sent as matchesBefore when it is chosen: the
      // third hit gets 2.
      row->setData(0, kBeforeRole, before++);
    }
    const int count = bookItem->childCount();
    const QString author = bookItem->data(1, Qt::UserRole).toString();
    // The book row's count is its child rows across all batches: author "甲" with 3 rows shows "甲，3
    // 处"; with no author it shows only "3 处".
    bookItem->setText(1, (author.isEmpty() ? QString() : author + QString::fromUtf8("，")) +
                             QString::fromUtf8("%1 处").arg(count));
    hits_ += static_cast<qint64>(chapter.hits.size());
  }
  // The first book's first hit is made current once; later batches leave the current row alone.
  if (results_->currentItem() == nullptr && results_->topLevelItemCount() > 0) {
    QTreeWidgetItem* first = results_->topLevelItem(0);
    results_->setCurrentItem(first->childCount() > 0 ? first->child(0) : first);
  }
  ShowCounts(QString::fromUtf8("，搜索中…"));
}

void LibrarySearchWindow::ShowIndexProgress(int generation, qint64 done, qint64 total) {
  if (generation != generation_) return;
  status_->setText(QString::fromUtf8("正在建立全文索引：%1/%2 章").arg(done).arg(total));
}

void LibrarySearchWindow::ShowEnd(int generation, const LibrarySearchSummary& summary) {
  if (generation != generation_) return;
  if (!summary.ok) {
    status_->setText(QString::fromUtf8("搜索失败：") + ToQt(summary.error));
    return;
  }
  // A successful search with no hits names the query; otherwise the final counts drop the "still
  // searching" tail.
  if (summary.hits == 0) {
    status_->setText(QString::fromUtf8("没有找到“%1”").arg(shownQuery_));
    return;
  }
  ShowCounts(QString());
}

void LibrarySearchWindow::ChooseHit(QTreeWidgetItem* item) {
  // Book rows have no parent, so choosing one does nothing.
  if (item == nullptr || item->parent() == nullptr) return;
  emit hitChosen(BookKey{FromQt(item->data(0, kSiteRole).toString()),
                         FromQt(item->data(0, kBookRole).toString())},
                 FromQt(item->data(0, kChapterRole).toString()), shownQuery_,
                 item->data(0, kBeforeRole).toInt());
}

void LibrarySearchWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return event->accept();
  }
  QWidget::keyPressEvent(event);
}
