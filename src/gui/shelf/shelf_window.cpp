/*
 * Runs the shelf window. The constructor wires the table, buttons, shortcuts and header clicks,
 * then calls Reload. Reload reads the rows on a job and hands them to ShowRows on the window
 * thread, and the same job then starts a new-chapter check. Library work (reading rows, removing,
 * following, import, export, settings) runs in StartJob lambdas that hold a QPointer to the window
 * and come back through OnWindowThread. Each check run is tagged with checkGeneration_ so that
 * results from a replaced run are ignored, while checksDone_, checkTotal_ and checkState_ feed the
 * status line. Single rows are refreshed through ReadRowAgain, which also decides whether a title
 * names its site.
 */
#include "gui/shelf/shelf_window.h"

#include <QTimer>

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

#include "base/desktop_seam.h"
#include "base/gbk_literal.h"
#include "gui/downloads/book_download_window.h"
#include "gui/downloads/download_actions.h"
#include "gui/kit/dialog_seam.h"
#include "gui/kit/library_search_entry.h"
#include "gui/kit/reading_statistics_entry.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/kit/work_area_fit.h"
#include "gui/shelf/news_settings_dialog.h"
#include "gui/sync/sync_form.h"
#include "shelf/chapter_news.h"
#include "shelf/shelf_checks.h"
#include "shelf/shelf_json.h"
#include "store/known_folders.h"
#include "ui_ShelfWindow.h"

namespace {

// Where the shelf file is offered: the documents folder.
QString ShelfFileFolder() {
  GbkText folder = DocumentsFolder();
  // A trailing slash is dropped so that ExportShelf's "/tavelin-shelf.json" does not produce a
  // double slash.
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  return ToQt(folder);
}

}  // namespace

ShelfWindow::ShelfWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      ui_(new Ui::ShelfWindow),
      model_(new ShelfModel(this)),
      proxy_(new ShelfSortProxy(this)) {
  // Closing deletes the window; closeEvent asks its jobs to stop before that.
  setAttribute(Qt::WA_DeleteOnClose);
  ui_->setupUi(this);
  // The table sees only the proxy, so a table row must be mapped through proxy_ to reach a model_
  // row (see SelectedRow and RowKey).
  proxy_->setSourceModel(model_);
  QTableView* table = ui_->ShelfTable;
  table->setModel(proxy_);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setSectionsClickable(true);
  table->horizontalHeader()->setStretchLastSection(true);
  // Widths for the first six of the seven columns; the last one, kOffline, stretches to fill the
  // rest.
  const int widths[] = {150, 80, 170, 80, 120, 70};
  for (int column = 0; column < 6; ++column) table->setColumnWidth(column, widths[column]);
  // The filter catches Enter on the table; see eventFilter.
  table->installEventFilter(this);
  table->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(table, &QWidget::customContextMenuRequested, this, &ShelfWindow::ShowTableMenu);

  connect(table, &QAbstractItemView::doubleClicked, this, [this] { OpenSelectedBook(); });
  connect(ui_->CheckButton, &QPushButton::clicked, this, &ShelfWindow::CheckNow);
  connect(ui_->SearchButton, &QPushButton::clicked, this,
          [] { OpenLibrarySearch(SearchScope::kShelf); });
  connect(ui_->RemoveButton, &QPushButton::clicked, this, &ShelfWindow::RemoveSelectedBook);
  connect(ui_->DownloadButton, &QPushButton::clicked, this, &ShelfWindow::DownloadSelectedBook);
  connect(ui_->ExportTxtButton, &QPushButton::clicked, this,
          [this] { ExportSelectedBook(ExportFormat::kTxt); });
  connect(ui_->ExportEpubButton, &QPushButton::clicked, this,
          [this] { ExportSelectedBook(ExportFormat::kEpub); });
  connect(ui_->ExportButton, &QPushButton::clicked, this, &ShelfWindow::ExportShelf);
  connect(ui_->ImportButton, &QPushButton::clicked, this, &ShelfWindow::ImportShelf);
  // Buttons added here rather than in the form get object names so they can be found later, as
  // ShowLibraryMissing does with findChild("NewsButton").
  auto* newsButton = new QPushButton(QString::fromUtf8("新章节提醒…"), this);
  newsButton->setObjectName("NewsButton");
  newsButton->setToolTip(QString::fromUtf8("书架上的书有新章节时发桌面通知；免打扰时段"));
  ui_->toolRow->addWidget(newsButton);
  connect(newsButton, &QPushButton::clicked, this, &ShelfWindow::OpenNewsSettings);
  auto* statsButton = new QPushButton(QString::fromUtf8("阅读统计"), this);
  statsButton->setObjectName("ReadingStatisticsButton");
  statsButton->setToolTip(QString::fromUtf8("阅读时间、字数、连续天数和每本书的统计"));
  ui_->toolRow->addWidget(statsButton);
  connect(statsButton, &QPushButton::clicked, this, [] { OpenReadingStatistics(); });
  auto* syncButton = new QPushButton(QString::fromUtf8("同步"), this);
  syncButton->setObjectName("SyncButton");
  syncButton->setToolTip(QString::fromUtf8("通过 WebDAV 文件夹在几台电脑之间同步书架和阅读进度"));
  // At the far end of the lower row: the upper one is full on a small screen.
  ui_->bookRow->addWidget(syncButton);
  connect(syncButton, &QPushButton::clicked, this, [] { SyncForm::Open(); });
  // The combo's item index is cast to ShelfSort, so its items must follow the enum's order: last
  // read, title, new chapters.
  connect(ui_->SortCombo, &QComboBox::activated, this,
          [this](int index) { SortBy(static_cast<ShelfSort>(index)); });
  // The headers of the three sortable columns sort as the combo does.
  connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    // Clicks on other columns do nothing. SortBy also moves the combo, so the combo and the header
    // stay in step.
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
  // Each of these shortcuts clicks its button, so it does nothing while the button is disabled.
  // Its object name comes from the button's, e.g. "DownloadButtonShortcut".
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
            // The signal carries Qt strings; they are turned back into a BookKey to find the row.
            RecountOffline(BookKey{FromQt(site), FromQt(bookId)});
          });
  KeepInsideWorkArea(*this);

  // Reading starts at once; the table stays empty until the job's rows arrive.
  Reload();
}

