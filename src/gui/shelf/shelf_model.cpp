/*
 * A table model over a vector of ShelfRow entries. SetRows replaces all rows with a model reset.
 * Single rows are updated or removed with the matching Qt notifications and found by book key with
 * a linear scan. data returns each row's stored texts as display and tooltip values by column.
 */
#include "gui/shelf/shelf_model.h"

#include <algorithm>

#include "gui/kit/text_convert.h"

void ShelfModel::SetRows(std::vector<ShelfRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void ShelfModel::UpdateRow(ShelfRow row) {
  const int at = RowOf(row.book.key);
  // An update for a book that has no row is dropped.
  if (at < 0) return;
  rows_[static_cast<std::size_t>(at)] = std::move(row);
  // Every column of the row is reported changed, 0 through kColumnCount - 1.
  emit dataChanged(index(at, 0), index(at, kColumnCount - 1));
}

bool ShelfModel::RemoveBook(const BookKey& key) {
  const int at = RowOf(key);
  if (at < 0) return false;
  // The begin and end calls around the erase let views drop exactly that row.
  beginRemoveRows({}, at, at);
  rows_.erase(rows_.begin() + at);
  endRemoveRows();
  return true;
}

// Linear scan; with duplicate keys only the first row is found, so UpdateRow and RemoveBook act
// only on it. Returns -1 when the key is absent.
int ShelfModel::RowOf(const BookKey& key) const {
  for (std::size_t row = 0; row < rows_.size(); ++row)
    if (rows_[row].book.key == key) return static_cast<int>(row);
  return -1;
}

// Counts exact title matches; a title on no row gives 0.
int ShelfModel::TitleCount(const GbkText& title) const {
  return static_cast<int>(std::count_if(
      rows_.begin(), rows_.end(), [&](const ShelfRow& row) { return row.book.title == title; }));
}

int ShelfModel::FailedChecks() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const ShelfRow& row) {
    return row.check.state == ChapterCheckState::State::kFailed;
  }));
}

int ShelfModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ShelfModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ShelfModel::data(const QModelIndex& index, int role) const {
  // Rejects a row past the end, such as an index kept from before SetRows shrank the list.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ShelfRow& row = Row(index.row());
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      // The site's own texts, their character references decoded.
      case kTitle:
        return SiteTextToQt(row.title);
      case kAuthor:
        return SiteTextToQt(row.author);
      case kChapter:
        return SiteTextToQt(row.chapter);
      case kProgress:
        return ToQt(row.progress);
      case kReadAt:
        return ToQt(row.readAt);
      case kNewChapters:
        return ToQt(row.newChapters);
      case kOffline:
        return ToQt(row.offline);
      default:
        return {};
    }
  }
  if (role == Qt::ToolTipRole) {
    // The title tooltip is always returned; the new-chapters tooltip only when it has text, so no
    // empty tooltip shows.
    if (index.column() == kTitle) return ToQt(row.titleTip);
    if (index.column() == kNewChapters && !row.newChaptersTip.empty())
      return ToQt(row.newChaptersTip);
  }
  return {};
}

QVariant ShelfModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // Captions in column order; the array must follow the order of the column constants.
  static const char* const kCaptions[kColumnCount] = {
      "书名", "作者", "最近阅读章节", "进度", "最近阅读", "新章节", "离线",
  };
  if (section < 0 || section >= kColumnCount) return {};
  return QString::fromUtf8(kCaptions[section]);
}
