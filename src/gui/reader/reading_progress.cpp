/*
 * Tracks one reader window's place in its book and takes the reader back there. The constructor
 * starts a job that loads the stored progress and any offer from another computer, then hands both
 * back to the window thread through ShowProgress and OfferOtherPlace. ResumeReading waits until
 * DecideResume can choose a chapter, then asks for it, and PageLoaded scrolls the loaded page to
 * the saved fraction. Scrolling and listening feed ProgressRecording, whose actions choose between
 * writing now and writing after the timer; writes go through the shared Pending slot on jobs. A
 * static set of live recorders lets SaveAllNow, run from the main window's Close event, write
 * every place on the calling thread.
 */
#include "gui/reader/reading_progress.h"

#include <QEvent>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <mutex>
#include <set>

#include "base/gbk_literal.h"
#include "base/job.h"
#include "gui/kit/dialog_seam.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/reader/reader_controller.h"
#include "gui/reader/reading_time.h"
#include "gui/sync/sync_service.h"
#include "library/chapter_lists.h"
#include "reader/text_position.h"
#include "scrape/character_references.h"
#include "sync/sync_library.h"

// The place waiting to be written. Jobs write it under the lock, so that of
// two writes started one after the other, the one that runs last writes the
// newest place.
struct ReadingProgressRecorder::Pending {
  // Guards both optionals: StagePlace fills them on the window thread and Write empties them on
  // job threads.
  std::mutex mutex;
  std::optional<BookRecord> book;
  std::optional<ReadingProgress> progress;

  // Holds the lock across the library calls, so staging a newer place from the window thread waits
  // until this write has finished.
  void Write() {
    std::lock_guard<std::mutex> lock(mutex);
    // Empty when an earlier job has already written the staged place; this job then has nothing to
    // do.
    if (!book || !progress) return;
    if (const std::shared_ptr<LibraryStore> library = ProgramLibrary()) {
      NoteBookRead(*library, *book);
      SaveProgress(*library, book->key, *progress);
    }
    // Cleared even when no library was available, so that place is dropped and not tried again.
    book.reset();
    progress.reset();
  }
};

