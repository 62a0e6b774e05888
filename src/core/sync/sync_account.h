#pragma once

// The sync account the shelf's "同步" form keeps: the folder's address and
// the user name in the library's settings ("sync/url", "sync/user"). The
// password is kept in the desktop's keyring by the form; where there is no
// keyring, in a file readable by its owner only, SyncPasswordFilePath().

#include <optional>
#include <string>

#include "library/library_store.h"
#include "net/webdav.h"

// The stored address and user (no password); nothing when no address is
// stored.
std::optional<WebDavAccount> LoadSyncAccount(LibraryStore& store);
// Stores the address and user; an empty address forgets both.
bool SaveSyncAccount(LibraryStore& store, const GbkText& url, const GbkText& user,
                     GbkText* error = nullptr);

// $XDG_CONFIG_HOME/tavelin/sync-password (else ~/.config/...); "" when
// neither folder is known.
std::string SyncPasswordFilePath();
// Writes the password file whole, mode 0600 whatever it was; an empty
// password removes the file. True on success.
bool SaveSyncPasswordFile(const std::string& password);
// The password file's text, "" when there is none.
std::string LoadSyncPasswordFile();