ShelfWindow::~ShelfWindow() {
  // Jobs still running hold only a QPointer to the window, not the window itself.
  readJob_.RequestStop();
  checkJob_.RequestStop();
}

bool ShelfWindow::Busy() const {
  // A handle that was never started counts as idle. Jobs started without a handle (removals,
  // exports, row rereads) are not counted.
  return (readJob_.Valid() && !readJob_.Finished()) || (checkJob_.Valid() && !checkJob_.Finished());
}

void ShelfWindow::ShowLibraryMissing() {
  const ProgramLibraryState state = ProgramLibraryNow();
  // Opening and waiting are passing states. The label says which, and Reload runs again every 500
  // ms until ProgramLibraryNow reports some other state.
  if (state == ProgramLibraryState::kOpening || state == ProgramLibraryState::kWaiting) {
    // The library is on its way (another program may hold it for now): look
    // again shortly.
    ui_->StateLabel->setText(state == ProgramLibraryState::kWaiting
                                 ? QString::fromUtf8("书库正被另一个程序占用，正在等待它空出来……")
                                 : QString::fromUtf8("正在打开书库……"));
    QTimer::singleShot(500, this, [this] { Reload(); });
    return;
  }
  // From here on ShowState leaves the label alone, so this message stays. Sorting, opening a book
  // and the search, statistics and sync buttons keep working. The table's menu stops opening
  // because ShowTableMenu checks DownloadButton.
  libraryMissing_ = true;
  ui_->StateLabel->setText(QString::fromUtf8("书库不可用：书架和阅读进度这次不会被记录。"));
  for (QWidget* control :
       {static_cast<QWidget*>(ui_->CheckButton), static_cast<QWidget*>(ui_->RemoveButton),
        static_cast<QWidget*>(ui_->ExportButton), static_cast<QWidget*>(ui_->ImportButton),
        static_cast<QWidget*>(ui_->DownloadButton), static_cast<QWidget*>(ui_->ExportTxtButton),
        static_cast<QWidget*>(ui_->ExportEpubButton), findChild<QWidget*>("NewsButton")})
    control->setEnabled(false);
}

void ShelfWindow::Reload() {
  // A read still running is asked to stop before a new one replaces its handle.
  readJob_.RequestStop();
  readJob_ = StartJob([window = QPointer<ShelfWindow>(this)] {
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    if (!library) {
      OnWindowThread(window, [](ShelfWindow& w) { w.ShowLibraryMissing(); });
      return;
    }
    std::vector<ShelfRow> rows = ShelfRows(*library);
    // The job ends without starting a check if a stop was asked for before or after the hand-over,
    // or if OnWindowThread returns false.
    if (StopRequested() ||
        !OnWindowThread(window, [&](ShelfWindow& w) { w.ShowRows(std::move(rows)); }) ||
        StopRequested())
      return;
    // Opening the shelf checks the books not checked within the hour.
    OnWindowThread(window, [](ShelfWindow& w) { w.CheckBooks(/*force=*/false); });
  });
}

