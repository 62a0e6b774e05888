/*
 * Stores the sync folder's address and user name as library settings, and keeps the password in a
 * file next to the config file. An empty value forgets: an empty address makes SaveSyncAccount
 * drop both settings, after which LoadSyncAccount returns nothing, and an empty password makes
 * SaveSyncPasswordFile remove the file.
 */
#include "sync/sync_account.h"

#include <cstdio>
#include <filesystem>

#include "base/config_file.h"
#include "library/library_settings.h"
#include "store/local_files.h"

namespace {

const GbkText kUrlKey = "sync/url";
const GbkText kUserKey = "sync/user";
// A password file beyond this is no password file of ours.
constexpr std::uintmax_t kMaxPasswordFileBytes = 4096;

}  // namespace

std::optional<WebDavAccount> LoadSyncAccount(LibraryStore& store) {
  const std::optional<GbkText> url = FindSetting(store, kUrlKey);
  // A stored but empty address counts as no account, so a user name is never returned alone.
  if (!url || url->empty()) return std::nullopt;
  WebDavAccount account;
  account.folderUrl = *url;
  account.user = FindSetting(store, kUserKey).value_or("");
  return account;
}

bool SaveSyncAccount(LibraryStore& store, const GbkText& url, const GbkText& user, GbkText* error) {
  // The && stops at the first failure, so the user setting is left in place when dropping the
  // address fails.
  if (url.empty()) return DropSetting(store, kUrlKey, error) && DropSetting(store, kUserKey, error);
  return SaveSetting(store, kUrlKey, url, error) && SaveSetting(store, kUserKey, user, error);
}

std::string SyncPasswordFilePath() {
  const std::string config = ConfigFilePath();
  if (config.empty()) return {};
  return std::filesystem::path(config).parent_path().string() + "/sync-password";
}

bool SaveSyncPasswordFile(const std::string& password) {
  const std::string path = SyncPasswordFilePath();
  if (path.empty()) return false;
  std::error_code ignored;
  if (password.empty()) {
    // A file that is already gone still counts as success, so the removal's own result is not
    // consulted.
    std::filesystem::remove(path, ignored);
    return true;
  }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  return WriteWholeFile(path, password, NewFileAccess::kOwnerOnlyAlways);
}

std::string LoadSyncPasswordFile() {
  const std::string path = SyncPasswordFilePath();
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // An unknown path, a file that cannot be sized and a file above 4096 bytes all yield "".
  if (path.empty() || error || size > kMaxPasswordFileBytes) return {};
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[kMaxPasswordFileBytes];
    // Reads at most the buffer's size; text holds only the bytes fread actually returned.
    text.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
    std::fclose(file);
  }
  return text;
}
