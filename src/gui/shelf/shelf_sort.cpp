/*
 * Orders the shelf's rows for the table by the proxy's chosen ShelfSort rather than by a column.
 * Sort stores the choice and sorts once. lessThan reads both ShelfRows straight from the
 * ShelfModel behind it. The new-chapters order puts higher ranks first and breaks ties the way the
 * last-read order does.
 */
#include "gui/shelf/shelf_sort.h"

#include "gui/kit/text_convert.h"
#include "gui/shelf/shelf_model.h"

ShelfSortProxy::ShelfSortProxy(QObject* parent) : QSortFilterProxyModel(parent) {
  setDynamicSortFilter(false);
}

void ShelfSortProxy::Sort(ShelfSort order) {
  order_ = order;
  // Without dynamic sorting, sort() orders the rows again even when the
  // column is the one sorted by already.
  sort(0, Qt::AscendingOrder);
}

bool ShelfSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  // The proxy's row numbers index the source rows directly, so the source model must be a
  // ShelfModel.
  const auto* model = static_cast<const ShelfModel*>(sourceModel());
  const ShelfRow& a = model->Row(left.row());
  const ShelfRow& b = model->Row(right.row());
  switch (order_) {
    case ShelfSort::kLastRead:
      return ReadBefore(a.book, b.book);
    case ShelfSort::kTitle:
      return QString::localeAwareCompare(ToQt(a.book.title), ToQt(b.book.title)) < 0;
    case ShelfSort::kNewChapters: {
      const int ra = NewChapterRank(a.check);
      const int rb = NewChapterRank(b.check);
      return ra != rb ? ra > rb : ReadBefore(a.book, b.book);
    }
  }
  return false;
}