void ShelfWindow::ShowRows(std::vector<ShelfRow> rows) {
  // The selected book stays selected when it is still on the shelf.
  const ShelfRow* selected = SelectedRow();
  // The key is copied before SetRows because the ShelfRow pointer points into the rows that
  // SetRows replaces.
  const std::optional<BookKey> selectedKey =
      selected ? std::optional<BookKey>(selected->book.key) : std::nullopt;
  QTableView* table = ui_->ShelfTable;
  // One repaint for the whole table, however many rows.
  table->setUpdatesEnabled(false);
  model_->SetRows(std::move(rows));
  // The proxy does not sort on its own, so new rows are sorted here in the current order.
  proxy_->Sort(proxy_->Order());
  if (selectedKey) {
    const int row = model_->RowOf(*selectedKey);
    // The model row is mapped through the proxy because the table selects rows in sorted order.
    if (row >= 0) table->selectRow(proxy_->mapFromSource(model_->index(row, 0)).row());
  }
  table->setUpdatesEnabled(true);
  // Fresh rows carry no run, so the label drops to the plain count until CheckBooks, which Reload
  // calls next, marks a run as running.
  checkState_ = CheckRun::kNone;
  ShowState();
}

void ShelfWindow::ShowState() {
  if (libraryMissing_) return;
  const int books = model_->rowCount();
  QString text;
  // Example: 12 books with a finished run where 2 checks failed reads "共 12 本书，2 本检查新章节失败"; during
  // a run it shows checksDone_/checkTotal_, e.g. 3/12.
  if (books == 0) {
    text = QString::fromUtf8("书架上还没有书。");
  } else if (checkState_ == CheckRun::kRunning) {
    text = QString::fromUtf8("正在检查新章节：%1/%2").arg(checksDone_).arg(checkTotal_);
  } else if (checkState_ == CheckRun::kFinished) {
    // What the rows show: a book whose check failed is counted, not hidden
    // behind "checked".
    const int failed = model_->FailedChecks();
    text = failed == 0
               ? QString::fromUtf8("共 %1 本书，新章节已检查").arg(books)
               : QString::fromUtf8("共 %1 本书，%2 本检查新章节失败").arg(books).arg(failed);
  } else {
    text = QString::fromUtf8("共 %1 本书").arg(books);
  }
  ui_->StateLabel->setText(text);
}

void ShelfWindow::ShowCheck(ShelfRow row) {
  // Every result counts towards the n/total on the label, even for a book removed since the run
  // began.
  ++checksDone_;
  // A removal since the run began may have left the title to this book alone.
  const int at = model_->RowOf(row.book.key);
  // The job read this row with the siteNamed flag captured when the run began. If the shown row's
  // flag differs now, the book is read again with the current flag, and that read later replaces
  // the row applied below.
  if (at >= 0 && model_->Row(at).siteNamed != row.siteNamed)
    ReadRowAgain(row.book.key, model_->Row(at).siteNamed);
  // UpdateRow does nothing for a book that is no longer shown.
  model_->UpdateRow(std::move(row));
  ShowState();
}

void ShelfWindow::CheckNow() {
  CheckBooks(/*force=*/true);
}

void ShelfWindow::CheckBooks(bool force) {
  // An empty shelf starts no run, so the label keeps saying the shelf is empty.
  if (model_->rowCount() == 0) return;
  // A newer run replaces one still going.
  checkJob_.RequestStop();
  // A new run restarts the count; late results from the run just stopped are kept out by the
  // generation check.
  checksDone_ = 0;
  checkTotal_ = model_->rowCount();
  checkState_ = CheckRun::kRunning;
  ShowState();
  std::vector<BookRecord> books;
  std::vector<bool> siteNamed;
  // Books and their siteNamed flags are copied on the window thread, since only that thread
  // touches the model.
  for (const ShelfRow& row : model_->Rows()) {
    books.push_back(row.book);
    siteNamed.push_back(row.siteNamed);
  }
  // Each run gets a new number. Its results and its end are applied only while checkGeneration_
  // still holds that number.
  const int generation = ++checkGeneration_;
  checkJob_ = StartJob([window = QPointer<ShelfWindow>(this), books = std::move(books),
                        siteNamed = std::move(siteNamed), force, generation] {
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    if (!library) return;
    ChapterCheckRunOptions options;
    options.force = force;
    // The callback matches each reported key back to its book, to know which siteNamed flag to
    // read the row with.
    const bool finished = CheckShelfBooks(
        *library, books, options, [&](const BookKey& key, const ChapterCheckOutcome&) {
          // The stored state: a skipped book shows its last check.
          for (std::size_t i = 0; i < books.size(); ++i) {
            if (books[i].key != key) continue;
            ShelfRow row = ShelfRowOf(*library, books[i], siteNamed[i]);
            // The row is read on the job thread; only showing it happens on the window thread.
            OnWindowThread(window, [&](ShelfWindow& w) {
              if (w.checkGeneration_ == generation) w.ShowCheck(std::move(row));
            });
            break;
          }
        });
    // A run that did not finish leaves checkState_ unchanged and does not sort again.
    if (!finished) return;
    OnWindowThread(window, [&](ShelfWindow& w) {
      if (w.checkGeneration_ != generation) return;
      w.checkState_ = CheckRun::kFinished;
      w.ShowState();
      // Only the new-chapters order depends on check results, so only that order is sorted again;
      // in the other orders rows stay where they are.
      if (w.proxy_->Order() == ShelfSort::kNewChapters) w.proxy_->Sort(ShelfSort::kNewChapters);
    });
  });
}