namespace {

// The open readers' recorders (window thread only).
std::set<ReadingProgressRecorder*>& Recorders() {
  // The constructor adds each recorder and the destructor removes it, so SaveAllNow only reaches
  // live readers.
  static std::set<ReadingProgressRecorder*> recorders;
  return recorders;
}

// How far down the page the reader has scrolled, as the page's own status
// line counts it.
const char kFractionScript[] =
    "(function(){var r=document.documentElement;var range=r.scrollHeight-r.clientHeight;"
    "return range>0?r.scrollTop/range:0;})()";

// Six fixed decimals keep the argument a plain JavaScript number; for example 0.5 with
// scrollHeight 3000 and clientHeight 1000 scrolls to 1000, and a page no taller than the window
// scrolls to 0.
QString ScrollToScript(double fraction) {
  return QStringLiteral(
             "(function(){var r=document.documentElement;"
             "window.scrollTo(0,Math.round(%1*Math.max(0,r.scrollHeight-r.clientHeight)));})()")
      .arg(fraction, 0, 'f', 6);
}

class QuitWatcher final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Before the window's own close handler, which ends the program.
    if (event->type() == QEvent::Close) ReadingProgressRecorder::SaveAllNow();
    // Never consumes the event: once the places are saved, the close goes on to the window.
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

ReadingProgressRecorder::ReadingProgressRecorder(ReaderController& controller,
                                                 QWebEngineView& view, QObject* parent)
    : QObject(parent),
      controller_(controller),
      view_(view),
      pending_(std::make_shared<Pending>()),
      time_(new ReadingTimeRecorder(*view.window(), this)) {
  Recorders().insert(this);
  // Single-shot, and Follow starts it only when idle, so a steady scroll writes at most once every
  // kSaveDelayMs instead of pushing the write back.
  saveTimer_.setSingleShot(true);
  connect(&saveTimer_, &QTimer::timeout, this, &ReadingProgressRecorder::SaveSoon);
  // A resume that DecideResume answered with kWait is tried again here, once the whole chapter
  // list is known.
  connect(&controller_, &ReaderController::listKept, this, [this] {
    listComplete_ = true;
    if (resumeWanted_) ResumeReading();
  });
  connect(&controller_, &ReaderController::chapterReady, this,
          &ReadingProgressRecorder::ChapterReady);
  // An answer about the page being replaced is not taken for the new one.
  connect(&view_, &QWebEngineView::loadStarted, this, [this] { ++pageGeneration_; });
  connect(&view_, &QWebEngineView::loadFinished, this, &ReadingProgressRecorder::PageLoaded);
  connect(view_.page(), &QWebEnginePage::scrollPositionChanged, this,
          &ReadingProgressRecorder::ScrollChanged);

  // The QPointer becomes null if the reader is destroyed before the job ends. The key is copied,
  // so the job never touches the controller.
  StartJob([recorder = QPointer<ReadingProgressRecorder>(this), key = controller_.Book().Key()] {
    const std::shared_ptr<LibraryStore> library = ProgramLibraryOnceOpen();
    if (!library) return;
    const std::optional<ReadingProgress> progress = LoadProgress(*library, key);
    const std::optional<SyncProgressEntry> offer = FindSyncOffer(*library, key);
    // The lambda refers to the job's locals, so the offer's title is copied into the timer lambda,
    // which runs after this frame is gone.
    OnWindowThread(recorder, [&](ReadingProgressRecorder& r) {
      r.ShowProgress(progress);
      // Asked once this call has returned: the job does not wait for the answer.
      if (offer)
        QTimer::singleShot(0, &r, [&r, title = offer->place.chapterTitle] {
          r.OfferOtherPlace(title);
        });
    });
  });
}

// Asks with a blocking yes/no dialog on the window thread and leaves only the answer to the job. A
// failed AcceptSyncOffer changes nothing here.
void ReadingProgressRecorder::OfferOtherPlace(const GbkText& chapterTitle) {
  const bool take = AskYesNo(view_.window(), ToQt("另一台电脑读到："_gbk) +
                                                 SiteTextToQt(chapterTitle) +
                                                 ToQt("，跳过去？"_gbk));
  StartJob([recorder = QPointer<ReadingProgressRecorder>(this), key = controller_.Book().Key(),
            take] {
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    if (!library) return;
    if (!take) {
      DeclineSyncOffer(*library, key);
      return;
    }
    if (!AcceptSyncOffer(*library, key)) return;
    const std::optional<ReadingProgress> progress = LoadProgress(*library, key);
    OnWindowThread(recorder, [&](ReadingProgressRecorder& r) {
      r.ShowProgress(progress);
      // Called after ShowProgress has replaced stored_ with the accepted place, so the resume goes
      // to that place.
      r.ResumeReading();
    });
  });
}

ReadingProgressRecorder::~ReadingProgressRecorder() {
  Recorders().erase(this);
}

double ReadingProgressRecorder::Fraction() const {
  return recording_.Fraction();
}

// No progress also cancels a waiting resume, so a later listKept does not act on it.
void ReadingProgressRecorder::ShowProgress(const std::optional<ReadingProgress>& progress) {
  stored_ = progress;
  if (!stored_) {
    resumeWanted_ = false;
    return;
  }
  emit progressFound(SiteTextToQt(stored_->chapterTitle));
  if (resumeWanted_) ResumeReading();
}

// resumeWanted_ is set first so that ShowProgress or listKept can retry when stored_ or the list
// arrives later. kWait keeps it set; kNothing and kOpen clear it.
void ReadingProgressRecorder::ResumeReading() {
  resumeWanted_ = true;
  if (!stored_) return;
  const ResumeDecision decision = DecideResume(*stored_, controller_.Book(), listComplete_);
  switch (decision.kind) {
    case ResumeDecision::Kind::kWait:
      return;  // the list is still coming: the chapter may be further down
    case ResumeDecision::Kind::kNothing:
      resumeWanted_ = false;
      return;
    case ResumeDecision::Kind::kOpen:
      break;
  }
  resumeWanted_ = false;
  // Kept for PageLoaded, which scrolls only when the page for decision.index has loaded.
  restore_ = decision;
  emit openChapter(decision.index);
}

// Only records the page. PageLoaded acts when the view's local file equals readyPage_, so other
// loads are ignored.
void ReadingProgressRecorder::ChapterReady(int index, const QString& pagePath, qint64 textLength) {
  readyPage_ = pagePath;
  readyIndex_ = index;
  readyLength_ = textLength;
}

void ReadingProgressRecorder::PageLoaded(bool ok) {
  const QUrl url = view_.url();
  if (!ok || !url.isLocalFile() || readyIndex_ < 0 || url.toLocalFile() != readyPage_) return;
  // Bumped again after loadStarted, so a fraction query sent while the page was loading is also
  // dropped.
  ++pageGeneration_;
  // A resume lands where the reader left: by the place in the text when the
  // library knows it, else by the fraction of the page.
  std::optional<double> restore;
  // Used only when the resumed chapter is the one that loaded. It is reset either way, so a later
  // chapter is not scrolled by an old resume.
  if (restore_ && restore_->index == readyIndex_) restore = restore_->FractionFor(readyLength_);
  restore_.reset();
  if (restore) view_.page()->runJavaScript(ScrollToScript(*restore));
  // The restore fraction is passed on so the recording starts at the resumed place and not at the
  // page top.
  Follow(recording_.ChapterShown(controller_.Book(), readyIndex_, readyLength_, restore));
  if (const std::optional<ReadingProgress> place = recording_.Place())
    time_->ChapterShown(controller_.Book().Key(), *place);
  emit chapterPageShown();
}

void ReadingProgressRecorder::SetListening(bool on) {
  if (on == listening_) return;
  listening_ = on;
  // Where the voice stopped is kept at once.
  if (!on && recording_.Place()) SaveSoon();
}

void ReadingProgressRecorder::ListenedAt(qint64 offset) {
  // Ignored before any chapter is shown, and when the length is zero, since the offset is turned
  // into a fraction of readyLength_.
  if (!recording_.Place() || readyLength_ <= 0) return;
  Follow(recording_.Scrolled(FractionAtOffset(readyLength_, offset)));
}

void ReadingProgressRecorder::ScrollChanged() {
  // While listening, the page follows the voice, so its scrolling is not recorded; ListenedAt
  // supplies the place.
  if (!recording_.Place() || listening_) return;
  // One question to the page at a time; a scroll meanwhile asks again.
  if (queryRunning_) {
    queryAgain_ = true;
    return;
  }
  queryRunning_ = true;
  // Captured so the answer can be compared with pageGeneration_ when it arrives and dropped if
  // another page has started since.
  const int generation = pageGeneration_;
  view_.page()->runJavaScript(
      QString::fromLatin1(kFractionScript),
      [recorder = QPointer<ReadingProgressRecorder>(this), generation](const QVariant& answer) {
        if (!recorder) return;
        ReadingProgressRecorder& r = *recorder;
        // Cleared even for a dropped answer, so the next scroll can ask again.
        r.queryRunning_ = false;
        if (generation == r.pageGeneration_ && answer.canConvert<double>()) {
          r.Follow(r.recording_.Scrolled(answer.toDouble()));
          if (const std::optional<ReadingProgress> place = r.recording_.Place())
            r.time_->Scrolled(place->textOffset);
        }
        // A single rerun covers any number of scrolls that came during the query, and it reads the
        // latest position.
        if (r.queryAgain_) {
          r.queryAgain_ = false;
          r.ScrollChanged();
        }
      });
}

void ReadingProgressRecorder::Follow(ProgressRecording::Action action) {
  switch (action) {
    case ProgressRecording::Action::kRecordNow:
      SaveSoon();
      break;
    case ProgressRecording::Action::kRecordLater:
      // kRecordLater never restarts a running timer, so the write comes at most kSaveDelayMs after
      // the first unrecorded scroll.
      if (!saveTimer_.isActive()) saveTimer_.start(kSaveDelayMs);
      break;
    case ProgressRecording::Action::kNone:
      break;
  }
}

BookRecord ReadingProgressRecorder::CurrentBook() const {
  const ReaderBook& book = controller_.Book();
  BookRecord record;
  record.key = book.Key();
  // As the window shows them: references decoded.
  record.title = DecodeCharacterReferences(book.title);
  record.author = DecodeCharacterReferences(book.author);
  record.coverUrl = book.coverUrl;
  return record;
}

// Overwrites a staged place that no job has written yet, so a job that runs later writes this
// newer place. Returns false for a book with an empty id.
bool ReadingProgressRecorder::StagePlace() {
  const std::optional<ReadingProgress> place = recording_.Place();
  if (!place || controller_.Book().id.empty()) return false;
  std::lock_guard<std::mutex> lock(pending_->mutex);
  pending_->book = CurrentBook();
  pending_->progress = place;
  return true;
}

void ReadingProgressRecorder::SaveSoon() {
  // Stopped first, so a delayed write does not repeat this one.
  saveTimer_.stop();
  if (!StagePlace()) return;
  recording_.Recorded();
  // The job holds its own copy of the shared_ptr, so Pending outlives a recorder destroyed before
  // the job runs.
  StartJob([pending = pending_] { pending->Write(); });
  SyncService::NoteReading();
}

void ReadingProgressRecorder::AddBookToShelf() {
  if (controller_.Book().id.empty()) return;
  StartJob([book = CurrentBook(), listUrl = controller_.Book().chapterListUrl] {
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    if (!library) return;
    AddToShelf(*library, book);
    SaveChapterListAddress(*library, book.key, listUrl);
  });
}

// Reading times are finished first. Write runs on this thread and takes the lock, so it waits for
// any job that is writing at that moment.
void ReadingProgressRecorder::SaveAllNow() {
  ReadingTimeRecorder::FinishAllNow();
  for (ReadingProgressRecorder* recorder : Recorders()) {
    recorder->saveTimer_.stop();
    if (!recorder->StagePlace()) continue;
    recorder->recording_.Recorded();
    recorder->pending_->Write();
  }
}

void SaveReadingProgressAtQuit(QWidget* mainWindow) {
  mainWindow->installEventFilter(new QuitWatcher(mainWindow));
}
