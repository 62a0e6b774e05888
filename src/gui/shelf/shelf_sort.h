#pragma once

// The order of the shelf's rows: the proxy between ShelfModel and the table.
// It sorts by one of the ShelfSort choices, never by a column on its own: a
// header click picks the choice that the column stands for. It sorts when
// told (Sort), not each time a row changes, so rows stay in place while a
// check fills them in.

#include <QSortFilterProxyModel>

enum class ShelfSort { kLastRead, kTitle, kNewChapters };

class ShelfSortProxy final : public QSortFilterProxyModel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ShelfSortProxy)

 public:
  explicit ShelfSortProxy(QObject* parent = nullptr);

  ShelfSort Order() const { return order_; }
  // Orders the rows by `order` now.
  void Sort(ShelfSort order);

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  ShelfSort order_ = ShelfSort::kLastRead;
};
