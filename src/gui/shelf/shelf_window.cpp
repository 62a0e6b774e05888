#include "gui/shelf/shelf_window.h"

#include <QTimer>

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>

#include <algorithm>

#include "base/desktop_seam.h"
#include "base/gbk_literal.h"
#include "gui/downloads/book_download_window.h"
#include "gui/downloads/download_actions.h"
#include "gui/kit/dialog_seam.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/kit/work_area_fit.h"
#include "library/kept_chapters.h"
#include "library/shelf_checks.h"
#include "library/shelf_json.h"
#include "library/site_identity.h"
#include "store/known_folders.h"
#include "ui_ShelfWindow.h"

namespace {

QString ProgressText(const std::optional<ReadingProgress>& progress, int chapterCount) {
  if (!progress) return QString::fromUtf8("未读");
  const int k = progress->chapterIndex + 1;
  // A list that shrank on the site may end before the chapter read: then
  // there is no total to read it against.
  if (chapterCount >= k) return QString::fromUtf8("第%1/%2章").arg(k).arg(chapterCount);
  return QString::fromUtf8("第%1章").arg(k);
}

QString TimeText(std::int64_t seconds) {
  if (seconds <= 0) return QString();
  return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// "已离线" for a book kept whole, "已离线 k/n" for one partly kept, nothing
// for one with no chapter kept.
QString OfflineText(int kept, bool whole, int chapterCount) {
  if (whole) return QString::fromUtf8("已离线");
  if (kept <= 0) return QString();
  return QString::fromUtf8("已离线 %1/%2").arg(kept).arg(std::max(kept, chapterCount));
}

// What "新章节" sorts by: the most new chapters first, a failed check after
// every book that was checked, one never checked last.
int NewChapterRank(const ChapterCheckState& check) {
  switch (check.state) {
    case ChapterCheckState::State::kChecked:
      return check.newChapters;
    case ChapterCheckState::State::kFailed:
      return -1;
    case ChapterCheckState::State::kNeverChecked:
      break;
  }
  return -2;
}

// How the shelf names a book's site: the built-in sample site as the main
// window's title does, any other by its identity.
QString SiteLabel(const GbkText& site) {
  if (site == kBuiltInSiteIdentity) return QString::fromUtf8("示例站点");
  return ToQt(site);
}

// Where the shelf file is offered: the documents folder.
QString ShelfFileFolder() {
  GbkText folder = DocumentsFolder();
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  return ToQt(folder);
}

}  // namespace

ShelfWindow::ShelfWindow(QWidget* parent) : QWidget(parent, Qt::Window), ui_(new Ui::ShelfWindow) {
  setAttribute(Qt::WA_DeleteOnClose);
  ui_->setupUi(this);
  QTableWidget* table = ui_->ShelfTable;
  table->verticalHeader()->hide();
  table->horizontalHeader()->setSectionsClickable(true);
  table->horizontalHeader()->setStretchLastSection(true);
  const int widths[] = {150, 80, 170, 80, 120, 70};
  for (int column = 0; column < 6; ++column) table->setColumnWidth(column, widths[column]);
  table->installEventFilter(this);
  table->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(table, &QWidget::customContextMenuRequested, this, &ShelfWindow::ShowTableMenu);

  connect(table, &QTableWidget::cellDoubleClicked, this, [this] { OpenSelectedBook(); });
  connect(ui_->CheckButton, &QPushButton::clicked, this, &ShelfWindow::CheckNow);
  connect(ui_->RemoveButton, &QPushButton::clicked, this, &ShelfWindow::RemoveSelectedBook);
  connect(ui_->DownloadButton, &QPushButton::clicked, this, &ShelfWindow::DownloadSelectedBook);
  connect(ui_->ExportTxtButton, &QPushButton::clicked, this,
          [this] { ExportSelectedBook(ExportFormat::kTxt); });
  connect(ui_->ExportEpubButton, &QPushButton::clicked, this,
          [this] { ExportSelectedBook(ExportFormat::kEpub); });
  connect(ui_->ExportButton, &QPushButton::clicked, this, &ShelfWindow::ExportShelf);
  connect(ui_->ImportButton, &QPushButton::clicked, this, &ShelfWindow::ImportShelf);
  connect(ui_->SortCombo, &QComboBox::activated, this,
          [this](int index) { SortBy(static_cast<ShelfSort>(index)); });
  // The headers of the three sortable columns sort as the combo does.
  connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (column == kTitle) SortBy(ShelfSort::kTitle);
    if (column == kReadAt) SortBy(ShelfSort::kLastRead);
    if (column == kNewChapters) SortBy(ShelfSort::kNewChapters);
  });
  auto* check = new QShortcut(QKeySequence(Qt::Key_F5), this);
  check->setObjectName("CheckShortcut");
  connect(check, &QShortcut::activated, this, &ShelfWindow::CheckNow);
  auto* remove = new QShortcut(QKeySequence(Qt::Key_Delete), this);
  remove->setObjectName("RemoveShortcut");
  connect(remove, &QShortcut::activated, this, &ShelfWindow::RemoveSelectedBook);
  const std::pair<QKeySequence, QPushButton*> bookKeys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_D), ui_->DownloadButton},
      {QKeySequence(Qt::CTRL | Qt::Key_T), ui_->ExportTxtButton},
      {QKeySequence(Qt::CTRL | Qt::Key_E), ui_->ExportEpubButton},
  };
  for (const auto& [keys, button] : bookKeys) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setObjectName(button->objectName() + QStringLiteral("Shortcut"));
    connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
  }
  // A download that stops changes what is kept of its book.
  connect(&BookDownloadEvents::Instance(), &BookDownloadEvents::downloadEnded, this,
          [this](const QString& site, const QString& bookId) {
            RecountOffline(BookKey{FromQt(site), FromQt(bookId)});
          });
  KeepInsideWorkArea(*this);

  Reload();
}

