// Moving from chapter to chapter: a double click, previous and next by label,
// menu and keys, the reload labels, the reader menu and the chapter tip.
#include <QCursor>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QToolTip>

#include "base/desktop_seam.h"
#include "base/gbk_literal.h"
#include "gui/kit/load_state_bar.h"
#include "gui/kit/text_convert.h"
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
  QTimer::singleShot(kSlowLoadMs, this, [this, generation, title] {
    if (generation == chapterGeneration_.load() && !chapterJob_.Finished())
      chapterState_->ShowState(QString::fromUtf8("正在读取：") + title + QString::fromUtf8("…"));
  });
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

void ReaderWindow::ShowReaderMenu() {
  menu_->popup(QCursor::pos());
}

void ReaderWindow::ShowChapterTipAt(const QPoint& pos) {
  QListWidget* list = ui_->ChapterListBox;
  const int answer = ItemFromPoint(*list, pos);
  if (answer == lastHoverItem) return;
  lastHoverItem = answer;
  const QListWidgetItem* item = (answer & kNoItemBit) ? nullptr : list->item(answer);
  const QString text = item ? item->text() : QString();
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
