#pragma once

// "全文搜索": finds a text in every chapter the library keeps. A query box
// (Enter searches), the scope ("全部书籍", "本书" when opened from a reader,
// "书架"), a count line that grows as results come, and the results grouped
// by book (title, author, hits) with one row a hit: the chapter's title and
// the text around the hit, the hit between 【】. Enter or a double click on a
// hit asks for the reader at that hit (hitChosen). The window draws; its
// LibrarySearchController owns the search job.

#include <QWidget>

#include <map>
#include <memory>
#include <optional>

#include "find/library_search.h"

class LibrarySearchController;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

// What a result row shows of its book and chapter, looked up by the job.
struct SearchBookFacts {
  QString title;
  QString author;
};

class LibrarySearchWindow final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LibrarySearchWindow)

 public:
  LibrarySearchWindow();
  ~LibrarySearchWindow() override;

  // Chooses the scope; `book` is the book "本书" names (null: none, and the
  // choice is left out).
  void ChooseScope(SearchScope scope, const BookKey* book);
  // Searches the query box's text now (as Enter does).
  void Search();

  // Written by the controller's job, on the window thread.
  void AppendResults(int generation, const std::vector<ChapterHits>& batch,
                     const std::map<BookKey, SearchBookFacts>& books,
                     const std::map<std::pair<BookKey, GbkText>, QString>& chapterTitles);
  void ShowIndexProgress(int generation, qint64 done, qint64 total);
  void ShowEnd(int generation, const LibrarySearchSummary& summary);

 signals:
  // A hit was chosen: its book, chapter, the query, and how many matches of
  // the query come before it in the chapter's text.
  void hitChosen(const BookKey& book, const GbkText& chapterId, const QString& query,
                 int matchesBefore);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ChooseHit(QTreeWidgetItem* item);
  void ShowCounts(const QString& tail);

  QLineEdit* query_;
  QComboBox* scope_;
  QLabel* status_;
  QTreeWidget* results_;
  std::unique_ptr<LibrarySearchController> controller_;
  std::optional<BookKey> book_;  // the book of "本书"
  int generation_ = 0;           // the search whose results are shown
  QString shownQuery_;
  qint64 hits_ = 0;
  std::map<BookKey, QTreeWidgetItem*> bookItems_;
};