ShelfWindow::~ShelfWindow() {
  readJob_.RequestStop();
  checkJob_.RequestStop();
}

bool ShelfWindow::Busy() const {
  return (readJob_.Valid() && !readJob_.Finished()) || (checkJob_.Valid() && !checkJob_.Finished());
}

void ShelfWindow::ShowLibraryMissing() {
  const ProgramLibraryState state = ProgramLibraryNow();
  if (state == ProgramLibraryState::kOpening || state == ProgramLibraryState::kWaiting) {
    // The library is on its way (another program may hold it for now): look
    // again shortly.
    ui_->StateLabel->setText(state == ProgramLibraryState::kWaiting
                                 ? QString::fromUtf8("书库正被另一个程序占用，正在等待它空出来……")
                                 : QString::fromUtf8("正在打开书库……"));
    QTimer::singleShot(500, this, [this] { Reload(); });
    return;
  }
  libraryMissing_ = true;
  ui_->StateLabel->setText(QString::fromUtf8("书库不可用：书架和阅读进度这次不会被记录。"));
  for (QWidget* control :
       {static_cast<QWidget*>(ui_->CheckButton), static_cast<QWidget*>(ui_->RemoveButton),
        static_cast<QWidget*>(ui_->ExportButton), static_cast<QWidget*>(ui_->ImportButton),
        static_cast<QWidget*>(ui_->DownloadButton), static_cast<QWidget*>(ui_->ExportTxtButton),
        static_cast<QWidget*>(ui_->ExportEpubButton)})
    control->setEnabled(false);
}

void ShelfWindow::Reload() {
  readJob_.RequestStop();
  readJob_ = StartJob([window = QPointer<ShelfWindow>(this)] {
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    if (!library) {
      OnWindowThread(window, [](ShelfWindow& w) { w.ShowLibraryMissing(); });
      return;
    }
    std::vector<Entry> entries;
    for (BookRecord& book : ShelfBooks(*library)) {
      if (StopRequested()) return;
      Entry entry;
      entry.progress = LoadProgress(*library, book.key);
      entry.check = ChapterCheck(*library, book.key);
      entry.keptChapters = KeptChapterCount(*library, book.key);
      entry.wholeKept = entry.keptChapters > 0 && WholeListKept(*library, book.key);
      entry.book = std::move(book);
      entries.push_back(std::move(entry));
    }
    if (!OnWindowThread(window, [&](ShelfWindow& w) { w.ShowEntries(std::move(entries)); }) ||
        StopRequested())
      return;
    // Opening the shelf checks the books not checked within the hour.
    OnWindowThread(window, [](ShelfWindow& w) { w.CheckBooks(/*force=*/false); });
  });
}

