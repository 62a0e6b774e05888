#pragma once

// The program's sync with the user's WebDAV folder (core: sync/sync_run.h),
// on jobs: once when the library has opened, a while after reading (at most
// one sync a minute) and at the program's end (waiting at most
// kQuitWaitMs). The window never waits for the network: each sync runs on a
// job and only its outcome comes back to the window thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>

#include "base/job.h"
#include "net/webdav.h"

class MainWindow;

class SyncService final : public QObject {
  Q_OBJECT

 public:
  // How long the program's end waits for its last sync.
  static constexpr int kQuitWaitMs = 5'000;
  // Tests only: another wait at the end (0 or less: kQuitWaitMs again).
  static void SetQuitWaitForTesting(int ms);

  // Starts the program's sync with `account`, owned by `window`: a sync
  // once the window's library opens, and the last one when the window
  // closes. With no address in `account`, the account the shelf's "同步"
  // form kept in the library is used (none: no sync until the form sets one).
  static SyncService* Start(MainWindow* window, const WebDavAccount& account);
  // The running service, or null.
  static SyncService* Instance();
  // Called after a place was written: a sync follows, no sooner than a
  // minute after the last one started (sync/sync_schedule.h).
  static void NoteReading();

  // A sync now, unless one is running (then one more follows it).
  void SyncNow();
  // Replaces the account (the shelf's sync form).
  void SetAccount(const WebDavAccount& account);
  const WebDavAccount& Account() const { return account_; }
  bool Busy() const { return job_.Valid() && !job_.Finished(); }
  // What the last sync did, in the user's words ("" before the first).
  const QString& State() const { return state_; }

  // The program ends: one more sync, waited for at most kQuitWaitMs.
  void SyncAtQuit();

 signals:
  void stateChanged(const QString& state);

 private:
  SyncService(MainWindow* window, const WebDavAccount& account);
  ~SyncService() override;
  void Ended(bool ok, const QString& state);
  void LibraryOpened();

  QPointer<MainWindow> window_;
  WebDavAccount account_;
  JobHandle job_;
  bool again_ = false;
  QTimer readingTimer_;
  std::chrono::steady_clock::time_point lastStart_{};
  bool started_ = false;
  QString state_;
};
