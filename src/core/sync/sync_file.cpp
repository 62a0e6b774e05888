/*
 * Turns a SyncFile into JSON text and back, checking everything read before any of it is kept.
 * ReadSyncFile passes the bytes to ReadWhole, which checks size and bracket depth on the raw text,
 * parses once, and then walks the fields through small Read helpers. Each helper fills one value
 * or writes a reason into why. The collected result is moved into the caller's SyncFile only after
 * every entry passes, so a refused file leaves it unchanged. Writing uses the same field names,
 * writes stamps as two-number arrays and converts texts from GBK to UTF-8.
 */
#include "sync/sync_file.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

#include "base/charset.h"
#include "base/gbk_literal.h"
#include "library/book_id.h"
#include "library/site_identity.h"

namespace {

using Json = nlohmann::json;

// Nesting deeper than this is refused before the JSON parser sees the text.
constexpr int kMaxDepth = 8;
// Stamps beyond this are no time this program will see (2^53 ms is about
// 285 000 years), and stay exact in any JSON reader.
constexpr std::int64_t kMaxStampWallMs = std::int64_t{1} << 53;
// The top of the range for stamp counters, also used as the top of the range ReadWhole accepts for
// "version".
constexpr std::int64_t kMaxCounter = 1'000'000'000;
constexpr std::int64_t kMaxChapterIndex = 10'000'000;
// The top for textOffset; ReadProgressEntry also accepts -1 as its lowest value.
constexpr std::int64_t kMaxTextOffset = 1'000'000'000'000;
// Applies only after the built-in site name has been checked, which passes at any length.
constexpr std::size_t kMaxSiteBytes = 200;

// Whether the brackets of `text` (outside strings) nest at most kMaxDepth deep.
bool NestingWithinLimit(std::string_view text) {
  // Scans the raw bytes and tracks strings and backslash escapes, so brackets inside texts are not
  // counted; e.g. ["[[[["] reaches depth 1 only.
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // Returns false as soon as a ninth bracket opens while eight are open, without reading the
      // rest.
      if (++depth > kMaxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// A site identity as the library keys books: the built-in site's name, or
// http(s)://host[:port] with an optional plain path and no trailing "/".
bool IsSyncSite(std::string_view site) {
  // The built-in identity is accepted before any length or shape check.
  if (site == kBuiltInSiteIdentity) return true;
  if (site.size() > kMaxSiteBytes) return false;
  std::string_view rest;
  if (site.starts_with("http://")) {
    rest = site.substr(7);
  } else if (site.starts_with("https://")) {
    rest = site.substr(8);
  } else {
    return false;
  }
  const std::size_t slash = rest.find('/');
  std::string_view host = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);
  const std::size_t colon = host.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    // The port must be 1 to 5 ASCII digits; an empty port after ':' is refused.
    if (port.empty() || port.size() > 5) return false;
    for (const char c : port)
      if (c < '0' || c > '9') return false;
    host = host.substr(0, colon);
  }
  if (host.empty()) return false;
  for (const char c : host) {
    // The host may hold lower-case letters, digits, '-' and '.' only, so an upper-case host is
    // refused rather than folded.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
  }
  if (!path.empty() && (path.back() == '/' || path.find("..") != std::string_view::npos))
    return false;
  for (const char c : path) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
          c == '-' || c == '.' || c == '_' || c == '~'))
      return false;
  }
  return true;
}

// A text field: UTF-8 (the parser has checked it), short, without control
// characters; converted to GBK.
bool ReadText(const Json& object, const char* name, GbkText* out, std::string* why) {
  // The length limit counts UTF-8 bytes, before conversion to GBK.
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) {
    *why = std::string(name) + " missing or not a text";
    return false;
  }
  const std::string& text = found->get_ref<const std::string&>();
  if (text.size() > kMaxSyncTextBytes) {
    *why = std::string(name) + " too long";
    return false;
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only bytes below 0x20 and 0x7f are refused; every byte of a multibyte UTF-8 character is
    // 0x80 or above, so those pass.
    if (byte < 0x20 || byte == 0x7f) {
      *why = std::string(name) + " holds a control character";
      return false;
    }
  }
  *out = Utf8ToGbk(text);
  return true;
}

bool ReadInteger(const Json& object, const char* name, std::int64_t low, std::int64_t high,
                 std::int64_t* out, std::string* why) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_number_integer()) {
    *why = std::string(name) + " missing or not a whole number";
    return false;
  }
  const std::int64_t value = found->get<std::int64_t>();
  // An unsigned JSON number is compared with high in its own type, so a value above the int64
  // range cannot pass as a converted, wrapped int64.
  if (found->is_number_unsigned() && found->get<std::uint64_t>() > std::uint64_t(high)) {
    *why = std::string(name) + " out of range";
    return false;
  }
  if (value < low || value > high) {
    *why = std::string(name) + " out of range";
    return false;
  }
  *out = value;
  return true;
}

