#pragma once

// The sync password in the desktop's keyring (QtKeychain over the Secret
// Service). Where there is no keyring, it is kept in a file readable by its
// owner only (sync/sync_account.h) and the caller is told so.

#include <QObject>
#include <QString>

#include <functional>

// The keyring entry of an account.
QString SyncPasswordKey(const QString& url, const QString& user);

// Stores the password; `done` runs on the window thread (unless `context` is
// gone) with whether the keyring took it, and if not, why.
void StoreSyncPassword(const QString& key, const QString& password, QObject* context,
                       std::function<void(bool inKeyring, const QString& why)> done);

// Reads the password (the keyring's, else the file's, else ""); `done` runs
// on the window thread unless `context` is gone.
void ReadSyncPassword(const QString& key, QObject* context,
                      std::function<void(const QString& password)> done);
