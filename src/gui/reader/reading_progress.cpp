#include "gui/reader/reading_progress.h"

#include <QEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <mutex>
#include <set>

#include "base/gbk_literal.h"
#include "base/job.h"
#include "base/shared_state.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/reader/offline_chapters.h"
#include "gui/reader/reader_window.h"
#include "library/chapter_lists.h"
#include "scrape/chapter_list_page.h"
#include "shelf/shelf_checks.h"
#include "ui_ReaderWindow.h"

// The place waiting to be written. Jobs write it under the lock, so that of
// two writes started one after the other, the one that runs last writes the
// newest place.
struct ReadingProgressRecorder::Pending {
  std::mutex mutex;
  std::optional<BookRecord> book;
  std::optional<ReadingProgress> progress;

  void Write() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!book || !progress) return;
    if (const std::shared_ptr<LibraryStore> library = ProgramLibrary()) {
      NoteBookRead(*library, *book);
      SaveProgress(*library, book->key, *progress);
    }
    book.reset();
    progress.reset();
  }
};

namespace {

// The open readers' recorders (window thread only).
std::set<ReadingProgressRecorder*>& Recorders() {
  static std::set<ReadingProgressRecorder*> recorders;
  return recorders;
}

// How far down the page the reader has scrolled, as the page's own status
// line counts it.
const char kFractionScript[] =
    "(function(){var r=document.documentElement;var range=r.scrollHeight-r.clientHeight;"
    "return range>0?r.scrollTop/range:0;})()";

QString ScrollToScript(double fraction) {
  return QStringLiteral(
             "(function(){var r=document.documentElement;"
             "window.scrollTo(0,Math.round(%1*Math.max(0,r.scrollHeight-r.clientHeight)));})()")
      .arg(fraction, 0, 'f', 6);
}

// The row of the chapter numbered `chapterId` in the list, looking at
// `hint` first; -1 when the list does not hold it.
int RowOfChapter(const QListWidget& list, const GbkText& chapterId, int hint) {
  const long long number = TextToInteger(chapterId);
  auto holds = [&](int row) { return list.item(row)->data(Qt::UserRole).toLongLong() == number; };
  if (hint >= 0 && hint < list.count() && holds(hint)) return hint;
  for (int row = 0; row < list.count(); ++row) {
    if (holds(row)) return row;
  }
  return -1;
}

class QuitWatcher final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Before the window's own close handler, which ends the program.
    if (event->type() == QEvent::Close) ReadingProgressRecorder::SaveAllNow();
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

ReadingProgressRecorder::ReadingProgressRecorder(ReaderWindow* reader)
    : QObject(reader),
      reader_(reader),
      view_(reader->chapterView_),
      key_{LibraryKeyOf(reader->Book())},
      pending_(std::make_shared<Pending>()) {
  Recorders().insert(this);

  // Between the ticker and the introduction, where the eye falls after the
  // title: the first thing to press when coming back to a book. It scrolls
  // with the information view's other controls.
  resumeButton_ = new QPushButton(reader->infoScroll_->widget());
  resumeButton_->setObjectName("ResumeButton");
  resumeButton_->setGeometry(90, 180, 414, 20);
  resumeButton_->setStyleSheet("QPushButton { text-align: left; padding-left: 4px; }");
  resumeButton_->setToolTip(QString::fromUtf8("回到上次读到的章节和位置 (Ctrl+R)"));
  resumeButton_->hide();
  connect(resumeButton_, &QPushButton::clicked, this, &ReadingProgressRecorder::ResumeReading);
  auto* resumeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), reader);
  resumeKey->setObjectName("ResumeShortcut");
  connect(resumeKey, &QShortcut::activated, this, [this] {
    if (stored_) ResumeReading();
  });

  // Beside the boss key's item, after the menu's own items.
  QAction* addToShelf = reader->ReaderMenu().addAction(ToQt("加入书架"_gbk));
  addToShelf->setObjectName("AddToShelfAction");
  connect(addToShelf, &QAction::triggered, this, &ReadingProgressRecorder::AddBookToShelf);

  saveTimer_.setSingleShot(true);
  connect(&saveTimer_, &QTimer::timeout, this, &ReadingProgressRecorder::SaveSoon);
  // An answer about the page being replaced is not taken for the new one.
  connect(view_, &QWebEngineView::loadStarted, this, [this] { ++pageGeneration_; });
  connect(view_, &QWebEngineView::loadFinished, this, &ReadingProgressRecorder::ChapterPageLoaded);
  connect(view_->page(), &QWebEnginePage::scrollPositionChanged, this,
          &ReadingProgressRecorder::ScrollChanged);

  StartJob([recorder = QPointer<ReadingProgressRecorder>(this), key = key_] {
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    if (!library) return;
    const std::optional<ReadingProgress> progress = LoadProgress(*library, key);
    OnWindowThread(recorder, [&](ReadingProgressRecorder& r) { r.ShowProgress(progress); });
  });
}

ReadingProgressRecorder::~ReadingProgressRecorder() {
  Recorders().erase(this);
}

