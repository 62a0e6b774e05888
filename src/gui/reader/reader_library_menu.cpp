// The reader menu's library items, after the reading comfort ones: the whole
// book downloaded for reading offline, and the book exported from the library.
#include <QAction>
#include <QLabel>
#include <QMenu>

#include "gui/downloads/download_actions.h"
#include "gui/export/export_actions.h"
#include "gui/reader/offline_chapters.h"
#include "gui/reader/reader_window.h"
#include "ui_ReaderWindow.h"

void ReaderWindow::AddLibraryMenuItems() {
  menu_->addSeparator();
  struct Item {
    const char* objectName;
    const char* text;
    std::function<void()> action;
  };
  auto title = [this] { return ui_->TitleValueLabel->text(); };
  const Item items[] = {
      {"DownloadBookAction", "下载全书",
       [this, title] { StartBookDownload(LibraryKeyOf(book_), title(), this); }},
      {"ExportTxtAction", "导出TXT",
       [this, title] {
         ExportBookFromLibrary(LibraryKeyOf(book_), title(), ExportFormat::kTxt, this);
       }},
      {"ExportEpubAction", "导出EPUB",
       [this, title] {
         ExportBookFromLibrary(LibraryKeyOf(book_), title(), ExportFormat::kEpub, this);
       }},
  };
  for (const Item& item : items) {
    QAction* action = menu_->addAction(QString::fromUtf8(item.text));
    action->setObjectName(item.objectName);
    connect(action, &QAction::triggered, this, item.action);
  }
}
