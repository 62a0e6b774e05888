#include "gui/reader/chapter_list_view.h"

#include <QIcon>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>

#include "gui/kit/text_convert.h"
#include "gui/reader/list_hit_test.h"
#include "reader/reader_book.h"

static_assert(ChapterListView::kKeptRole == Qt::UserRole + 1);

namespace {

// The item-from-point answer for which the tip was last shown; program-wide.
int lastHoverItem = 0;

constexpr int kChapterTipMs = 1500;

// The side of a chapter row's mark, in pixels.
constexpr int kMarkSize = 10;

}  // namespace

ChapterListView::ChapterListView(QListWidget& list) : QObject(&list), list_(list) {
  tipTimer_.setObjectName(QString::fromUtf8("时钟1"));  // ChapterTipTimer, stopped
  connect(&tipTimer_, &QTimer::timeout, this, &ChapterListView::HideTip);
  // One line of text per chapter: the list lays out tens of thousands of rows
  // without measuring each one.
  list_.setUniformItemSizes(true);
  list_.setIconSize(ChapterMark(true).actualSize(QSize(64, 64)));
  list_.setMouseTracking(true);
  list_.viewport()->installEventFilter(this);
}

const QIcon& ChapterListView::ChapterMark(bool kept) {
  // A small green dot, readable on a light list and a dark one.
  static const QIcon marks[2] = {[] {
                                   QPixmap blank(kMarkSize, kMarkSize);
                                   blank.fill(Qt::transparent);
                                   return QIcon(blank);
                                 }(),
                                 [] {
                                   QPixmap dot(kMarkSize, kMarkSize);
                                   dot.fill(Qt::transparent);
                                   QPainter painter(&dot);
                                   painter.setRenderHint(QPainter::Antialiasing);
                                   painter.setPen(Qt::NoPen);
                                   painter.setBrush(QColor(0x3a, 0xa0, 0x5c));
                                   painter.drawEllipse(QRectF(1, 1, kMarkSize - 2, kMarkSize - 2));
                                   return QIcon(dot);
                                 }()};
  return marks[kept ? 1 : 0];
}

void ChapterListView::Clear() {
  list_.clear();
}

void ChapterListView::AppendRows(const ReaderBook& book, int first, int count) {
  for (int i = first; i < first + count; ++i) {
    const ChapterEntry& chapter = book.chapters[static_cast<std::size_t>(i)];
    auto* item = new QListWidgetItem(ChapterMark(chapter.kept), SiteTextToQt(chapter.title));
    item->setData(kKeptRole, chapter.kept);
    // The row's chapter number, for whoever inspects the list (accessibility
    // tools, tests); the reader itself takes its chapters from the book.
    item->setData(Qt::UserRole, chapter.number);
    list_.addItem(item);
  }
}

void ChapterListView::ShowKept(const ReaderBook& book) {
  const int rows = std::min(list_.count(), static_cast<int>(book.chapters.size()));
  for (int row = 0; row < rows; ++row) {
    QListWidgetItem* item = list_.item(row);
    const bool kept = book.chapters[static_cast<std::size_t>(row)].kept;
    if (item->data(kKeptRole).toBool() == kept) continue;
    item->setData(kKeptRole, kept);
    item->setIcon(ChapterMark(kept));
  }
}

void ChapterListView::Select(int row) {
  if (row < 0 || row >= list_.count() || list_.currentRow() == row) return;
  list_.setCurrentRow(row);
}

bool ChapterListView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove)
    ShowTipAt(static_cast<QMouseEvent*>(event)->position().toPoint());
  return QObject::eventFilter(watched, event);
}

void ChapterListView::ShowTipAt(const QPoint& pos) {
  const int answer = ItemFromPoint(list_, pos);
  if (answer == lastHoverItem) return;
  lastHoverItem = answer;
  const QListWidgetItem* item = (answer & kNoItemBit) ? nullptr : list_.item(answer);
  QString text = item ? item->text() : QString();
  if (item && item->data(kKeptRole).toBool()) text += QString::fromUtf8("\n已保存，可离线阅读");
  if (text.isEmpty()) {
    QToolTip::hideText();
  } else {
    // Not tied to the list's own hover handling: the tip stays until the
    // timer or the next item replaces it.
    QToolTip::showText(list_.viewport()->mapToGlobal(pos + QPoint(12, 12)), text);
  }
  tipTimer_.start(kChapterTipMs);
}

void ChapterListView::HideTip() {
  QToolTip::hideText();
  tipTimer_.stop();
}