void ShelfWindow::ShowEntries(std::vector<Entry> entries) {
  entries_ = std::move(entries);
  checkState_ = CheckRun::kNone;
  SortEntries();
  ShowState();
}

void ShelfWindow::ShowState() {
  if (libraryMissing_) return;
  const int books = static_cast<int>(entries_.size());
  QString text;
  if (books == 0) {
    text = QString::fromUtf8("书架上还没有书。");
  } else if (checkState_ == CheckRun::kRunning) {
    text = QString::fromUtf8("正在检查新章节：%1/%2").arg(checksDone_).arg(checkTotal_);
  } else if (checkState_ == CheckRun::kFinished) {
    // What the rows show: a book whose check failed is counted, not hidden
    // behind "checked".
    const auto failed = std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) {
      return entry.check.state == ChapterCheckState::State::kFailed;
    });
    text = failed == 0 ? QString::fromUtf8("共 %1 本书，新章节已检查").arg(books)
                       : QString::fromUtf8("共 %1 本书，%2 本检查新章节失败")
                             .arg(books)
                             .arg(static_cast<int>(failed));
  } else {
    text = QString::fromUtf8("共 %1 本书").arg(books);
  }
  ui_->StateLabel->setText(text);
}

void ShelfWindow::SortEntries() {
  const BookKey* selected = nullptr;
  BookKey selectedKey;
  const int current = ui_->ShelfTable->currentRow();
  if (current >= 0 && current < static_cast<int>(entries_.size())) {
    selectedKey = RowKey(current);
    selected = &selectedKey;
  }
  auto byLastRead = [](const Entry& a, const Entry& b) {
    if (a.book.lastReadAt != b.book.lastReadAt) return a.book.lastReadAt > b.book.lastReadAt;
    return a.book.addedAt > b.book.addedAt;
  };
  switch (sort_) {
    case ShelfSort::kLastRead:
      std::stable_sort(entries_.begin(), entries_.end(), byLastRead);
      break;
    case ShelfSort::kTitle:
      std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return QString::localeAwareCompare(ToQt(a.book.title), ToQt(b.book.title)) < 0;
      });
      break;
    case ShelfSort::kNewChapters:
      std::stable_sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
        const int ra = NewChapterRank(a.check);
        const int rb = NewChapterRank(b.check);
        return ra != rb ? ra > rb : byLastRead(a, b);
      });
      break;
  }
  // Books that share a title say which site each is from.
  std::map<GbkText, int> titles;
  for (const Entry& entry : entries_) ++titles[entry.book.title];
  sharedTitles_.clear();
  for (const auto& [title, count] : titles)
    if (count > 1) sharedTitles_.insert(title);
  // One repaint for the whole table, however many rows.
  QTableWidget* table = ui_->ShelfTable;
  table->setUpdatesEnabled(false);
  table->setRowCount(static_cast<int>(entries_.size()));
  for (int row = 0; row < static_cast<int>(entries_.size()); ++row) FillRow(row);
  if (selected) {
    for (int row = 0; row < static_cast<int>(entries_.size()); ++row) {
      if (RowKey(row) == *selected) table->selectRow(row);
    }
  }
  table->setUpdatesEnabled(true);
}

void ShelfWindow::FillRow(int row) {
  const Entry& entry = entries_[static_cast<std::size_t>(row)];
  QTableWidget* table = ui_->ShelfTable;
  QString newText;
  QString newTip;
  switch (entry.check.state) {
    case ChapterCheckState::State::kChecked:
      newText = QString::number(entry.check.newChapters);
      break;
    case ChapterCheckState::State::kFailed:
      newText = QString::fromUtf8("检查失败");
      newTip = ToQt(entry.check.failure);
      break;
    case ChapterCheckState::State::kNeverChecked:
      newText = QString::fromUtf8("未检查");
      break;
  }
  QString title = SiteTextToQt(entry.book.title);
  if (sharedTitles_.count(entry.book.title) > 0)
    title += QString::fromUtf8("（%1）").arg(SiteLabel(entry.book.key.site));
  const QString cells[kColumnCount] = {
      title,
      SiteTextToQt(entry.book.author),
      entry.progress ? SiteTextToQt(entry.progress->chapterTitle) : QString(),
      ProgressText(entry.progress, entry.check.chapterCount),
      TimeText(entry.book.lastReadAt),
      newText,
      OfflineText(entry.keptChapters, entry.wholeKept, entry.check.chapterCount),
  };
  for (int column = 0; column < kColumnCount; ++column) {
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
      item = new QTableWidgetItem;
      table->setItem(row, column, item);
    }
    item->setText(cells[column]);
  }
  table->item(row, kNewChapters)->setToolTip(newTip);
  table->item(row, kTitle)
      ->setToolTip(QString::fromUtf8("站点：%1\n书号：%2")
                       .arg(SiteLabel(entry.book.key.site), ToQt(entry.book.key.bookId)));
}

