/*
 * Looks up environment variables by their Windows names: first the name as given, then its ASCII
 * upper-case form, then a fixed table of local folders built from HOME and the XDG variables.
 * Variable turns an unset variable into empty text, so an unset variable and an empty one are
 * handled alike throughout. HomeFolder feeds both XdgFolder and the table, and it trims trailing
 * slashes so joined paths do not double a "/".
 */
#include "store/environment.h"

#include <cstdlib>
#include <string>

namespace {

// The variable's value, or "" when it is unset.
GbkText Variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? GbkText() : GbkText(value);
}

// An XDG base folder: the variable when it holds an absolute path, else the
// home folder followed by `fallbackUnderHome`, else "".
GbkText XdgFolder(const char* variable, const char* fallbackUnderHome) {
  GbkText value = Variable(variable);
  if (!value.empty() && value.front() == '/') return value;
  const GbkText home = HomeFolder();
  if (home.empty()) return {};
  // A root home becomes empty text so that the fallback, which starts with "/", gives "/.config"
  // rather than "//.config".
  return (home == "/" ? GbkText() : home) + fallbackUnderHome;
}

std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The first absolute folder of $XDG_DATA_DIRS, else /usr/share.
GbkText SharedDataFolder() {
  const GbkText dirs = Variable("XDG_DATA_DIRS");
  std::size_t start = 0;
  // The loop runs while start is at most the size so that a last, empty entry is still visited.
  // For "a::/x" it tries "a", "" and "/x" and returns "/x". For an empty value it tries "" once
  // and falls through to /usr/share.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == GbkText::npos) end = dirs.size();
    GbkText folder = dirs.substr(start, end - start);
    if (!folder.empty() && folder.front() == '/') {
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      return folder;
    }
    start = end + 1;
  }
  return "/usr/share";
}

// The local counterpart of a Windows variable name given in upper case.
GbkText LocalCounterpart(const std::string& upperName) {
  if (upperName == "APPDATA" || upperName == "LOCALAPPDATA") return UserDataFolder();
  if (upperName == "TEMP" || upperName == "TMP") {
    const GbkText tmpdir = Variable("TMPDIR");
    // TMPDIR is returned as it stands, with no check that it is absolute.
    return tmpdir.empty() ? GbkText("/tmp") : tmpdir;
  }
  if (upperName == "USERPROFILE" || upperName == "HOMEPATH") return HomeFolder();
  if (upperName == "ALLUSERSPROFILE" || upperName == "PROGRAMDATA") return SharedDataFolder();
  if (upperName == "PROGRAMFILES") return "/opt";
  if (upperName == "COMMONPROGRAMFILES") return "/usr/lib";
  if (upperName == "SYSTEMROOT" || upperName == "WINDIR") return "/usr";
  return {};
}

}  // namespace

GbkText EnvironmentVariable(std::string_view windowsName) {
  // A zero byte would cut the name short in the C string given to getenv, so such a name gives
  // empty text, as an empty name does.
  if (windowsName.empty() || windowsName.find('\0') != std::string_view::npos) return {};
  const std::string name(windowsName);
  if (GbkText value = Variable(name); !value.empty()) return value;
  const std::string upperName = AsciiUpper(windowsName);
  // The second lookup is skipped when upper-casing changed nothing.
  if (upperName != name) {
    if (GbkText value = Variable(upperName); !value.empty()) return value;
  }
  // The table is consulted even when the variable is set but empty, because Variable returns empty
  // text for both.
  return LocalCounterpart(upperName);
}

GbkText HomeFolder() {
  GbkText home = Variable("HOME");
  // An unset or relative HOME gives empty text, and XdgFolder and the table then give empty text
  // too.
  if (home.empty() || home.front() != '/') return {};
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

GbkText UserDataFolder() {
  return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

GbkText UserConfigFolder() {
  return XdgFolder("XDG_CONFIG_HOME", "/.config");
}

GbkText UserCacheFolder() {
  return XdgFolder("XDG_CACHE_HOME", "/.cache");
}
