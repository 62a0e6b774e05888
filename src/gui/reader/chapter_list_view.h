#pragma once

// The chapter list as the reader draws it: a row per chapter of the book,
// a mark on the rows of chapters kept for reading offline, and the tip that
// names the chapter under the mouse. The rows are drawn from the book the
// controller holds, and the reader never reads a chapter back from a row.

#include <QObject>
#include <QTimer>

struct ReaderBook;
class QIcon;
class QListWidget;
class QPoint;

class ChapterListView final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ChapterListView)

 public:
  // The role of a row's data that says its chapter is kept.
  static constexpr int kKeptRole = 0x0101;  // Qt::UserRole + 1

  explicit ChapterListView(QListWidget& list);

  // A row's mark: kept for reading offline, or the blank of the same size
  // that every other row carries, so that all titles stand in one column.
  static const QIcon& ChapterMark(bool kept);

  void Clear();
  // Adds the rows of `book`'s chapters [first, first + count).
  void AppendRows(const ReaderBook& book, int first, int count);
  // Marks each row as its chapter is kept or not.
  void ShowKept(const ReaderBook& book);
  void Select(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowTipAt(const QPoint& pos);
  void HideTip();

  QListWidget& list_;
  QTimer tipTimer_;
};
