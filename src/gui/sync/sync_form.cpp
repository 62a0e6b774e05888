/*
 * Implements the single sync form and its two actions. Open creates the form when none exists and
 * brings it forward. The constructor fills the fields from the running service's account, or else
 * from the account kept in the library, reading the password asynchronously. Test runs in a
 * stoppable job on a copy of the typed account and reports back through a QPointer. Sync first
 * keeps the typed account in the library, the keyring and the service, then asks the service to
 * sync; the service's stateChanged signal updates the state line.
 */
#include "gui/sync/sync_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/gbk_literal.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/sync/sync_password.h"
#include "gui/sync/sync_service.h"
#include "library/library_store.h"
#include "sync/sync_account.h"
#include "sync/sync_run.h"

namespace {

// The QPointer clears when the form is deleted on close, so the next Open builds a new one.
QPointer<SyncForm>& TheForm() {
  static QPointer<SyncForm> form;
  return form;
}

}  // namespace

SyncForm::SyncForm()
    : address_(new QLineEdit(this)),
      user_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      testButton_(new QPushButton(ToQt("测试连接"_gbk), this)),
      syncButton_(new QPushButton(ToQt("立即同步"_gbk), this)),
      state_(new QLabel(this)),
      keyring_(new QLabel(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(ToQt("同步"_gbk));
  address_->setObjectName("SyncAddressEdit");
  address_->setPlaceholderText(QStringLiteral("https://dav.example/tavelin"));
  user_->setObjectName("SyncUserEdit");
  password_->setObjectName("SyncPasswordEdit");
  password_->setEchoMode(QLineEdit::Password);
  testButton_->setObjectName("SyncTestButton");
  syncButton_->setObjectName("SyncNowButton");
  state_->setObjectName("SyncStateLabel");
  state_->setTextFormat(Qt::PlainText);
  state_->setWordWrap(true);
  keyring_->setObjectName("SyncKeyringLabel");
  keyring_->setTextFormat(Qt::PlainText);
  keyring_->setWordWrap(true);

  auto* fields = new QFormLayout;
  fields->addRow(ToQt("WebDAV 地址："_gbk), address_);
  fields->addRow(ToQt("用户名："_gbk), user_);
  fields->addRow(ToQt("密码："_gbk), password_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(testButton_);
  buttons->addWidget(syncButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  layout->addWidget(state_);
  layout->addWidget(keyring_);
  // Fixed width, height from what the layout needs.
  resize(460, sizeHint().height());

  connect(testButton_, &QPushButton::clicked, this, &SyncForm::TestConnection);
  connect(syncButton_, &QPushButton::clicked, this, &SyncForm::SyncNow);

  // What is kept: the running sync's account, else the library's.
  SyncService* const service = SyncService::Instance();
  // A service with an address already holds a full account, password included, so its fields and
  // current state are shown as they are.
  if (service != nullptr && !service->Account().folderUrl.empty()) {
    address_->setText(QString::fromStdString(service->Account().folderUrl));
    user_->setText(QString::fromStdString(service->Account().user));
    password_->setText(QString::fromStdString(service->Account().password));
    ShowState(service->State());
  } else if (const std::shared_ptr<LibraryStore> library = ProgramLibrary()) {
    // The kept account has no password; it is read from the keyring or file afterwards.
    if (const std::optional<WebDavAccount> kept = LoadSyncAccount(*library)) {
      address_->setText(QString::fromStdString(kept->folderUrl));
      user_->setText(QString::fromStdString(kept->user));
      ReadSyncPassword(SyncPasswordKey(address_->text(), user_->text()), this,
                       [this](const QString& password) {
                         // The read is asynchronous, so a password typed in the meantime is not
                         // overwritten.
                         if (password_->text().isEmpty()) password_->setText(password);
                       });
    }
  }
  // The state line follows every later state the service reports while the form exists.
  if (service != nullptr) connect(service, &SyncService::stateChanged, this, &SyncForm::ShowState);
}

SyncForm::~SyncForm() {
  // Stops a connection test still running; its result would go to a form that is gone.
  job_.RequestStop();
}

SyncForm* SyncForm::Open() {
  if (!TheForm()) TheForm() = new SyncForm;
  TheForm()->show();
  TheForm()->raise();
  TheForm()->activateWindow();
  return TheForm();
}

// Only the address is trimmed; user and password are taken exactly as typed.
WebDavAccount SyncForm::TypedAccount() const {
  // Address, user and password as the server takes them: UTF-8.
  return {address_->text().trimmed().toStdString(), user_->text().toStdString(),
          password_->text().toStdString()};
}

void SyncForm::ShowState(const QString& state) {
  state_->setText(state);
}

void SyncForm::TestConnection() {
  state_->setText(ToQt("正在测试连接…"_gbk));
  // A new test replaces any earlier one, whose result is then dropped.
  job_.RequestStop();
  // The account is copied into the job, so typing during the test does not change what is tested.
  job_ = StartJob([form = QPointer<SyncForm>(this), account = TypedAccount()] {
    const SyncOutcome outcome = TestSyncConnection(account);
    // A stopped test leaves the state line as it is.
    if (outcome.serverError == WebDavError::kStopped) return;
    const QString text = outcome.ok ? ToQt("连接成功"_gbk) : ToQt(outcome.error);
    OnWindowThread(form, [&](SyncForm& f) { f.ShowState(text); });
  });
}

void SyncForm::KeepAccount() {
  const WebDavAccount account = TypedAccount();
  // Saving runs in its own job whose handle is not kept, so closing the form does not stop it;
  // only the address and user go to the library.
  StartJob([account] {
    if (const std::shared_ptr<LibraryStore> library = ProgramLibrary())
      SaveSyncAccount(*library, account.folderUrl, account.user);
  });
  // The key uses the trimmed address, matching the address in TypedAccount, so a later read finds
  // the same entry.
  StoreSyncPassword(SyncPasswordKey(address_->text().trimmed(), user_->text()), password_->text(),
                    this, [this](bool inKeyring, const QString& why) {
                      keyring_->setText(inKeyring
                                            ? ToQt("密码存放在系统的钥匙环中。"_gbk)
                                            : ToQt("没有可用的钥匙环（"_gbk) + why +
                                                  ToQt("），密码存放在只有你能读的文件中："_gbk) +
                                                  QString::fromStdString(SyncPasswordFilePath()));
                    });
  // The service gets the full account at once, without waiting for the library or keyring writes.
  if (SyncService* service = SyncService::Instance()) service->SetAccount(account);
}

void SyncForm::SyncNow() {
  KeepAccount();
  SyncService* service = SyncService::Instance();
  // Without a running service the account is still kept, but no sync starts.
  if (service == nullptr) return;
  state_->setText(ToQt("正在同步…"_gbk));
  service->SyncNow();
}
