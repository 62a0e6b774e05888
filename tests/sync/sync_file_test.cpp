// The sync file: what is written reads back, and what a hostile or broken
// file holds is refused whole.

#include "sync/sync_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "base/charset.h"
#include "base/gbk_literal.h"

namespace {

using Json = nlohmann::json;

const std::string kMachine = "0123456789abcdef";
const std::string kOther = "fedcba9876543210";

// The sample holds one listed book with GBK title and author, and one removal marker (onShelf
// false, empty texts) from the other machine whose site is a URL with a port. It also holds one
// reading-progress entry for the first book.
SyncFile SampleFile() {
  SyncFile file;
  file.machine = kMachine;
  file.clock = {1'700'000'000'123, 4};
  file.shelf.push_back(
      {{"sample-site", "10001"}, "剑来"_gbk, "烽火"_gbk, true, {1'700'000'000'000, 1}, kMachine});
  file.shelf.push_back(
      {{"https://books.example.com:8443", "42"}, "", "", false, {1'700'000'000'100, 0}, kOther});
  // The fields are, in order, chapterId, chapterTitle, chapterIndex, fraction, updatedAt and
  // textOffset, as the reads below check them.
  ReadingProgress place{"1000012", "第十三章 夜雨"_gbk, 12, 0.375, 1'700'000'000, 5120};
  file.progress.push_back({{"sample-site", "10001"}, place, {1'700'000'000'000, 2}, kMachine});
  return file;
}

TEST(SyncFileTest, WhatIsWrittenReadsBack) {
  const SyncFile file = SampleFile();
  SyncFile read;
  GbkText error;
  // Write then read must round-trip. On failure the GBK error is shown as UTF-8.
  ASSERT_TRUE(ReadSyncFile(WriteSyncFile(file), &read, &error)) << GbkToUtf8(error);
  EXPECT_EQ(read.machine, kMachine);
  EXPECT_EQ(read.clock, file.clock);
  ASSERT_EQ(read.shelf.size(), 2u);
  EXPECT_EQ(read.shelf[0].key, file.shelf[0].key);
  EXPECT_EQ(read.shelf[0].title, "剑来"_gbk);
  EXPECT_EQ(read.shelf[0].author, "烽火"_gbk);
  EXPECT_TRUE(read.shelf[0].onShelf);
  EXPECT_EQ(read.shelf[0].stamp, file.shelf[0].stamp);
  EXPECT_FALSE(read.shelf[1].onShelf);
  EXPECT_EQ(read.shelf[1].machine, kOther);
  EXPECT_EQ(read.shelf[1].key.site, "https://books.example.com:8443");
  ASSERT_EQ(read.progress.size(), 1u);
  const SyncProgressEntry& entry = read.progress[0];
  EXPECT_EQ(entry.place.chapterId, "1000012");
  EXPECT_EQ(entry.place.chapterTitle, "第十三章 夜雨"_gbk);
  EXPECT_EQ(entry.place.chapterIndex, 12);
  EXPECT_DOUBLE_EQ(entry.place.fraction, 0.375);
  EXPECT_EQ(entry.place.textOffset, 5120);
  EXPECT_EQ(entry.place.updatedAt, 1'700'000'000);
  EXPECT_EQ(entry.stamp, (HlcStamp{1'700'000'000'000, 2}));
  // SamePlace must also hold between the entry that was read back and the one that was written.
  EXPECT_TRUE(entry.SamePlace(file.progress[0]));
  // The text says its format and version.
  const Json json = Json::parse(WriteSyncFile(file));
  EXPECT_EQ(json["format"], "tavelin-sync");
  EXPECT_EQ(json["version"], 1);
}

// Each case changes one thing in a valid file. ReadSyncFile must then return false, leave the
// output file untouched and give a non-empty error.
TEST(SyncFileTest, ABrokenOrHostileFileIsRefusedWhole) {
  const Json valid = Json::parse(WriteSyncFile(SampleFile()));
  using Change = std::function<void(Json&)>;
  struct {
    const char* what;
    Change change;
  } const cases[] = {
      {"another format", [](Json& j) { j["format"] = "tavelin-shelf"; }},
      {"a newer version", [](Json& j) { j["version"] = 2; }},
      {"a version as text", [](Json& j) { j["version"] = "1"; }},
      {"no machine", [](Json& j) { j.erase("machine"); }},
      {"a machine that is a path", [](Json& j) { j["machine"] = "../../../etc/pas"; }},
      {"a site that is a local file", [](Json& j) { j["shelf"][0]["site"] = "file:///etc"; }},
      {"a site that climbs", [](Json& j) { j["shelf"][0]["site"] = "http://a.example/x/../y"; }},
      {"a site with a user", [](Json& j) { j["shelf"][0]["site"] = "http://u@a.example"; }},
      {"a book id that is a path", [](Json& j) { j["shelf"][0]["id"] = "../../etc/passwd"; }},
      {"an empty book id", [](Json& j) { j["progress"][0]["id"] = ""; }},
      {"a book id as a number", [](Json& j) { j["progress"][0]["id"] = 10001; }},
      {"a chapter id with a command", [](Json& j) { j["progress"][0]["chapterId"] = "1;rm -rf"; }},
      {"a title too long", [](Json& j) { j["shelf"][0]["title"] = std::string(401, 'x'); }},
      {"a title with a line break", [](Json& j) { j["shelf"][0]["title"] = "a\nb"; }},
      {"a chapter title with markup and a NUL",
       [](Json& j) { j["progress"][0]["chapterTitle"] = std::string("<b>\0</b>", 8); }},
      {"a fraction beyond 1", [](Json& j) { j["progress"][0]["fraction"] = 2.5; }},
      {"a fraction as text", [](Json& j) { j["progress"][0]["fraction"] = "0.5"; }},
      {"a negative chapter index", [](Json& j) { j["progress"][0]["chapterIndex"] = -1; }},
      {"a text offset below -1", [](Json& j) { j["progress"][0]["textOffset"] = -5; }},
      {"a stamp of one number", [](Json& j) { j["progress"][0]["stamp"] = {5}; }},
      {"a negative stamp",
       [](Json& j) {
         // This stamp list is valid JSON but has a negative time.
         j["shelf"][0]["stamp"] = {-1, 0};
       }},
      {"a stamp beyond any time",
       [](Json& j) {
         // 2 to the power 62 as a time.
         j["clock"] = {std::uint64_t{1} << 62, 0};
       }},
      {"onShelf as text", [](Json& j) { j["shelf"][0]["onShelf"] = "yes"; }},
      {"a book twice on the shelf", [](Json& j) { j["shelf"][1] = j["shelf"][0]; }},
      {"a book's progress twice", [](Json& j) { j["progress"].push_back(j["progress"][0]); }},
      {"a shelf that is no list", [](Json& j) { j["shelf"] = Json::object(); }},
      {"an entry that is no object", [](Json& j) { j["progress"][0] = 7; }},
      {"a missing progress list", [](Json& j) { j.erase("progress"); }},
      {"an entry without its machine", [](Json& j) { j["progress"][0].erase("machine"); }},
      {"too many entries",
       [](Json& j) {
         // This adds kMaxSyncEntries + 1 entries, each with its own id, so the refusal comes from
         // the count and not from a repeated book.
         Json& shelf = j["shelf"];
         for (std::size_t i = 0; i <= kMaxSyncEntries; ++i) {
           Json entry = shelf[0];
           entry["id"] = std::to_string(100000 + i);
           shelf.push_back(entry);
         }
       }},
  };
  for (const auto& c : cases) {
    Json changed = valid;
    c.change(changed);
    SyncFile file = SampleFile();
    // A sentinel value: if it is still there after a refused read, nothing from the file was
    // written into the output.
    file.machine = "untouched";
    GbkText error;
    EXPECT_FALSE(ReadSyncFile(changed.dump(), &file, &error)) << c.what;
    EXPECT_EQ(file.machine, "untouched") << c.what;
    EXPECT_NE(error, "") << c.what;
  }
  // The valid file itself passes, so each case fails for its own change.
  SyncFile file;
  // The unchanged file is accepted. This shows that each refusal above comes from its own change.
  EXPECT_TRUE(ReadSyncFile(valid.dump(), &file));
}

// These inputs are refused at the level of the raw text: not JSON, not an object, bad UTF-8,
// nested too deep, or too large.
TEST(SyncFileTest, TextsThatAreNoFileOrTooLargeAreRefused) {
  const std::string valid = WriteSyncFile(SampleFile());
  struct {
    const char* what;
    std::string text;
  } const cases[] = {
      {"empty", ""},
      {"not JSON", "<html>502 Bad Gateway</html>"},
      {"cut short", valid.substr(0, valid.size() / 2)},
      {"a list", "[]"},
      {"invalid UTF-8", "{\"format\": \"tavelin-sync\", \"x\": \"\xff\xfe\"}"},
      {"nested deep", std::string(100000, '[') + std::string(100000, ']')},
      {"larger than the cap", valid + std::string(kMaxSyncFileBytes, ' ')},
  };
  // "larger than the cap" is the valid text followed by kMaxSyncFileBytes spaces. It is still
  // valid JSON, so only its size can get it refused.
  for (const auto& c : cases) {
    SyncFile file;
    EXPECT_FALSE(ReadSyncFile(c.text, &file)) << c.what;
    // An empty shelf shows that nothing was filled in before the refusal.
    EXPECT_TRUE(file.shelf.empty()) << c.what;
  }
}

TEST(SyncFileTest, OnlyPlainSyncFileNamesNameAMachine) {
  // SyncFileName builds the file name from the machine id. MachineOfSyncFileName reverses it only
  // for that exact form and gives "" for anything else: a temporary ".part" name, upper-case hex,
  // a 15-character id, or a path.
  EXPECT_EQ(SyncFileName(kMachine), "tavelin-0123456789abcdef.json");
  struct {
    const char* name;
    const char* machine;
  } const cases[] = {
      {"tavelin-0123456789abcdef.json", "0123456789abcdef"},
      {".tavelin-0123456789abcdef.json.part", ""},
      {"tavelin-0123456789ABCDEF.json", ""},
      {"tavelin-0123456789abcde.json", ""},
      {"tavelin-../../0123456789.json", ""},
      {"notes.txt", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MachineOfSyncFileName(c.name), c.machine) << c.name;
}

}  // namespace