void ShelfWindow::OpenSelectedBook() {
  if (const ShelfRow* row = SelectedRow())
    emit bookChosen(ToQt(row->book.key.site), ToQt(row->book.key.bookId));
}

void ShelfWindow::RemoveSelectedBook() {
  const ShelfRow* row = SelectedRow();
  if (!row) return;
  // The book is copied because the row may be gone by the time the question is answered or the job
  // returns.
  const BookRecord book = row->book;
  const QString question =
      QString::fromUtf8("把《%1》移出书架吗？阅读进度会保留。").arg(ToQt(book.title));
  if (!AskYesNo(this, question)) return;
  StartJob([window = QPointer<ShelfWindow>(this), key = book.key, title = book.title] {
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    GbkText error;
    if (!library || !RemoveFromShelf(*library, key, &error)) {
      // The failure is reported as a desktop message from the job, and the table is left as it
      // was.
      Desktop().ShowMessage("移出书架失败："_gbk + error, {}, MessageIcon::kError);
      return;
    }
    OnWindowThread(window, [&](ShelfWindow& w) {
      // A book already gone from the model, e.g. after a reload in between, changes nothing.
      if (!w.model_->RemoveBook(key)) return;
      // A title no other book on the shelf has now stops naming its site.
      if (w.model_->TitleCount(title) == 1) {
        for (const ShelfRow& row : w.model_->Rows())
          if (row.book.title == title && row.siteNamed) w.ReadRowAgain(row.book.key, false);
      }
      w.ShowState();
    });
  });
}

const ShelfRow* ShelfWindow::SelectedRow() const {
  const QModelIndex current = ui_->ShelfTable->currentIndex();
  if (!current.isValid()) return nullptr;
  // Both indexes are checked because either can be invalid, e.g. with no current cell.
  const QModelIndex source = proxy_->mapToSource(current);
  if (!source.isValid()) return nullptr;
  // The pointer points into model_'s rows and is good only until those rows are next replaced or
  // removed.
  return &model_->Row(source.row());
}

const BookKey& ShelfWindow::RowKey(int row) const {
  // Maps a table row to a model row: table row 0 in title order may be model row 5.
  return model_->Row(proxy_->mapToSource(proxy_->index(row, 0)).row()).book.key;
}

void ShelfWindow::DownloadSelectedBook() {
  if (const ShelfRow* row = SelectedRow())
    StartBookDownload(row->book.key, ToQt(row->book.title), this);
}

void ShelfWindow::ExportSelectedBook(ExportFormat format) {
  if (const ShelfRow* row = SelectedRow())
    ExportBookFromLibrary(row->book.key, ToQt(row->book.title), format, this);
}

void ShelfWindow::ShowTableMenu(const QPoint& at) {
  QTableView* table = ui_->ShelfTable;
  const int row = table->rowAt(at.y());
  // No menu over empty space, nor while the library is missing, since the download button is then
  // disabled.
  if (row < 0 || !ui_->DownloadButton->isEnabled()) return;
  // The row under the click is selected first, so the menu's items and SelectedRow act on that
  // row.
  table->selectRow(row);
  // The menu lives only while it is open; its items are the buttons'.
  QMenu* menu = new QMenu(this);
  menu->setObjectName("ShelfTableMenu");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (QPushButton* button : {ui_->DownloadButton, ui_->ExportTxtButton, ui_->ExportEpubButton})
    menu->addAction(button->text(), button, &QPushButton::click);
  menu->addSeparator();
  QAction* follow = menu->addAction(QString::fromUtf8("新章节提醒"), this,
                                    &ShelfWindow::ToggleSelectedFollowed);
  follow->setObjectName("FollowAction");
  follow->setCheckable(true);
  // The check mark shows the selected row's current follow state.
  follow->setChecked(SelectedRow() && SelectedRow()->followed);
  menu->popup(table->viewport()->mapToGlobal(at));
}

