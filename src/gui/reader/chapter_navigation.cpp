// Moving from chapter to chapter: a double click, previous and next by label,
// menu and keys, the reload labels, the reader menu and the chapter tip.
#include <QCursor>
#include <QIcon>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QToolTip>

#include <cstdlib>
#include <unordered_set>

#include "base/desktop_seam.h"
#include "base/gbk_literal.h"
#include "gui/kit/load_state_bar.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/reader/list_hit_test.h"
#include "gui/reader/offline_chapters.h"
#include "gui/reader/reader_loads.h"
#include "gui/reader/reader_window.h"
#include "ui_ReaderWindow.h"

namespace {

// The item-from-point answer for which the tip was last shown; program-wide.
int lastHoverItem = 0;

constexpr int kChapterTipMs = 1500;

// A load still running after this long shows that it is running.
constexpr int kSlowLoadMs = 300;

// The side of a chapter row's mark, in pixels.
constexpr int kMarkSize = 10;

}  // namespace

void ReaderWindow::StartChapterLoad() {
  // The newest load wins: an older one still running neither writes its
  // caption nor navigates, and its transfer is stopped.
  chapterJob_.RequestStop();
  const int generation = ++chapterGeneration_;
  // The chapter is the current item now; the load keeps its number.
  const QListWidgetItem* item = ui_->ChapterListBox->currentItem();
  const long long number = item ? item->data(Qt::UserRole).toLongLong() : -1;
  book_.chapterId = NumberToText(number);
  PublishBook(book_);
  chapterState_->Clear();
  ReaderLoad::ChapterRequest request;
  request.generation = generation;
  request.number = number;
  request.chapterListUrl = book_.chapterListUrl;
  request.title = item ? FromQt(item->text()) : GbkText();
  request.key = LibraryKeyOf(book_);
  chapterJob_ = StartJob([load = ReaderLoad(this), request] { load.LoadChapterPage(request); });
  // A chapter that takes a while says that it is coming, where the reader
  // looks; the load clears it when it is done.
  const QString title = item ? item->text() : QString();
  // A kept chapter already shown is not coming: only its check with the
  // site may still run.
  QTimer::singleShot(kSlowLoadMs, this, [this, generation, title] {
    if (generation == chapterGeneration_.load() && !chapterJob_.Finished() &&
        shownGeneration_ != generation)
      chapterState_->ShowState(QString::fromUtf8("正在读取：") + title + QString::fromUtf8("…"));
  });
}

void ReaderWindow::ShowChapterFailure(long long number, const GbkText& title,
                                      const QString& failure) {
  failedChapter_ = number;
  // The bar names the chapter that failed: the list and the view's caption
  // name the one the page still shows.
  const QString named = title.empty() ? failure : ToQt(title) + QString::fromUtf8("：") + failure;
  chapterState_->ShowFailure(named);
  if (shownChapter_ < 0 || shownChapter_ == number) return;
  QListWidget* list = ui_->ChapterListBox;
  for (int row = 0; row < list->count(); ++row) {
    if (list->item(row)->data(Qt::UserRole).toLongLong() != shownChapter_) continue;
    list->setCurrentRow(row);
    book_.chapterId = NumberToText(shownChapter_);
    PublishBook(book_);
    return;
  }
}

void ReaderWindow::RetryChapter() {
  QListWidget* list = ui_->ChapterListBox;
  if (failedChapter_ >= 0) {
    for (int row = 0; row < list->count(); ++row) {
      if (list->item(row)->data(Qt::UserRole).toLongLong() != failedChapter_) continue;
      list->setCurrentRow(row);
      break;
    }
  }
  StartChapterLoad();
}

void ReaderWindow::OpenSelectedChapter() {
  ui_->ReadingView->show();
  StartChapterLoad();
}

void ReaderWindow::StepChapter(int step) {
  QListWidget* list = ui_->ChapterListBox;
  const int target = list->currentRow() + step;
  // At either end the reader stays on its chapter and says so.
  if (target < 0 || target >= list->count()) {
    Desktop().ShowMessage(step < 0 ? "已经是第一章了!"_gbk : "已经是最后一章了!"_gbk, {},
                          MessageIcon::kNone);
    return;
  }
  list->setCurrentRow(target);
  StartChapterLoad();
}

void ReaderWindow::ReloadChapterList() {
  trackedJob_ = StartJob([load = ReaderLoad(this)] { load.LoadChapterListPage(); });
}

const QIcon& ReaderWindow::ChapterMark(bool kept) {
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

void ReaderWindow::MarkKeptChapters(const std::vector<GbkText>& ids) {
  std::unordered_set<long long> kept;
  for (const GbkText& id : ids) kept.insert(std::strtoll(id.c_str(), nullptr, 10));
  QListWidget* list = ui_->ChapterListBox;
  for (int row = 0; row < list->count(); ++row) {
    QListWidgetItem* item = list->item(row);
    const bool isKept = kept.count(item->data(Qt::UserRole).toLongLong()) > 0;
    if (item->data(kKeptRole).toBool() == isKept) continue;
    item->setData(kKeptRole, isKept);
    item->setIcon(ChapterMark(isKept));
  }
}

void ReaderWindow::MarkKeptChapter(long long number) {
  QListWidget* list = ui_->ChapterListBox;
  // The shown chapter is nearly always the current row.
  QListWidgetItem* item = list->currentItem();
  if (!item || item->data(Qt::UserRole).toLongLong() != number) {
    item = nullptr;
    for (int row = 0; row < list->count() && !item; ++row) {
      if (list->item(row)->data(Qt::UserRole).toLongLong() == number) item = list->item(row);
    }
  }
  if (!item || item->data(kKeptRole).toBool()) return;
  item->setData(kKeptRole, true);
  item->setIcon(ChapterMark(true));
}

void ReaderWindow::StartKeptChaptersMark() {
  const int generation = chapterListGeneration_.load();
  StartJob([window = QPointer<ReaderWindow>(this), key = LibraryKeyOf(book_), generation] {
    const std::vector<GbkText> kept = KeptReadChapterIds(key);
    OnWindowThread(window, [&](ReaderWindow& w) {
      if (w.chapterListGeneration_.load() == generation) w.MarkKeptChapters(kept);
    });
  });
}

void ReaderWindow::ShowReaderMenu() {
  menu_->popup(QCursor::pos());
}

void ReaderWindow::ShowChapterTipAt(const QPoint& pos) {
  QListWidget* list = ui_->ChapterListBox;
  const int answer = ItemFromPoint(*list, pos);
  if (answer == lastHoverItem) return;
  lastHoverItem = answer;
  const QListWidgetItem* item = (answer & kNoItemBit) ? nullptr : list->item(answer);
  QString text = item ? item->text() : QString();
  if (item && item->data(kKeptRole).toBool()) text += QString::fromUtf8("\n已保存，可离线阅读");
  if (text.isEmpty()) {
    QToolTip::hideText();
  } else {
    // Not tied to the list's own hover handling: the tip stays until the
    // timer or the next item replaces it.
    QToolTip::showText(list->viewport()->mapToGlobal(pos + QPoint(12, 12)), text);
  }
  chapterTipTimer_.start(kChapterTipMs);
}

void ReaderWindow::HideChapterTip() {
  QToolTip::hideText();
  chapterTipTimer_.stop();
}
