#include "account/remembered_login.h"

#include "store/ini_file.h"
#include "store/known_folders.h"
#include "store/local_files.h"

namespace {

constexpr std::string_view kSection = "user";
constexpr std::string_view kUserNameKey = "username";
constexpr std::string_view kPasswordKey = "password";

// Without a documents folder the settings folder would be a relative path,
// that is a folder wherever the program happens to run: nothing is read or
// written then.
bool SettingsPlaceKnown() {
  return !DocumentsFolder().empty();
}

}  // namespace

std::optional<RememberedCredentials> ReadRememberedCredentials() {
  if (!SettingsPlaceKnown()) return std::nullopt;
  const GbkText file = UserIniFile();
  if (!FileExists(file)) return std::nullopt;
  return RememberedCredentials{ReadIniValue(file, kSection, kUserNameKey),
                               ReadIniValue(file, kSection, kPasswordKey)};
}

bool SaveRememberedCredentials(const RememberedCredentials& credentials) {
  if (!SettingsPlaceKnown()) return false;
  const GbkText folder = SettingsFolder();
  CreateFolder(folder, 0700);  // an existing folder is no error; the write below fails without it
  // Both values in one whole-file write: the file never holds the new user
  // name beside the old password, other sections of an existing file are
  // carried over, and the file (its draft too) is 0600 from the start.
  return WriteIniValues(
      folder + "/user.ini", kSection,
      {{kUserNameKey, credentials.userName}, {kPasswordKey, credentials.password}},
      NewFileAccess::kOwnerOnlyAlways);
}