void ShelfWindow::ShowCheck(const BookKey& key, const ChapterCheckState& check) {
  ++checksDone_;
  for (int row = 0; row < static_cast<int>(entries_.size()); ++row) {
    if (RowKey(row) == key) {
      entries_[static_cast<std::size_t>(row)].check = check;
      FillRow(row);
      break;
    }
  }
  ShowState();
}

void ShelfWindow::CheckNow() {
  CheckBooks(/*force=*/true);
}

void ShelfWindow::CheckBooks(bool force) {
  if (entries_.empty()) return;
  // A newer run replaces one still going.
  checkJob_.RequestStop();
  checksDone_ = 0;
  checkTotal_ = static_cast<int>(entries_.size());
  checkState_ = CheckRun::kRunning;
  ShowState();
  std::vector<BookRecord> books;
  for (const Entry& entry : entries_) books.push_back(entry.book);
  const int generation = ++checkGeneration_;
  checkJob_ =
      StartJob([window = QPointer<ShelfWindow>(this), books = std::move(books), force, generation] {
        const std::shared_ptr<LibraryStore> library = ProgramLibrary();
        if (!library) return;
        ChapterCheckRunOptions options;
        options.force = force;
        const bool finished = CheckShelfBooks(
            *library, books, options, [&](const BookKey& key, const ChapterCheckOutcome&) {
              // The stored state: a skipped book shows its last check.
              const ChapterCheckState check = ChapterCheck(*library, key);
              OnWindowThread(window, [&](ShelfWindow& w) {
                if (w.checkGeneration_ == generation) w.ShowCheck(key, check);
              });
            });
        if (!finished) return;
        OnWindowThread(window, [&](ShelfWindow& w) {
          if (w.checkGeneration_ != generation) return;
          w.checkState_ = CheckRun::kFinished;
          w.ShowState();
          if (w.sort_ == ShelfSort::kNewChapters) w.SortEntries();
        });
      });
}

void ShelfWindow::OpenSelectedBook() {
  const int row = ui_->ShelfTable->currentRow();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  const BookKey& key = RowKey(row);
  emit bookChosen(ToQt(key.site), ToQt(key.bookId));
}

void ShelfWindow::RemoveSelectedBook() {
  const int row = ui_->ShelfTable->currentRow();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  const BookRecord book = entries_[static_cast<std::size_t>(row)].book;
  const QString question =
      QString::fromUtf8("把《%1》移出书架吗？阅读进度会保留。").arg(ToQt(book.title));
  if (!AskYesNo(this, question)) return;
  StartJob([window = QPointer<ShelfWindow>(this), key = book.key] {
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    GbkText error;
    if (!library || !RemoveFromShelf(*library, key, &error)) {
      Desktop().ShowMessage("移出书架失败："_gbk + error, {}, MessageIcon::kError);
      return;
    }
    OnWindowThread(window, [&](ShelfWindow& w) {
      for (int r = 0; r < static_cast<int>(w.entries_.size()); ++r) {
        if (w.RowKey(r) == key) {
          w.entries_.erase(w.entries_.begin() + r);
          w.ui_->ShelfTable->removeRow(r);
          w.ShowState();
          return;
        }
      }
    });
  });
}

const ShelfWindow::Entry* ShelfWindow::SelectedEntry() const {
  const int row = ui_->ShelfTable->currentRow();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return nullptr;
  return &entries_[static_cast<std::size_t>(row)];
}

