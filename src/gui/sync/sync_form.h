#pragma once

// "同步": the shelf's form for the sync account: the WebDAV folder's address,
// the user and the password, "测试连接" (which says what failed), "立即同步",
// and the state of the last sync. The address and user are kept in the
// library, the password in the keyring (or, where there is none, in a file
// readable by its owner only, which the form says). The form draws; the
// program's SyncService runs the syncs.

#include <QPointer>
#include <QWidget>

#include "base/job.h"
#include "net/webdav.h"

class QLabel;
class QLineEdit;
class QPushButton;

class SyncForm final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SyncForm)

 public:
  SyncForm();
  ~SyncForm() override;

  // Opens the one form (or brings it to the front).
  static SyncForm* Open();

  // "测试连接" and "立即同步", as their buttons do.
  void TestConnection();
  void SyncNow();

 private:
  WebDavAccount TypedAccount() const;
  // Keeps the typed account: address and user in the library, the password
  // in the keyring; the program's sync uses it from now on.
  void KeepAccount();
  void ShowState(const QString& state);

  QLineEdit* address_;
  QLineEdit* user_;
  QLineEdit* password_;
  QPushButton* testButton_;
  QPushButton* syncButton_;
  QLabel* state_;
  QLabel* keyring_;
  JobHandle job_;
};
