// Fuzz target: reading and writing INI files. The input holds six parts cut at
// the line "--8<--" (fuzz_input.h): the file's bytes, then a section, a key and
// a value to write, then another section and key. The file is written to a
// new folder and read and written with the INI functions.
//  - A read ends, and gives a piece of one line of the file of at most
//    kIniValueMaxBytes bytes.
//  - A write that must be refused (a key holding "=" or starting with "[", a
//    name that is empty or holds a line break, a section that ends in a lead
//    byte without its second byte) is, and a refused write leaves the file as
//    it was.
//  - After a write, reading the key gives back the value as written: up to a
//    zero byte, line breaks as blanks, cut to kIniValueMaxBytes bytes on a
//    character boundary. Another key reads as it did before.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "store/ini_file.h"

namespace {

// A folder of its own for one input's file, removed with the file when the
// input is done (libFuzzer ends without running static destructors, so a
// folder kept for the whole run would stay behind). A failed check leaves it,
// with the file as it was then.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    path_ = (std::filesystem::temp_directory_path() / "tavelin-fuzz-ini-XXXXXX").string();
    if (::mkdtemp(path_.data()) == nullptr) std::abort();
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string_view UpToZeroByte(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// Whether a name (up to a zero byte) holds a line break with a visible byte
// before and after it: the break is then inside the name, whatever blanks
// around it are skipped.
bool HasInnerLineBreak(std::string_view name) {
  name = UpToZeroByte(name);
  const auto visible = [](char c) { return static_cast<unsigned char>(c) > 0x20; };
  bool seenVisible = false, seenBreak = false;
  for (const char c : name) {
    if (seenVisible && seenBreak && visible(c)) return true;
    if (visible(c)) seenVisible = true;
    if (seenVisible && (c == '\r' || c == '\n')) seenBreak = true;
  }
  return false;
}

// Whether the last character of a GBK text walked from its start is a lead
// byte without its second byte.
bool EndsInHalfCharacter(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 == text.size()) return true;
    i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
  }
  return false;
}

// A name up to a zero byte with every byte up to 0x20 left out and every Latin
// letter lower-cased. Two names that the INI functions take for the same give
// the same squeezed name (the blanks they skip are among the bytes left out),
// so different squeezed names are surely different names.
std::string Squeezed(std::string_view name) {
  std::string squeezed;
  for (const char c : UpToZeroByte(name)) {
    if (static_cast<unsigned char>(c) <= 0x20) continue;
    squeezed += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return squeezed;
}

// The longest start of `text` of at most `maxBytes` bytes that does not end
// inside a double-byte character.
std::string_view CutOnCharacter(std::string_view text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const auto byte = static_cast<unsigned char>(text[end]);
    const std::size_t length = byte >= 0x80 && end + 1 < text.size() ? 2 : 1;
    if (end + length > maxBytes) break;
    end += length;
  }
  return text.substr(0, end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [content, section, key, value, otherSection, otherKey] =
      CutFuzzInput<6>(std::string_view(reinterpret_cast<const char*>(data), size));
  const TemporaryFolder folder;
  const std::string path = folder.Path() + "/fuzz.ini";
  WriteFile(path, content);

  const GbkText read = ReadIniValue(path, section, key);
  FUZZ_CHECK(read.size() <= kIniValueMaxBytes);
  FUZZ_CHECK(read.find_first_of("\r\n") == GbkText::npos);
  FUZZ_CHECK(content.find(read) != std::string_view::npos);
  const GbkText otherBefore = ReadIniValue(path, otherSection, otherKey);

  const bool written = WriteIniValue(path, section, key, value);
  // The key as the INI functions take it starts at its first visible byte.
  const std::string_view cleanKey = UpToZeroByte(key);
  std::size_t keyStart = 0;
  while (keyStart < cleanKey.size() && static_cast<unsigned char>(cleanKey[keyStart]) <= 0x20) {
    ++keyStart;
  }
  const bool mustRefuse = Squeezed(section).empty() || Squeezed(key).empty() ||
                          cleanKey.find('=') != std::string_view::npos ||
                          cleanKey.substr(keyStart).starts_with('[') ||
                          HasInnerLineBreak(section) || HasInnerLineBreak(key) ||
                          EndsInHalfCharacter(UpToZeroByte(section));
  if (mustRefuse) FUZZ_CHECK(!written);
  if (!written) {
    FUZZ_CHECK(ReadFile(path) == content);
    return 0;
  }

  std::string expected(UpToZeroByte(value));
  for (char& c : expected) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  FUZZ_CHECK(ReadIniValue(path, section, key) == CutOnCharacter(expected, kIniValueMaxBytes));
  if (Squeezed(section) != Squeezed(otherSection) || Squeezed(key) != Squeezed(otherKey)) {
    FUZZ_CHECK(ReadIniValue(path, otherSection, otherKey) == otherBefore);
  }
  return 0;
}