void ShelfWindow::DownloadSelectedBook() {
  if (const Entry* entry = SelectedEntry())
    StartBookDownload(entry->book.key, ToQt(entry->book.title), this);
}

void ShelfWindow::ExportSelectedBook(ExportFormat format) {
  if (const Entry* entry = SelectedEntry())
    ExportBookFromLibrary(entry->book.key, ToQt(entry->book.title), format, this);
}

void ShelfWindow::ShowTableMenu(const QPoint& at) {
  QTableWidget* table = ui_->ShelfTable;
  const int row = table->rowAt(at.y());
  if (row < 0 || !ui_->DownloadButton->isEnabled()) return;
  table->selectRow(row);
  // The menu lives only while it is open; its items are the buttons'.
  QMenu* menu = new QMenu(this);
  menu->setObjectName("ShelfTableMenu");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (QPushButton* button : {ui_->DownloadButton, ui_->ExportTxtButton, ui_->ExportEpubButton})
    menu->addAction(button->text(), button, &QPushButton::click);
  menu->popup(table->viewport()->mapToGlobal(at));
}

void ShelfWindow::RecountOffline(const BookKey& key) {
  StartJob([window = QPointer<ShelfWindow>(this), key] {
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    if (!library) return;
    Offline offline;
    offline.check = ChapterCheck(*library, key);
    offline.keptChapters = KeptChapterCount(*library, key);
    offline.wholeKept = offline.keptChapters > 0 && WholeListKept(*library, key);
    OnWindowThread(window, [&](ShelfWindow& w) { w.ShowOffline(key, offline); });
  });
}

void ShelfWindow::ShowOffline(const BookKey& key, const Offline& offline) {
  for (int row = 0; row < static_cast<int>(entries_.size()); ++row) {
    if (RowKey(row) != key) continue;
    Entry& entry = entries_[static_cast<std::size_t>(row)];
    entry.keptChapters = offline.keptChapters;
    entry.wholeKept = offline.wholeKept;
    // The download may have brought a newer chapter list.
    entry.check = offline.check;
    FillRow(row);
    ShowState();
    return;
  }
}

void ShelfWindow::ExportShelf() {
  const QString path = AskSaveFileName(this, QString::fromUtf8("导出书架"),
                                       ShelfFileFolder() + "/tavelin-shelf.json",
                                       QString::fromUtf8("书架文件 (*.json)"));
  if (path.isEmpty()) return;
  StartJob([file = FromQt(path)] {
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    GbkText error = "书库不可用"_gbk;
    if (library && ExportShelfFile(*library, file, &error)) {
      Desktop().ShowMessage("书架已导出到 "_gbk + file, {}, MessageIcon::kInformation);
    } else {
      Desktop().ShowMessage("导出书架失败："_gbk + error, {}, MessageIcon::kError);
    }
  });
}

void ShelfWindow::ImportShelf() {
  const QString path = AskOpenFileName(this, QString::fromUtf8("导入书架"), ShelfFileFolder(),
                                       QString::fromUtf8("书架文件 (*.json)"));
  if (path.isEmpty()) return;
  StartJob([window = QPointer<ShelfWindow>(this), file = FromQt(path)] {
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    GbkText error = "书库不可用"_gbk;
    int imported = 0;
    if (!library || !ImportShelfFile(*library, file, &imported, &error)) {
      Desktop().ShowMessage("导入书架失败："_gbk + error, {}, MessageIcon::kError);
      return;
    }
    OnWindowThread(window, [](ShelfWindow& w) { w.Reload(); });
    Desktop().ShowMessage("已导入 "_gbk + NumberToText(imported) + " 本书"_gbk, {},
                          MessageIcon::kInformation);
  });
}

void ShelfWindow::SortBy(ShelfSort sort) {
  sort_ = sort;
  ui_->SortCombo->setCurrentIndex(static_cast<int>(sort));
  SortEntries();
}

void ShelfWindow::closeEvent(QCloseEvent* event) {
  // The checks of a closed shelf end: their transfers are stopped.
  readJob_.RequestStop();
  checkJob_.RequestStop();
  event->accept();
}

bool ShelfWindow::eventFilter(QObject* watched, QEvent* event) {
  // Enter (or the keypad's) opens the selected book, as a double click does.
  if (watched == ui_->ShelfTable && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OpenSelectedBook();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
