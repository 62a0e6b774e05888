/*
 * Runs the program's syncs through one service that lives under the main window. Start creates it
 * once and hooks the window's library opening and close; Instance gives access to it elsewhere.
 * Syncs start from the form, from a library opening, and from a single-shot timer armed by
 * NoteReading; a sync asked for while one runs is remembered and started once the first ends. Each
 * sync runs in a job on a copy of the account, and the result comes back as a state text sent
 * through stateChanged. On close, reading places are saved and one last sync is waited for, up to
 * a time limit.
 */
#include "gui/sync/sync_service.h"

#include <QCloseEvent>
#include <QDateTime>

#include "base/gbk_literal.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/main/main_window.h"
#include "gui/reader/reading_progress.h"
#include "gui/sync/sync_password.h"
#include "library/library_store.h"
#include "sync/sync_account.h"
#include "sync/sync_run.h"
#include "sync/sync_schedule.h"

namespace {

int& QuitWaitMs() {
  static int ms = SyncService::kQuitWaitMs;
  return ms;
}

// Set by the constructor and cleared by the destructor, so Instance is null when no service
// exists.
SyncService*& Running() {
  static SyncService* service = nullptr;
  return service;
}

// Ends with the main window's close, before its own handler ends the
// program: every reader's place is written first, then the last sync runs.
class CloseWatcher final : public QObject {
 public:
  CloseWatcher(SyncService* service, QObject* parent) : QObject(parent), service_(service) {}

 protected:
  // Returning the base filter's result lets the close still reach the window after the places are
  // saved and the last sync has run.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && service_) {
      ReadingProgressRecorder::SaveAllNow();
      service_->SyncAtQuit();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // A QPointer, so a service that is already deleted is not called.
  QPointer<SyncService> service_;
};

QString StateText(const SyncOutcome& outcome) {
  const QString time = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm"));
  if (!outcome.ok)
    return ToQt("同步失败："_gbk) + ToQt(outcome.error) + QStringLiteral(" (") + time + ")";
  QString text = ToQt("已同步"_gbk) + QStringLiteral(" (") + time + ")";
  // Files from other computers that were refused only add a count to a successful sync's text.
  if (!outcome.refused.empty())
    text += ToQt("，有 "_gbk) + QString::number(outcome.refused.size()) +
            ToQt(" 个其他电脑的文件无效，未读取"_gbk);
  return text;
}

}  // namespace

SyncService* SyncService::Start(MainWindow* window, const WebDavAccount& account) {
  if (Running() != nullptr) return Running();
  // The service is a child of the window, and the watcher a child of the service, so both end with
  // the window.
  auto* service = new SyncService(window, account);
  QObject::connect(window, &MainWindow::libraryOpened, service, &SyncService::LibraryOpened);
  window->installEventFilter(new CloseWatcher(service, service));
  return service;
}

SyncService* SyncService::Instance() {
  return Running();
}

void SyncService::SetQuitWaitForTesting(int ms) {
  // Zero or a negative value restores the default wait.
  QuitWaitMs() = ms > 0 ? ms : kQuitWaitMs;
}

void SyncService::NoteReading() {
  SyncService* service = Running();
  // While a timer is pending, more reading does not push the sync further back.
  if (service == nullptr || service->readingTimer_.isActive()) return;
  std::optional<std::int64_t> since;
  // Time since the last sync started is passed only once a sync has run; before that
  // ReadingSyncDelayMs gets no value.
  if (service->started_)
    since = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - service->lastStart_)
                .count();
  service->readingTimer_.start(static_cast<int>(ReadingSyncDelayMs(since)));
}

SyncService::SyncService(MainWindow* window, const WebDavAccount& account)
    : QObject(window), window_(window), account_(account) {
  Running() = this;
  readingTimer_.setSingleShot(true);
  connect(&readingTimer_, &QTimer::timeout, this, &SyncService::SyncNow);
}

SyncService::~SyncService() {
  if (Running() == this) Running() = nullptr;
  job_.RequestStop();
}

void SyncService::SetAccount(const WebDavAccount& account) {
  account_ = account;
}

// An account set by Start or the form is synced at once; otherwise the kept account is looked up
// and its password read first.
void SyncService::LibraryOpened() {
  if (!account_.folderUrl.empty()) {
    SyncNow();
    return;
  }
  const std::shared_ptr<LibraryStore> library = ProgramLibrary();
  if (!library) return;
  const std::optional<WebDavAccount> kept = LoadSyncAccount(*library);
  if (!kept) return;
  ReadSyncPassword(
      SyncPasswordKey(QString::fromStdString(kept->folderUrl), QString::fromStdString(kept->user)),
      this, [this, account = *kept](const QString& password) mutable {
        if (!account_.folderUrl.empty()) return;  // the form was quicker
        account.password = password.toStdString();
        account_ = account;
        SyncNow();
      });
}

void SyncService::SyncNow() {
  if (account_.folderUrl.empty()) return;
  // However many requests arrive during a sync, one more sync follows it.
  if (Busy()) {
    again_ = true;
    return;
  }
  started_ = true;
  // Start time of this sync, used by NoteReading to work out the next delay.
  lastStart_ = std::chrono::steady_clock::now();
  // The job gets a copy of account_, so SetAccount during a sync affects only the next one.
  job_ = StartJob([service = QPointer<SyncService>(this), account = account_] {
    const std::shared_ptr<LibraryStore> library = ProgramLibraryOnceOpen();
    if (!library) return;
    const SyncOutcome outcome = RunSync(*library, account);
    // A stopped sync reports no state.
    if (outcome.serverError == WebDavError::kStopped) return;
    const QString state = StateText(outcome);
    OnWindowThread(service, [&](SyncService& s) { s.Ended(outcome.ok, state); });
  });
}

// Only the state text is used; whether the sync succeeded is already in that text.
void SyncService::Ended(bool, const QString& state) {
  state_ = state;
  emit stateChanged(state_);
  if (again_) {
    again_ = false;
    SyncNow();
  }
}

void SyncService::SyncAtQuit() {
  if (account_.folderUrl.empty()) return;
  // A sync under way is let go: the last one below includes what it had.
  job_.RequestStop();
  job_ = StartJob([account = account_] {
    if (const std::shared_ptr<LibraryStore> library = ProgramLibrary()) RunSync(*library, account);
  });
  // After QuitWaitMs without finishing, the sync is asked to stop and quitting goes on.
  if (!job_.WaitFinished(QuitWaitMs())) job_.RequestStop();
}