bool ReadStamp(const Json& object, const char* name, HlcStamp* out, std::string* why) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_array() || found->size() != 2 ||
      !(*found)[0].is_number_integer() || !(*found)[1].is_number_integer()) {
    *why = std::string(name) + " is not a clock stamp";
    return false;
  }
  // Puts the two array items under names so that ReadInteger's range checks apply to them; its
  // messages then name "w" or "c".
  const Json pair = Json::object({{"w", (*found)[0]}, {"c", (*found)[1]}});
  return ReadInteger(pair, "w", 0, kMaxStampWallMs, &out->wallMs, why) &&
         ReadInteger(pair, "c", 0, kMaxCounter, &out->counter, why);
}

bool ReadMachine(const Json& object, std::string* out, std::string* why) {
  const auto found = object.find("machine");
  // Both the file's writer and each entry's machine must be 16 lower-case hex digits.
  if (found == object.end() || !found->is_string() ||
      !IsMachineId(found->get_ref<const std::string&>())) {
    *why = "machine is not a machine id";
    return false;
  }
  *out = found->get<std::string>();
  return true;
}

bool ReadBook(const Json& entry, BookKey* key, std::string* why) {
  const auto site = entry.find("site");
  const auto id = entry.find("id");
  if (site == entry.end() || !site->is_string() ||
      !IsSyncSite(site->get_ref<const std::string&>())) {
    *why = "site is not a site";
    return false;
  }
  if (id == entry.end() || !id->is_string() || !IsBookId(id->get_ref<const std::string&>())) {
    *why = "id is not a book id";
    return false;
  }
  *key = {site->get<std::string>(), id->get<std::string>()};
  return true;
}

bool ReadShelfEntry(const Json& entry, SyncShelfEntry* out, std::string* why) {
  if (!entry.is_object()) {
    *why = "a shelf entry is not an object";
    return false;
  }
  const auto onShelf = entry.find("onShelf");
  if (onShelf == entry.end() || !onShelf->is_boolean()) {
    *why = "onShelf missing or not true or false";
    return false;
  }
  out->onShelf = onShelf->get<bool>();
  // onShelf is already written into out when a later check fails. The && chain stops at the first
  // bad field, so why names that field.
  return ReadBook(entry, &out->key, why) && ReadText(entry, "title", &out->title, why) &&
         ReadText(entry, "author", &out->author, why) &&
         ReadStamp(entry, "stamp", &out->stamp, why) && ReadMachine(entry, &out->machine, why);
}

bool ReadProgressEntry(const Json& entry, SyncProgressEntry* out, std::string* why) {
  if (!entry.is_object()) {
    *why = "a progress entry is not an object";
    return false;
  }
  if (!ReadBook(entry, &out->key, why)) return false;
  const auto chapterId = entry.find("chapterId");
  if (chapterId == entry.end() || !chapterId->is_string() ||
      !IsBookId(chapterId->get_ref<const std::string&>())) {
    *why = "chapterId is not a chapter id";
    return false;
  }
  out->place.chapterId = chapterId->get<std::string>();
  const auto fraction = entry.find("fraction");
  // NaN and infinities are refused first; after that the range 0 to 1 includes both ends.
  if (fraction == entry.end() || !fraction->is_number() ||
      !std::isfinite(fraction->get<double>()) || fraction->get<double>() < 0 ||
      fraction->get<double>() > 1) {
    *why = "fraction is not a number from 0 to 1";
    return false;
  }
  out->place.fraction = fraction->get<double>();
  // chapterIndex is read as int64 and narrowed to int only after its range check, and the
  // 10,000,000 bound fits in int.
  std::int64_t index = 0;
  if (!ReadText(entry, "chapterTitle", &out->place.chapterTitle, why) ||
      !ReadInteger(entry, "chapterIndex", 0, kMaxChapterIndex, &index, why) ||
      !ReadInteger(entry, "textOffset", -1, kMaxTextOffset, &out->place.textOffset, why) ||
      !ReadInteger(entry, "readAt", 0, kMaxStampWallMs / 1000, &out->place.updatedAt, why) ||
      !ReadStamp(entry, "stamp", &out->stamp, why) || !ReadMachine(entry, &out->machine, why))
    return false;
  out->place.chapterIndex = static_cast<int>(index);
  return true;
}

