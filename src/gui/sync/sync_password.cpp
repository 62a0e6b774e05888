/*
 * Stores and reads the sync password under a per-account key. Both calls run a self-deleting
 * QtKeychain job and report through `done`, connected with `context` so the callback is dropped if
 * that object is gone. Storing mirrors the result into the fallback file: cleared when the keyring
 * took the password, written when it did not. Reading falls back to that file on any keyring
 * error.
 */
#include "gui/sync/sync_password.h"

#include <qt6keychain/keychain.h>

#include "sync/sync_account.h"

namespace {

const QString kService = QStringLiteral("tavelin-sync");

}  // namespace

QString SyncPasswordKey(const QString& url, const QString& user) {
  return user + QLatin1Char('@') + url;
}

void StoreSyncPassword(const QString& key, const QString& password, QObject* context,
                       std::function<void(bool inKeyring, const QString& why)> done) {
  auto* job = new QKeychain::WritePasswordJob(kService);
  // The job deletes itself once it has finished.
  job->setAutoDelete(true);
  job->setKey(key);
  job->setTextData(password);
  QObject::connect(job, &QKeychain::Job::finished, context,
                   [password, done = std::move(done)](QKeychain::Job* finished) {
                     const bool inKeyring = finished->error() == QKeychain::NoError;
                     // The file holds the password only while the keyring cannot.
                     SaveSyncPasswordFile(inKeyring ? std::string() : password.toStdString());
                     done(inKeyring, inKeyring ? QString() : finished->errorString());
                   });
  job->start();
}

void ReadSyncPassword(const QString& key, QObject* context,
                      std::function<void(const QString& password)> done) {
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setAutoDelete(true);
  job->setKey(key);
  QObject::connect(job, &QKeychain::Job::finished, context,
                   [done = std::move(done)](QKeychain::Job* finished) {
                     auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
                     if (read->error() == QKeychain::NoError) {
                       done(read->textData());
                     } else {
                       // Any keyring error, a missing entry included, falls back to the file.
                       done(QString::fromStdString(LoadSyncPasswordFile()));
                     }
                   });
  job->start();
}
