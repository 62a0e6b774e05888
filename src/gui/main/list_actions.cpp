// Opening a book from the book list or the bookmark list, and the tip that
// shows a whole cell of the narrow book list columns.
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "base/shared_state.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "ui_MainWindow.h"

namespace {

void SetCurrentBook(const GbkText& id) {
  Shared().CurrentBookId.Set(id);
  Shared().CurrentBookUrl.Set(Shared().SiteBaseUrl.Get() + "/book/" + id + ".html");
}

}  // namespace

void MainWindow::OpenBookFromList() {
  QTreeWidgetItem* current = ui_->BookListView->currentItem();
  const int row = current ? ui_->BookListView->indexOfTopLevelItem(current) : -1;
  const QTreeWidgetItem* idItem = row >= 0 ? ui_->BookIdListView->topLevelItem(row) : nullptr;
  SetCurrentBook(idItem ? FromQt(idItem->text(0)) : GbkText());
  emit bookOpened();
}

void MainWindow::OpenBookFromBookmark() {
  const QListWidgetItem* item = ui_->BookmarkListBox->currentItem();
  const int value = item ? item->data(Qt::UserRole).toInt() : -1;
  SetCurrentBook(NumberToText(value));
  emit bookOpened();
}

void MainWindow::ShowBookmarkedBook(int bookId, const QString& title) {
  QListWidget* list = ui_->BookmarkListBox;
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->data(Qt::UserRole).toInt() == bookId) {
      list->item(i)->setText(title);
      return;
    }
  }
  auto* item = new QListWidgetItem(title);
  item->setData(Qt::UserRole, bookId);
  list->addItem(item);
}

// The tip shows the cell under the pointer for as long as the pointer rests
// there: it changes only when the pointer reaches a cell with other text, and
// goes over empty space.
void MainWindow::ShowCellTip(const QPoint& viewportPos) {
  // Longer than anyone rests the pointer; the tip's own timeout would hide it.
  constexpr int kRestingTipMs = 24 * 60 * 60 * 1000;
  QTreeWidget* view = ui_->BookListView;
  const QModelIndex index = view->indexAt(viewportPos);
  const QString text = index.isValid() ? index.data().toString() : QString();
  if (text.isEmpty()) {
    QToolTip::hideText();
    return;
  }
  QToolTip::showText(view->viewport()->mapToGlobal(viewportPos), text, view, QRect(),
                     kRestingTipMs);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Enter (or the keypad's) on a selected row or item opens it, as a double
  // click does; with nothing selected it opens nothing.
  if (event->type() == QEvent::KeyPress &&
      (watched == ui_->BookListView || watched == ui_->BookmarkListBox)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == ui_->BookListView) {
        const QTreeWidgetItem* item = ui_->BookListView->currentItem();
        if (item && item->isSelected()) OpenBookFromList();
      } else {
        const QListWidgetItem* item = ui_->BookmarkListBox->currentItem();
        if (item && item->isSelected()) OpenBookFromBookmark();
      }
      return true;
    }
  }
  if (watched == ui_->BookListView->viewport()) {
    if (event->type() == QEvent::MouseMove) {
      ShowCellTip(static_cast<QMouseEvent*>(event)->position().toPoint());
    } else if (event->type() == QEvent::ToolTip) {
      // The view's own tip, asked for once the pointer has stopped, would
      // find no tip text on the cell and hide the cell's tip: the cell tip
      // answers instead.
      ShowCellTip(static_cast<QHelpEvent*>(event)->pos());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
