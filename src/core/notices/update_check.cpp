#include "notices/update_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/desktop_seam.h"
#include "base/gbk_literal.h"
#include "base/version.h"
#include "base/xml_document.h"
#include "net/http_read_file.h"

namespace {

const GbkText& VersionElementPath() {
  return "最新版本/版本信息"_gbk;
}

// The parts of a version written as dotted numbers, each without its leading
// zeros ("0" becomes ""), or nothing when `version` is not dotted numbers.
std::optional<std::vector<std::string_view>> VersionParts(std::string_view version) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = std::min(version.find('.', start), version.size());
    std::string_view part = version.substr(start, dot - start);
    if (part.empty()) return std::nullopt;
    for (const char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    while (!part.empty() && part.front() == '0') part.remove_prefix(1);
    parts.push_back(part);
    if (dot == version.size()) return parts;
    start = dot + 1;
  }
}

// Two numbers written without leading zeros: the longer is the larger, and
// of the same length the one that sorts later.
int CompareNumbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return (order > 0) - (order < 0);
}

}  // namespace

std::optional<int> CompareVersions(std::string_view a, std::string_view b) {
  const std::optional<std::vector<std::string_view>> left = VersionParts(a);
  const std::optional<std::vector<std::string_view>> right = VersionParts(b);
  if (!left || !right) return std::nullopt;
  // A missing part counts as 0, written "" like any other zero.
  for (std::size_t i = 0; i < std::max(left->size(), right->size()); ++i) {
    const std::string_view l = i < left->size() ? (*left)[i] : std::string_view();
    const std::string_view r = i < right->size() ? (*right)[i] : std::string_view();
    if (const int order = CompareNumbers(l, r); order != 0) return order;
  }
  return 0;
}

std::optional<VersionInfo> ReadVersionFile(const ByteString& bytes) {
  XmlDocument document;
  if (!document.Load(bytes)) return std::nullopt;
  const GbkText& path = VersionElementPath();
  VersionInfo info;
  info.version = document.Attribute(path, "版本号"_gbk);
  // A file without a version is a failed check, not an announcement that
  // would open an empty address and end the program.
  if (info.version.empty()) return std::nullopt;
  info.name = document.Attribute(path, "版本名称"_gbk);
  info.notes = document.Attribute(path, "升级说明"_gbk);
  info.downloadUrl = document.Attribute(path, "下载地址"_gbk);
  return info;
}

GbkText UpdateAnnouncement(const VersionInfo& info) {
  const GbkText notes = ReplaceSubtext(info.notes, "#HHF", "\r\n", 1, -1, true);
  return "\r\n发现有新的版本 "_gbk + info.version + " " + info.name + "\r\n更新说明：\r\n"_gbk +
         notes;
}

const GbkText& UpdateCheckFailedText() {
  return "更新检测失败!!"_gbk;
}

UpdateCheckResult CheckForUpdate(const GbkText& noticeBaseUrl) {
  const ByteString body = HttpReadFile(noticeBaseUrl + GbkText(kVersionFilePath));
  if (StopRequested()) return UpdateCheckResult::kStopped;
  const std::optional<VersionInfo> info = ReadVersionFile(body);
  // A version that cannot be read as dotted numbers cannot be said to be
  // newer: a failed check like a file that cannot be read.
  const std::optional<int> order =
      info ? CompareVersions(info->version, kProgramVersion) : std::nullopt;
  if (!order) {
    Desktop().ShowMessage(UpdateCheckFailedText(), {}, MessageIcon::kNone);
    return UpdateCheckResult::kFailed;
  }
  // Only a newer version is announced; an older one (a notice server not yet
  // updated) leaves the program running like the same one.
  if (*order <= 0) return UpdateCheckResult::kCurrent;
  Desktop().ShowMessage(UpdateAnnouncement(*info), {}, MessageIcon::kInformation);
  OpenWebAddress(info->downloadUrl);
  Desktop().EndProgram(0);
  return UpdateCheckResult::kAnnounced;
}

JobHandle StartCheckForUpdate(const GbkText& noticeBaseUrl) {
  return StartJob([noticeBaseUrl] { CheckForUpdate(noticeBaseUrl); });
}