void ShelfWindow::ToggleSelectedFollowed() {
  const ShelfRow* row = SelectedRow();
  if (!row) return;
  // The new value is the opposite of the row's flag now. The row itself changes only when its
  // reread comes back.
  StartJob([window = QPointer<ShelfWindow>(this), key = row->book.key,
            followed = !row->followed] {
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    // The error starts as the library-unavailable text so the message has a reason when there is
    // no library.
    GbkText error = "书库不可用"_gbk;
    if (!library || !SetBookFollowed(*library, key, followed, &error)) {
      Desktop().ShowMessage("设置新章节提醒失败："_gbk + error, {}, MessageIcon::kError);
      return;
    }
    // Reading the row again picks up the stored follow flag.
    OnWindowThread(window, [&](ShelfWindow& w) { w.RecountOffline(key); });
  });
}

void ShelfWindow::OpenNewsSettings() {
  StartJob([window = QPointer<ShelfWindow>(this)] {
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    if (!library) return;
    // Settings are loaded on the job; the dialog is built on the window thread.
    const NewsSettings settings = LoadNewsSettings(*library);
    OnWindowThread(window, [&](ShelfWindow& w) {
      auto* dialog = new NewsSettingsDialog(settings, &w);
      // The dialog's parent is the window. On OK, a copy of its settings is saved on a job, and a
      // failure shows as a desktop message.
      QObject::connect(dialog, &QDialog::accepted, &w, [dialog] {
        StartJob([settings = dialog->Settings()] {
          const std::shared_ptr<LibraryStore> library = ProgramLibrary();
          GbkText error = "书库不可用"_gbk;
          if (!library || !SaveNewsSettings(*library, settings, &error))
            Desktop().ShowMessage("保存新章节提醒失败："_gbk + error, {}, MessageIcon::kError);
        });
      });
      dialog->open();
    });
  });
}

void ShelfWindow::RecountOffline(const BookKey& key) {
  // The row's current siteNamed choice is kept; a book not shown is ignored.
  const int at = model_->RowOf(key);
  // The download may have brought a newer chapter list too.
  if (at >= 0) ReadRowAgain(key, model_->Row(at).siteNamed);
}

void ShelfWindow::ReadRowAgain(const BookKey& key, bool nameSite) {
  const int at = model_->RowOf(key);
  if (at < 0) return;
  // The book record is copied from the row now; the job reads the row from the library again with
  // the given site naming.
  StartJob([window = QPointer<ShelfWindow>(this), book = model_->Row(at).book, nameSite] {
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    if (!library) return;
    ShelfRow row = ShelfRowOf(*library, book, nameSite);
    OnWindowThread(window, [&](ShelfWindow& w) {
      // UpdateRow does nothing if the book left the shelf in the meantime.
      w.model_->UpdateRow(std::move(row));
      w.ShowState();
    });
  });
}

void ShelfWindow::ExportShelf() {
  const QString path = AskSaveFileName(this, QString::fromUtf8("导出书架"),
                                       ShelfFileFolder() + "/tavelin-shelf.json",
                                       QString::fromUtf8("书架文件 (*.json)"));
  // An empty path ends here without starting a job.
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
    // The shelf is read again so the imported books appear; that read also starts a check.
    OnWindowThread(window, [](ShelfWindow& w) { w.Reload(); });
    Desktop().ShowMessage("已导入 "_gbk + NumberToText(imported) + " 本书"_gbk, {},
                          MessageIcon::kInformation);
  });
}

void ShelfWindow::SortBy(ShelfSort sort) {
  // The combo is set first so it agrees with a sort chosen by a header click.
  ui_->SortCombo->setCurrentIndex(static_cast<int>(sort));
  proxy_->Sort(sort);
}

void ShelfWindow::closeEvent(QCloseEvent* event) {
  // The checks of a closed shelf end: their transfers are stopped.
  readJob_.RequestStop();
  // The jobs are asked to stop as soon as the window closes, not only when it is destroyed.
  checkJob_.RequestStop();
  event->accept();
}

bool ShelfWindow::eventFilter(QObject* watched, QEvent* event) {
  // Enter (or the keypad's) opens the selected book, as a double click does.
  if (watched == ui_->ShelfTable && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OpenSelectedBook();
      // Returning true keeps the table from handling the key as well; every other key passes on.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