bool ReadWhole(std::string_view bytes, SyncFile* file, std::string* why) {
  // The size is checked before any scan or parse, so oversize input is never walked.
  if (bytes.size() > kMaxSyncFileBytes) {
    *why = "larger than " + std::to_string(kMaxSyncFileBytes) + " bytes";
    return false;
  }
  if (!NestingWithinLimit(bytes)) {
    *why = "nested too deep";
    return false;
  }
  // Parses without exceptions; malformed text comes back as a discarded value.
  const Json root = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    *why = "not a JSON object";
    return false;
  }
  const auto format = root.find("format");
  if (format == root.end() || !format->is_string() ||
      format->get_ref<const std::string&>() != kSyncFormat) {
    *why = "not a sync file";
    return false;
  }
  std::int64_t version = 0;
  // Versions from 1 to kSyncFormatVersion are read; a higher version gets its own message.
  if (!ReadInteger(root, "version", 1, kMaxCounter, &version, why)) return false;
  if (version > kSyncFormatVersion) {
    *why = "written by a newer program (version " + std::to_string(version) + ")";
    return false;
  }
  SyncFile read;
  if (!ReadMachine(root, &read.machine, why) || !ReadStamp(root, "clock", &read.clock, why))
    return false;
  const auto shelf = root.find("shelf");
  const auto progress = root.find("progress");
  if (shelf == root.end() || !shelf->is_array() || progress == root.end() ||
      !progress->is_array()) {
    *why = "shelf or progress missing";
    return false;
  }
  if (shelf->size() > kMaxSyncEntries || progress->size() > kMaxSyncEntries) {
    *why = "too many entries";
    return false;
  }
  // One set serves both lists and is cleared between them, so a book may appear once on the shelf
  // and once in progress.
  std::set<BookKey> seen;
  for (const Json& entry : *shelf) {
    SyncShelfEntry read_entry;
    if (!ReadShelfEntry(entry, &read_entry, why)) return false;
    if (!seen.insert(read_entry.key).second) {
      *why = "a book listed twice on the shelf";
      return false;
    }
    read.shelf.push_back(std::move(read_entry));
  }
  seen.clear();
  for (const Json& entry : *progress) {
    SyncProgressEntry read_entry;
    if (!ReadProgressEntry(entry, &read_entry, why)) return false;
    if (!seen.insert(read_entry.key).second) {
      *why = "a book's progress listed twice";
      return false;
    }
    read.progress.push_back(std::move(read_entry));
  }
  *file = std::move(read);
  return true;
}

Json StampJson(const HlcStamp& stamp) {
  // Written as [wallMs, counter], the shape ReadStamp expects.
  return Json::array({stamp.wallMs, stamp.counter});
}

}  // namespace

bool SyncProgressEntry::SamePlace(const SyncProgressEntry& other) const {
  // Compares only the position fields, and fraction exactly. chapterTitle and updatedAt are
  // ignored, so the same place read at another time counts as the same.
  return place.chapterId == other.place.chapterId &&
         place.chapterIndex == other.place.chapterIndex && place.fraction == other.place.fraction &&
         place.textOffset == other.place.textOffset;
}

bool IsMachineId(std::string_view id) {
  // E.g. "0123456789abcdef" passes, while upper-case hex or 15 digits fail.
  if (id.size() != 16) return false;
  for (const char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string SyncFileName(std::string_view machine) {
  return "tavelin-" + std::string(machine) + ".json";
}

std::string MachineOfSyncFileName(std::string_view name) {
  if (!name.starts_with("tavelin-") || !name.ends_with(".json")) return {};
  // Strips the 8-character prefix and the 5-character ".json". A 29-byte name leaves 16
  // characters; other lengths fail IsMachineId.
  const std::string_view machine = name.substr(8, name.size() - 8 - 5);
  return IsMachineId(machine) ? std::string(machine) : std::string();
}

std::string WriteSyncFile(const SyncFile& file) {
  Json shelf = Json::array();
  for (const SyncShelfEntry& entry : file.shelf) {
    shelf.push_back({{"site", GbkToUtf8(entry.key.site)},
                     {"id", GbkToUtf8(entry.key.bookId)},
                     {"title", GbkToUtf8(entry.title)},
                     {"author", GbkToUtf8(entry.author)},
                     {"onShelf", entry.onShelf},
                     {"stamp", StampJson(entry.stamp)},
                     {"machine", entry.machine}});
  }
  Json progress = Json::array();
  for (const SyncProgressEntry& entry : file.progress) {
    progress.push_back({{"site", GbkToUtf8(entry.key.site)},
                        {"id", GbkToUtf8(entry.key.bookId)},
                        {"chapterId", GbkToUtf8(entry.place.chapterId)},
                        {"chapterTitle", GbkToUtf8(entry.place.chapterTitle)},
                        {"chapterIndex", entry.place.chapterIndex},
                        {"fraction", entry.place.fraction},
                        {"textOffset", entry.place.textOffset},
                        {"readAt", entry.place.updatedAt},
                        {"stamp", StampJson(entry.stamp)},
                        {"machine", entry.machine}});
  }
  // format and version are always written as this program's own.
  const Json root = {{"format", kSyncFormat},     {"version", kSyncFormatVersion},
                     {"machine", file.machine},   {"clock", StampJson(file.clock)},
                     {"shelf", std::move(shelf)}, {"progress", std::move(progress)}};
  // Indents by one space. Invalid UTF-8 from conversion is replaced instead of throwing, and the
  // text ends with a newline.
  return root.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool ReadSyncFile(std::string_view bytes, SyncFile* file, GbkText* error) {
  std::string why;
  if (ReadWhole(bytes, file, &why)) return true;
  // why is English text; it is appended to the GBK prefix only when the caller asked for the
  // error.
  if (error != nullptr) *error = "同步文件无效: "_gbk + why;
  return false;
}
