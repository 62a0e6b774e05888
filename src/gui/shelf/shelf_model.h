#pragma once

// The shelf's rows as a table model: one ShelfRow (read by the core) per
// book, in the order the library gave them; the window's sort proxy orders
// them. Only the window thread touches it.

#include <QAbstractTableModel>

#include <vector>

#include "shelf/shelf_rows.h"

class ShelfModel final : public QAbstractTableModel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ShelfModel)

 public:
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

  explicit ShelfModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // Replaces every row.
  void SetRows(std::vector<ShelfRow> rows);
  // Replaces the row of the same book; nothing when the book is not shown.
  void UpdateRow(ShelfRow row);
  // Takes the book's row away; false when it is not shown.
  bool RemoveBook(const BookKey& key);

  const ShelfRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  // The book's row, or -1.
  int RowOf(const BookKey& key) const;
  const std::vector<ShelfRow>& Rows() const { return rows_; }
  // Rows of books with this title.
  int TitleCount(const GbkText& title) const;
  // Rows whose last new-chapter check failed.
  int FailedChecks() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<ShelfRow> rows_;
};
