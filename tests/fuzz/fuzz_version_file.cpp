// Fuzz target: the version file of the update check.
//  - The input read as a version file: a version that is read is never empty,
//    and its announcement is the fixed text with the version, the name and the
//    notes, each "#HHF" of the notes (exact letter case) made a line break.
//  - The input cut into four values at the line "--8<--" (fuzz_input.h),
//    zero bytes left out, written into a well-formed version file as its
//    version, name, notes and download address, escaped as XML needs: the
//    file reads back as exactly these values, or as nothing when the version
//    is empty.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/gbk_literal.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "notices/update_check.h"

namespace {

// The notes with every "#HHF" that starts on a character made "\r\n".
GbkText NotesWithLineBreaks(std::string_view notes) {
  GbkText text;
  for (std::size_t i = 0; i < notes.size();) {
    if (notes.substr(i).starts_with("#HHF")) {
      text += "\r\n";
      i += 4;
      continue;
    }
    const std::size_t length = static_cast<unsigned char>(notes[i]) >= 0x80 ? 2 : 1;
    text += notes.substr(i, length);
    i += length;
  }
  return text;
}

void CheckAnnouncement(const VersionInfo& info) {
  FUZZ_CHECK(!info.version.empty());
  const GbkText expected = "\r\n发现有新的版本 "_gbk + info.version + " " + info.name +
                           "\r\n更新说明：\r\n"_gbk + NotesWithLineBreaks(info.notes);
  FUZZ_CHECK(UpdateAnnouncement(info) == expected);
}

// An attribute value in double quotes: markup and control bytes as references.
GbkText QuotedValue(std::string_view value) {
  GbkText quoted = "\"";
  for (const char c : value) {
    if (c == '&') {
      quoted += "&amp;";
    } else if (c == '<') {
      quoted += "&lt;";
    } else if (c == '"') {
      quoted += "&quot;";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      quoted += "&#" + std::to_string(static_cast<int>(c)) + ";";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (const std::optional<VersionInfo> info = ReadVersionFile(ByteString(input))) {
    CheckAnnouncement(*info);
  }

  std::array<GbkText, 4> values;
  const std::array<std::string_view, 4> parts = CutFuzzInput<4>(input);
  for (std::size_t i = 0; i < values.size(); ++i) {
    for (const char c : parts[i]) {
      if (c != '\0') values[i] += c;
    }
  }
  const auto& [version, name, notes, downloadUrl] = values;
  const ByteString file =
      "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<最新版本>\r\n  <版本信息 版本号="_gbk +
      QuotedValue(version) + " 版本名称="_gbk + QuotedValue(name) + " 升级说明="_gbk +
      QuotedValue(notes) + " 下载地址="_gbk + QuotedValue(downloadUrl) +
      "/>\r\n</最新版本>\r\n"_gbk;
  const std::optional<VersionInfo> read = ReadVersionFile(file);
  FUZZ_CHECK(read.has_value() == !version.empty());
  if (read) {
    FUZZ_CHECK(read->version == version);
    FUZZ_CHECK(read->name == name);
    FUZZ_CHECK(read->notes == notes);
    FUZZ_CHECK(read->downloadUrl == downloadUrl);
    CheckAnnouncement(*read);
  }
  return 0;
}
