#include "gui/downloads/book_download_window.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "base/gbk_literal.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "library/chapter_lists.h"
#include "ui_BookDownloadWindow.h"

namespace {

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

}  // namespace

BookDownloadEvents& BookDownloadEvents::Instance() {
  static BookDownloadEvents events;
  return events;
}

BookDownloadWindow::BookDownloadWindow(const BookKey& key, const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window),
      ui_(new Ui::BookDownloadWindow),
      key_(key),
      stopAs_(std::make_shared<std::atomic<DownloadState>>(DownloadState::kRunning)) {
  setAttribute(Qt::WA_DeleteOnClose);
  ui_->setupUi(this);
  ui_->BookLabel->setText(title);
  ui_->FailedCaption->hide();
  ui_->FailedList->hide();
  connect(ui_->PauseButton, &QPushButton::clicked, this, &BookDownloadWindow::PauseOrResume);
  connect(ui_->CancelButton, &QPushButton::clicked, this, &BookDownloadWindow::Cancel);
  StartDownload();
  show();
}

BookDownloadWindow::~BookDownloadWindow() = default;

BookDownloadOptions& BookDownloadWindow::Options() {
  static BookDownloadOptions options;  // window thread only
  return options;
}

void BookDownloadWindow::StartDownload() {
  const std::shared_ptr<LibraryStore> store = ProgramLibrary();
  if (!store) {
    ui_->StateLabel->setText(U("书库没有打开，无法下载"));
    ui_->PauseButton->setEnabled(false);
    return;
  }
  stopAs_->store(DownloadState::kRunning);
  ui_->FailedCaption->hide();
  ui_->FailedList->hide();
  ui_->FailedList->clear();
  ui_->PauseButton->setText(U("暂停"));
  ui_->PauseButton->setEnabled(true);
  ui_->CancelButton->setEnabled(true);
  ui_->StateLabel->setText(U("正在下载…"));
  // Busy, with no count, until the download says how many chapters it has.
  ui_->DownloadProgressBar->setRange(0, 0);
  ui_->DownloadProgressBar->show();
  job_ = StartJob([w = QPointer<BookDownloadWindow>(this), store = store, key = key_,
                   stopAs = stopAs_, options = Options()]() mutable {
    options.stopAs = stopAs.get();
    BookDownloadResult result =
        DownloadBook(*store, key, options, [&](const BookDownloadProgress& progress) {
          OnWindowThread(w, [&](BookDownloadWindow& window) { window.ShowProgress(progress); });
        });
    // A damaged page met on the way is handled as at start: the file is
    // moved aside and what can still be read comes back into a new one. This
    // job lets go of the store first, so that the file can be moved.
    const bool damaged = store->DamageSeen();
    store.reset();
    if (damaged) {
      const LibraryStore::OpenResult recovered = RecoverProgramLibraryIfDamaged(false);
      if (!recovered.warning.empty()) result.error += "\n"_gbk + recovered.warning;
    }
    OnWindowThread(w, [&](BookDownloadWindow& window) { window.ShowResult(result); });
  });
}

void BookDownloadWindow::ShowProgress(const BookDownloadProgress& progress) {
  ui_->DownloadProgressBar->setRange(0, progress.total);
  ui_->DownloadProgressBar->setValue(progress.done);
  ui_->StateLabel->setText(U("正在下载：%1 / %2 章，每秒 %3 章")
                               .arg(progress.done)
                               .arg(progress.total)
                               .arg(progress.chaptersPerSecond, 0, 'f', 1));
}

void BookDownloadWindow::ShowResult(const BookDownloadResult& result) {
  if (!result.alreadyRunning)
    emit BookDownloadEvents::Instance().downloadEnded(ToQt(key_.site), ToQt(key_.bookId));
  if (result.total > 0) {
    ui_->DownloadProgressBar->setRange(0, result.total);
    ui_->DownloadProgressBar->setValue(result.done);
  } else {
    // Refused or failed before the chapter list was read: there is nothing
    // to count, so no bar (it would read "0 / 100").
    ui_->DownloadProgressBar->hide();
  }
  ui_->PauseButton->setText(U("继续"));
  ui_->PauseButton->setEnabled(true);
  ui_->CancelButton->setEnabled(result.state != DownloadState::kDone &&
                                result.state != DownloadState::kCancelled);
  if (!result.error.empty()) {
    ui_->StateLabel->setText(ToQt(result.error));
    ui_->PauseButton->setText(U("重试"));
    return;
  }
  switch (result.state) {
    case DownloadState::kDone:
      ui_->StateLabel->setText(U("全书下载完成：%1 章").arg(result.total));
      ui_->PauseButton->setEnabled(false);
      break;
    case DownloadState::kCancelled:
      ui_->StateLabel->setText(U("已取消（已下载的章节留在书库中）"));
      ui_->PauseButton->setText(U("重新下载"));
      break;
    default:
      ui_->StateLabel->setText(
          result.failed.empty()
              ? U("已暂停：%1 / %2 章").arg(result.done).arg(result.total)
              : U("下载结束，%1 章下载失败（“继续”再试）").arg(result.failed.size()));
      break;
  }
  if (!result.failed.empty()) {
    // The failed chapters by title, from the stored list.
    std::vector<ChapterRow> rows;
    if (const std::shared_ptr<LibraryStore> store = ProgramLibrary())
      rows = StoredChapterList(*store, key_);
    for (const ChapterFailure& failure : result.failed) {
      GbkText title = failure.chapterId;
      for (const ChapterRow& row : rows)
        if (row.chapterId == failure.chapterId) title = row.title;
      ui_->FailedList->addItem(ToQt(title + "："_gbk + failure.lastError));
    }
    ui_->FailedCaption->show();
    ui_->FailedList->show();
  }
}

void BookDownloadWindow::PauseOrResume() {
  if (Running()) {
    stopAs_->store(DownloadState::kPaused);
    ui_->PauseButton->setEnabled(false);
    ui_->StateLabel->setText(U("正在暂停…"));
    job_.RequestStop();
  } else {
    StartDownload();
  }
}

void BookDownloadWindow::Cancel() {
  if (Running()) {
    stopAs_->store(DownloadState::kCancelled);
    ui_->CancelButton->setEnabled(false);
    job_.RequestStop();
    return;
  }
  // A paused download: its record says cancelled, so it is not offered again.
  ui_->CancelButton->setEnabled(false);
  ui_->StateLabel->setText(U("已取消（已下载的章节留在书库中）"));
  ui_->PauseButton->setText(U("重新下载"));
  if (const std::shared_ptr<LibraryStore> store = ProgramLibrary()) {
    StartJob([store, key = key_] {
      std::optional<DownloadRecord> record = FindDownload(*store, key);
      if (!record) return;
      record->state = DownloadState::kCancelled;
      SaveDownload(*store, *record);
    });
  }
}

void BookDownloadWindow::closeEvent(QCloseEvent* event) {
  // Stopped without a reason: the record stays "running" and the download
  // goes on at the next start.
  if (Running()) job_.RequestStop();
  QWidget::closeEvent(event);
}