void ReadingProgressRecorder::ShowProgress(const std::optional<ReadingProgress>& progress) {
  stored_ = progress;
  if (!stored_) {
    resumeWanted_ = false;
    return;
  }
  resumeButton_->setText(ToQt("继续阅读："_gbk) + SiteTextToQt(stored_->chapterTitle));
  resumeButton_->show();
  if (reader_->ui_->ReadingView->isHidden()) resumeButton_->setFocus();
  if (resumeWanted_) ResumeReading();
}

void ReadingProgressRecorder::ResumeReading() {
  resumeWanted_ = true;
  if (!stored_) return;
  QListWidget& list = *reader_->ui_->ChapterListBox;
  int row = RowOfChapter(list, stored_->chapterId, stored_->chapterIndex);
  if (row < 0) {
    // The list is still coming: the chapter may be further down.
    if (!listComplete_) return;
    // Gone from the list: the same place in it, if the list is that long.
    if (stored_->chapterIndex >= list.count()) return;
    row = stored_->chapterIndex;
  }
  resumeWanted_ = false;
  restoreChapterId_ = NumberToText(list.item(row)->data(Qt::UserRole).toLongLong());
  restoreFraction_ = restoreChapterId_ == stored_->chapterId ? stored_->fraction : 0;
  list.setCurrentRow(row);
  list.scrollToItem(list.item(row));
  reader_->OpenSelectedChapter();
}

void ReadingProgressRecorder::ChapterListStored() {
  listComplete_ = true;
  if (resumeWanted_) ResumeReading();
}

void ReadingProgressRecorder::ChapterPageLoaded(bool ok) {
  const QUrl url = view_->url();
  if (!ok || !url.isLocalFile()) return;
  // The reading page's name is the chapter's number.
  const GbkText chapterId = FromQt(QFileInfo(url.toLocalFile()).completeBaseName());
  if (chapterId.empty()) return;
  const QListWidget& list = *reader_->ui_->ChapterListBox;
  const int row = RowOfChapter(list, chapterId, list.currentRow());
  ++pageGeneration_;
  haveChapter_ = true;
  place_.chapterId = chapterId;
  place_.chapterIndex = row < 0 ? 0 : row;
  place_.chapterTitle = row < 0 ? GbkText() : FromQt(list.item(row)->text());
  place_.fraction = 0;
  if (!restoreChapterId_.empty() && restoreChapterId_ == chapterId) {
    place_.fraction = restoreFraction_;
    view_->page()->runJavaScript(ScrollToScript(restoreFraction_));
  }
  restoreChapterId_.clear();
  SaveSoon();
}

void ReadingProgressRecorder::ScrollChanged() {
  if (!haveChapter_) return;
  // One question to the page at a time; a scroll meanwhile asks again.
  if (queryRunning_) {
    queryAgain_ = true;
    return;
  }
  queryRunning_ = true;
  const int generation = pageGeneration_;
  view_->page()->runJavaScript(
      QString::fromLatin1(kFractionScript),
      [recorder = QPointer<ReadingProgressRecorder>(this), generation](const QVariant& answer) {
        if (!recorder) return;
        ReadingProgressRecorder& r = *recorder;
        r.queryRunning_ = false;
        if (generation == r.pageGeneration_ && answer.canConvert<double>()) {
          r.place_.fraction = answer.toDouble();
          if (!r.saveTimer_.isActive()) r.saveTimer_.start(kSaveDelayMs);
        }
        if (r.queryAgain_) {
          r.queryAgain_ = false;
          r.ScrollChanged();
        }
      });
}

BookRecord ReadingProgressRecorder::CurrentBook() const {
  const Ui::ReaderWindow& ui = *reader_->ui_;
  BookRecord book;
  book.key = key_;
  book.title = FromQt(ui.TitleValueLabel->text());
  book.author = FromQt(ui.AuthorValueLabel->text());
  book.coverUrl = reader_->Book().coverUrl;
  return book;
}

bool ReadingProgressRecorder::StagePlace() {
  if (!haveChapter_ || key_.bookId.empty()) return false;
  std::lock_guard<std::mutex> lock(pending_->mutex);
  pending_->book = CurrentBook();
  pending_->progress = place_;
  return true;
}

void ReadingProgressRecorder::SaveSoon() {
  saveTimer_.stop();
  if (StagePlace()) StartJob([pending = pending_] { pending->Write(); });
}

void ReadingProgressRecorder::AddBookToShelf() {
  if (key_.bookId.empty()) return;
  StartJob([book = CurrentBook(), listUrl = reader_->Book().chapterListUrl] {
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    if (!library) return;
    AddToShelf(*library, book);
    SaveChapterListAddress(*library, book.key, listUrl);
  });
}

void ReadingProgressRecorder::SaveAllNow() {
  for (ReadingProgressRecorder* recorder : Recorders()) {
    recorder->saveTimer_.stop();
    if (recorder->StagePlace()) recorder->pending_->Write();
  }
}

void TellChapterListKept(const QPointer<ReaderWindow>& window) {
  OnWindowThread(window, [](ReaderWindow& w) { w.Progress().ChapterListStored(); });
}

void SaveReadingProgressAtQuit(QWidget* mainWindow) {
  mainWindow->installEventFilter(new QuitWatcher(mainWindow));
}
