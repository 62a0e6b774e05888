/*
 * Finds the reader's configuration file, reads it and splits it into key and value entries plus
 * complaints. ReadConfigFile takes the path from ConfigFilePath, checks that it is a regular file
 * of at most 64 KiB, reads it whole and hands the text to ParseConfigText. Lines are numbered from
 * 1; a complaint about the file itself has number 0. A missing file, or a path that cannot be
 * built, gives no entries and no complaint.
 */
#include "base/config_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Nobody writes a configuration file of this size by hand.
constexpr long kLargestConfigFile = 64 * 1024;

std::string_view Trimmed(std::string_view text) {
  // The carriage return lets files with CRLF line ends parse; a newline never reaches here, as
  // lines are split on it.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// An absolute folder from the variable without its trailing slashes ("/"
// becomes ""), or nothing when the variable is unset or not absolute.
std::optional<std::string> AbsoluteFolder(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  std::string folder = value;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

// A line as it may be shown in a complaint: at most 60 bytes, control bytes
// as "?", so that a complaint stays on one line.
std::string Shown(std::string_view line) {
  std::string shown(line.substr(0, 60));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return line.size() > 60 ? shown + "..." : shown;
}

}  // namespace

ConfigText ParseConfigText(std::string_view text) {
  ConfigText result;
  // A leading UTF-8 byte order mark is dropped so that it does not join the first key.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int number = 0;
  while (!text.empty()) {
    ++number;
    // The last line may lack a newline: find gives npos and the minimum keeps the rest of the
    // text.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = Trimmed(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    // A line is a comment only when "#" comes first after trimming; a later "#" is part of the
    // value.
    if (line.empty() || line.front() == '#') continue;
    // Split at the first "=", so "a = b=c" gives key "a" and value "b=c".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      result.complaints.push_back({number, "no '=' in '" + Shown(line) + "'"});
      continue;
    }
    const std::string_view key = Trimmed(line.substr(0, eq));
    if (key.empty()) {
      result.complaints.push_back({number, "no key in '" + Shown(line) + "'"});
      continue;
    }
    // Repeated keys are all kept, in file order.
    result.entries.push_back({number, std::string(key), std::string(Trimmed(line.substr(eq + 1)))});
  }
  return result;
}

std::string ConfigFilePath() {
  // XDG_CONFIG_HOME comes first, else HOME with ".config": HOME=/home/x/ gives
  // /home/x/.config/tavelin/tavelin.conf.
  std::optional<std::string> folder = AbsoluteFolder("XDG_CONFIG_HOME");
  if (!folder) {
    folder = AbsoluteFolder("HOME");
    if (!folder) return {};
    *folder += "/.config";
  }
  return *folder + "/tavelin/tavelin.conf";
}

ConfigFile ReadConfigFile() {
  ConfigFile file;
  file.path = ConfigFilePath();
  if (file.path.empty()) return file;
  struct stat info {};
  if (::stat(file.path.c_str(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR)
      file.text.complaints.push_back({0, std::string("cannot read it: ") + std::strerror(errno)});
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    file.text.complaints.push_back({0, "cannot read it: not a regular file"});
    return file;
  }
  if (info.st_size > kLargestConfigFile) {
    file.text.complaints.push_back({0, "left unread: larger than 64 KiB"});
    return file;
  }
  FILE* stream = std::fopen(file.path.c_str(), "rb");
  if (stream == nullptr) {
    file.text.complaints.push_back({0, std::string("cannot read it: ") + std::strerror(errno)});
    return file;
  }
  std::string content;
  char buffer[4096];
  std::size_t got;
  // Reading stops once more than 64 KiB is held, in case the file grew after stat.
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0 &&
         content.size() <= static_cast<std::size_t>(kLargestConfigFile))
    content.append(buffer, got);
  // The error state is read before fclose, as the stream cannot be asked afterwards.
  const bool failed = std::ferror(stream) != 0;
  std::fclose(stream);
  if (failed) {
    file.text.complaints.push_back({0, "cannot read it: a read error"});
    return file;
  }
  file.text = ParseConfigText(content);
  return file;
}
