/*
 * Tests the INI reader and writer through ReadIniValue, WriteIniValue and WriteIniValues,
 * comparing results with the exact bytes the file holds afterwards. Each test works in the
 * fixture's root_ folder. Where it needs a starting file it writes one with WriteFile, then
 * compares ReadFile output with spelled-out text, so line ends, key order and spacing are all
 * pinned down. The cases cover name matching, line-end styles, quoting, value length limits, file
 * modes, concurrent writers, failed writes and whether one multi-key write matches a series of
 * single writes.
 */
#include "store/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/gbk_literal.h"
#include "store_test_env.h"

namespace {

// Fixture that adds one scratch file path; root_ and the file helpers come from the inherited
// StoreTest.
class IniFileTest : public StoreTest {
 protected:
  // Built from root_ on each call; tests that need more files name them beside this one.
  std::string Path() const { return root_ + "/test.ini"; }
};

// Every kind of miss gives an empty string rather than an error: no file, no section, no key, and
// a path naming a folder. Since an empty value also reads back as "", an empty result cannot tell
// a missing key from an empty one.
TEST_F(IniFileTest, MissingFileSectionOrKeyReadsEmpty) {
  EXPECT_EQ(ReadIniValue(Path(), "user", "username"), "");
  ASSERT_TRUE(WriteIniValue(Path(), "user", "username", "alice"));
  EXPECT_EQ(ReadIniValue(Path(), "user", "username"), "alice");
  EXPECT_EQ(ReadIniValue(Path(), "user", "password"), "");
  EXPECT_EQ(ReadIniValue(Path(), "other", "username"), "");
  EXPECT_EQ(ReadIniValue(root_ + "/missing.ini", "user", "username"), "");
  EXPECT_EQ(ReadIniValue(root_, "user", "username"), "");  // a folder is no file
}

// Pins the bookmark layout: four writes into section "0" make one header and four lines in write
// order, each ended by CR LF because a new file gets CR LF. Rewriting two keys keeps all four
// lines where they were and changes only those two values.
TEST_F(IniFileTest, BookmarkFileHasTheFourKeysInOrderWithCrLf) {
  const std::string file = root_ + "/1234.ini";
  ASSERT_TRUE(WriteIniValue(file, "0", "书名"_gbk, "斗破苍穹"_gbk));
  ASSERT_TRUE(WriteIniValue(file, "0", "章节名"_gbk, "第三章 云岚"_gbk));
  ASSERT_TRUE(WriteIniValue(file, "0", "ID", "1234"));
  ASSERT_TRUE(WriteIniValue(file, "0", "章节数"_gbk, "2"));
  EXPECT_EQ(ReadFile(file), "[0]\r\n" + "书名"_gbk + "=" + "斗破苍穹"_gbk + "\r\n" + "章节名"_gbk +
                                "=" + "第三章 云岚"_gbk + "\r\nID=1234\r\n" + "章节数"_gbk +
                                "=2\r\n");

  // Setting the bookmark again replaces the values in place.
  ASSERT_TRUE(WriteIniValue(file, "0", "章节名"_gbk, "第一章"_gbk));
  ASSERT_TRUE(WriteIniValue(file, "0", "章节数"_gbk, "0"));
  EXPECT_EQ(ReadFile(file), "[0]\r\n" + "书名"_gbk + "=" + "斗破苍穹"_gbk + "\r\n" + "章节名"_gbk +
                                "=" + "第一章"_gbk + "\r\nID=1234\r\n" + "章节数"_gbk + "=0\r\n");
  EXPECT_EQ(ReadIniValue(file, "0", "章节名"_gbk), "第一章"_gbk);
}

// Section and key names match without regard to Latin case ("first" finds [First], "b" finds "B =
// 2"), but the file keeps its own spelling of the name. A replaced line is rewritten as key=value
// with no blanks around "=". A new key goes after the last key of its section, before the blank
// line that follows it, and a new section is appended at the end. The leading comment line is
// kept.
TEST_F(IniFileTest, KeysKeepTheirPlaceNewKeysGoAtTheEndOfTheirSection) {
  WriteFile(Path(),
            "; settings\r\n"
            "[First]\r\n"
            "a=1\r\n"
            "B = 2\r\n"
            "\r\n"
            "[second]\r\n"
            "c=3\r\n");
  ASSERT_TRUE(WriteIniValue(Path(), "first", "b", "two"));  // existing key, other case
  ASSERT_TRUE(WriteIniValue(Path(), "FIRST", "new", "x"));  // new key: end of [First]
  ASSERT_TRUE(WriteIniValue(Path(), "second", "d", "4"));   // new key: end of the file
  ASSERT_TRUE(WriteIniValue(Path(), "third", "e", "5"));    // new section at the end
  EXPECT_EQ(ReadFile(Path()),
            "; settings\r\n"
            "[First]\r\n"
            "a=1\r\n"
            "B=two\r\n"
            "new=x\r\n"
            "\r\n"
            "[second]\r\n"
            "c=3\r\n"
            "d=4\r\n"
            "[third]\r\n"
            "e=5\r\n");
  EXPECT_EQ(ReadIniValue(Path(), "First", "B"), "two");
  EXPECT_EQ(ReadIniValue(Path(), "fIrSt", "NEW"), "x");
}

// A file using LF alone reads normally, and the added line takes LF. A missing final line end is
// supplied on write, so "k=v" gains a "\n".
TEST_F(IniFileTest, LfFilesAreReadAndStayLf) {
  WriteFile(Path(), "[user]\nusername=bob\n[other]\nk=v");
  EXPECT_EQ(ReadIniValue(Path(), "user", "username"), "bob");
  EXPECT_EQ(ReadIniValue(Path(), "other", "k"), "v");
  ASSERT_TRUE(WriteIniValue(Path(), "user", "password", "pw"));
  EXPECT_EQ(ReadFile(Path()), "[user]\nusername=bob\npassword=pw\n[other]\nk=v\n");
}

// Each file in the table must give the same reads, then one key is added and the whole file must
// equal afterWrite. Written files use the first line end found. The mixed case starts with CR, so
// every line comes back ended by CR, including those that had LF or CR LF. A file whose last line
// lacks an end gains one.
TEST_F(IniFileTest, CrLfAndLoneCrLineEndsAreReadAlikeAndKeptOnWrite) {
  struct Case {
    const char* name;
    std::string content;
    std::string afterWrite;  // after password=pw is added to [user]
  } cases[] = {
      {"CR LF", "[user]\r\nusername=bob\r\n[other]\r\nk=v\r\n",
       "[user]\r\nusername=bob\r\npassword=pw\r\n[other]\r\nk=v\r\n"},
      {"LF", "[user]\nusername=bob\n[other]\nk=v\n",
       "[user]\nusername=bob\npassword=pw\n[other]\nk=v\n"},
      {"CR", "[user]\rusername=bob\r[other]\rk=v\r",
       "[user]\rusername=bob\rpassword=pw\r[other]\rk=v\r"},
      {"CR, no last line end", "[user]\rusername=bob\r[other]\rk=v",
       "[user]\rusername=bob\rpassword=pw\r[other]\rk=v\r"},
      // Mixed ends: every kind ends a line; new lines take the first one's.
      {"mixed", "[user]\rusername=bob\n[other]\r\nk=v\n",
       "[user]\rusername=bob\rpassword=pw\r[other]\rk=v\r"},
  };
  for (const auto& c : cases) {
    WriteFile(Path(), c.content);
    EXPECT_EQ(ReadIniValue(Path(), "user", "username"), "bob") << c.name;
    EXPECT_EQ(ReadIniValue(Path(), "other", "k"), "v") << c.name;
    // The key k exists only in [other]; this lookup must stop at the end of [user] rather than run
    // into the next section.
    EXPECT_EQ(ReadIniValue(Path(), "user", "k"), "") << c.name;
    ASSERT_TRUE(WriteIniValue(Path(), "user", "password", "pw")) << c.name;
    EXPECT_EQ(ReadFile(Path()), c.afterWrite) << c.name;
    EXPECT_EQ(ReadIniValue(Path(), "user", "password"), "pw") << c.name;
    EXPECT_EQ(ReadIniValue(Path(), "other", "k"), "v") << c.name;
  }
}

// Lines written by hand: blanks around headers, keys and values are trimmed. One pair of matching
// double or single quotes is removed, but a lone opening quote stays. A line without "=" reads
// empty, only the first "=" splits, so "eq" gives "a=b", and of two equal keys the first wins. A
// key above the first header is not found in [sec].
TEST_F(IniFileTest, HandWrittenLinesAreReadAsProfileFilesAre) {
  WriteFile(Path(),
            "orphan=before any section\r\n"
            "  [ Sec ]  \r\n"
            "  spaced   =   value with blanks inside  \r\n"
            "dq=\"quoted\"\r\n"
            "sq='single'\r\n"
            "half=\"open\r\n"
            "bare\r\n"
            "eq=a=b\r\n"
            "dup=first\r\n"
            "dup=second\r\n"
            "[sec]\r\n"
            "other=in the second section of that name\r\n");
  struct Case {
    const char* section;
    const char* key;
    std::string expected;
  } cases[] = {
      {"Sec", "spaced", "value with blanks inside"},
      {"sec", "dq", "quoted"},
      {"sec", "sq", "single"},
      {"sec", "half", "\"open"},
      {"sec", "bare", ""},
      {"sec", "eq", "a=b"},
      {"sec", "dup", "first"},
      {"sec", "other", ""},  // only the first section of a name is looked in
      {"sec", "orphan", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadIniValue(Path(), c.section, c.key), c.expected) << c.key;
  }
}

// Path, section and key lose leading blanks and control characters before use (space, tab, 0x01
// and newline here), names also lose trailing blanks, and a name ends at a zero byte. So "
// \x01sec" written here is found later as "sec".
TEST_F(IniFileTest, LeadingBlanksAndControlCharactersOfNamesAreSkipped) {
  ASSERT_TRUE(WriteIniValue(" \t" + Path(), " \x01sec", "\t key ", "v"));
  EXPECT_EQ(ReadIniValue(Path(), "sec", "key"), "v");
  EXPECT_EQ(ReadIniValue("  " + Path(), "\n\tsec  ", "  key\t"), "v");
  EXPECT_EQ(ReadIniValue(Path(), std::string("sec\0junk", 8), "key"), "v");  // ends at a zero byte

  // Both an empty string and one made only of skipped characters count as blank: reads give "" and
  // writes fail. The final read shows the refused writes changed nothing.
  for (const std::string& blank : {std::string(), std::string(" \t\x02")}) {
    EXPECT_EQ(ReadIniValue(blank, "sec", "key"), "");
    EXPECT_EQ(ReadIniValue(Path(), blank, "key"), "");
    EXPECT_EQ(ReadIniValue(Path(), "sec", blank), "");
    EXPECT_FALSE(WriteIniValue(Path(), blank, "key", "w"));
    EXPECT_FALSE(WriteIniValue(Path(), "sec", blank, "w"));
  }
  EXPECT_EQ(ReadIniValue(Path(), "sec", "key"), "v");
}

// Names that would change the file's structure are refused, and the file stays byte for byte as
// before. These are a key containing "=", a key shaped like a header, any name with a line break,
// and section names whose final bytes would swallow the written "]" into a double-byte character.
TEST_F(IniFileTest, NamesThatWouldBreakTheFileAreRefused) {
  ASSERT_TRUE(WriteIniValue(Path(), "s", "k", "v"));
  const std::string before = ReadFile(Path());
  EXPECT_FALSE(WriteIniValue(Path(), "s", "a=b", "v"));
  EXPECT_FALSE(WriteIniValue(Path(), "s", "[x]", "v"));
  EXPECT_FALSE(WriteIniValue(Path(), "s", "a\nb", "v"));
  EXPECT_FALSE(WriteIniValue(Path(), "s\r\n[t", "k", "v"));
  // A section whose last byte starts a double-byte character: in "[s\x81]"
  // the "]" would be that character's second byte and the line no header
  // ("[a]\x81]" would even be the header of section "a").
  EXPECT_FALSE(WriteIniValue(Path(), "s\x81", "k", "v"));
  EXPECT_FALSE(WriteIniValue(Path(), "a]\x81", "k", "v"));
  EXPECT_FALSE(WriteIniValue(Path(), "\xD6\xD0\xD6", "k", "v"));
  EXPECT_EQ(ReadFile(Path()), before);
  EXPECT_EQ(ReadIniValue(Path(), "a", "k"), "");
}

TEST_F(IniFileTest, GbkNamesMatchByteForByteLatinLettersIgnoreCase) {
  // B0 41 and B0 61 are two different characters whose second bytes are the
  // letters A and a: they must not be taken for each other.
  const std::string upperTrail = "\xB0\x41", lowerTrail = "\xB0\x61";
  // The section names differ only in Latin case (Ab, aB, AB, ab) and so name one section. The two
  // keys differ only in a second byte and stay separate, so the second write adds a key instead of
  // replacing "one".
  ASSERT_TRUE(WriteIniValue(Path(), "用户"_gbk + "Ab", upperTrail, "one"));
  EXPECT_EQ(ReadIniValue(Path(), "用户"_gbk + "aB", upperTrail), "one");
  EXPECT_EQ(ReadIniValue(Path(), "用户"_gbk + "aB", lowerTrail), "");
  ASSERT_TRUE(WriteIniValue(Path(), "用户"_gbk + "AB", lowerTrail, "two"));
  EXPECT_EQ(ReadIniValue(Path(), "用户"_gbk + "ab", upperTrail), "one");
  EXPECT_EQ(ReadIniValue(Path(), "用户"_gbk + "ab", lowerTrail), "two");

  // A section name whose last character has "]" as its second byte.
  const std::string bracketTrail = "\x81]";
  // The value is found only if reading takes this "]" as part of the character, not as the
  // header's closing bracket.
  ASSERT_TRUE(WriteIniValue(Path(), bracketTrail, "k", "three"));
  EXPECT_EQ(ReadIniValue(Path(), bracketTrail, "k"), "three");
}

// Values that would read differently if written as they are: blanks at either end and quote pairs
// would be lost to the trimming and unquoting shown earlier. The writer must store them in a form
// the reader turns back into the same bytes. The last entry has second bytes equal to "\" and "|".
TEST_F(IniFileTest, ValuesReadBackAsWritten) {
  const std::string values[] = {
      "",
      "plain",
      " leading blank",
      "trailing blank\t",
      "\"quoted\"",
      "'single'",
      "\"",
      "a=b;c",
      "[not a section]",
      "斗破苍穹 第一章"_gbk,
      "\xB0\x5C\xB0\x7C",  // second bytes "\" and "|"
  };
  for (const auto& value : values) {
    ASSERT_TRUE(WriteIniValue(Path(), "s", "k", value)) << value;
    EXPECT_EQ(ReadIniValue(Path(), "s", "k"), value) << value;
  }
  // A value stays on one line: line breaks become blanks, nothing else is added.
  ASSERT_TRUE(WriteIniValue(Path(), "s", "k", "line\r\n[s]\nk=injected"));
  // Each CR and each LF becomes one blank, so CR LF gives two. The whole-file check shows the
  // section still has a single key and no second header.
  EXPECT_EQ(ReadIniValue(Path(), "s", "k"), "line  [s] k=injected");
  EXPECT_EQ(ReadFile(Path()), "[s]\r\nk=line  [s] k=injected\r\n");
}

// The limit is 10239 bytes: a longer value is cut to that length, and a value of exactly that
// length is kept. In the GBK case, 5120 two-byte characters make 10240 bytes and the last would
// end past the limit. The cut therefore falls at 10238, the end of the 5119th character, rather
// than inside the last character.
TEST_F(IniFileTest, LongValuesAreCutAt10239BytesOnACharacterBoundary) {
  ASSERT_TRUE(WriteIniValue(Path(), "s", "ascii", std::string(10239, 'a') + "bc"));
  EXPECT_EQ(ReadIniValue(Path(), "s", "ascii"), std::string(10239, 'a'));
  ASSERT_TRUE(WriteIniValue(Path(), "s", "exact", std::string(10239, 'x')));
  EXPECT_EQ(ReadIniValue(Path(), "s", "exact"), std::string(10239, 'x'));

  // 5120 double-byte characters: the 5120th would end at byte 10240.
  std::string chinese;
  for (int i = 0; i < 5120; ++i) chinese += "中"_gbk;
  ASSERT_TRUE(WriteIniValue(Path(), "s", "gbk", chinese));
  EXPECT_EQ(ReadIniValue(Path(), "s", "gbk"), chinese.substr(0, 10238));
}

// A write creates a missing file but fails when its folder is missing, and does not create that
// folder.
TEST_F(IniFileTest, FileIsCreatedButNotItsFolder) {
  const std::string file = root_ + "/no-such-folder/user.ini";
  EXPECT_FALSE(WriteIniValue(file, "user", "username", "x"));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/no-such-folder"));
}

// Modes come from stat, masked to the permission bits. kOwnerOnly gives a new file 0600 and keeps
// it 0600 on later writes. Without it, a new file follows the umask, 022 giving 0644. An existing
// file keeps its mode even under kOwnerOnly, as the 0640 case shows.
TEST_F(IniFileTest, OwnerOnlyFilesAndKeptModes) {
  auto modeOf = [](const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  };
  const std::string secret = root_ + "/user.ini";
  ASSERT_TRUE(WriteIniValue(secret, "user", "password", "pw", NewFileAccess::kOwnerOnly));
  EXPECT_EQ(modeOf(secret), 0600u);
  ASSERT_TRUE(WriteIniValue(secret, "user", "username", "u", NewFileAccess::kOwnerOnly));
  EXPECT_EQ(modeOf(secret), 0600u);

  // The umask is set so the expected 0644 does not depend on the mask the tests run under; the old
  // mask is put back afterwards.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(WriteIniValue(Path(), "s", "k", "v"));
  EXPECT_EQ(modeOf(Path()), 0644u);
  ASSERT_EQ(::chmod(Path().c_str(), 0640), 0);
  ASSERT_TRUE(WriteIniValue(Path(), "s", "k", "w", NewFileAccess::kOwnerOnly));
  EXPECT_EQ(modeOf(Path()), 0640u);  // an existing file keeps its mode
  ::umask(mask);
}

// Four threads each add 40 distinct keys to one file at the same time, and every key must read
// back afterwards. If a write read the file before another thread's change landed and then
// replaced it, that key would be lost, so this passes only if overlapping writes drop nothing.
TEST_F(IniFileTest, WritesFromManyThreadsLoseNoKey) {
  constexpr int kThreads = 4, kKeys = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int k = 0; k < kKeys; ++k) {
        WriteIniValue(Path(), "s", "t" + std::to_string(t) + "k" + std::to_string(k),
                      std::to_string(t * 1000 + k));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeys; ++k) {
      EXPECT_EQ(ReadIniValue(Path(), "s", "t" + std::to_string(t) + "k" + std::to_string(k)),
                std::to_string(t * 1000 + k));
    }
  }
}

// With the folder read-only (0500) the write must fail, the file must keep its old bytes, and the
// folder must hold only that one file, so nothing half-written is left beside it. Root is not
// stopped by folder permissions, hence the skip. The folder mode is restored before the checks.
TEST_F(IniFileTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root";
  const std::string folder = root_ + "/locked";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/user.ini";
  ASSERT_TRUE(WriteIniValue(file, "user", "username", "old"));
  const std::string before = ReadFile(file);
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  EXPECT_FALSE(WriteIniValue(file, "user", "username", "new"));
  ::chmod(folder.c_str(), 0700);
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
}

// Several keys in one write give the file exactly the bytes that one write per
// key gives it, whatever the file held before.
TEST_F(IniFileTest, OneStepWriteGivesTheBytesOfOneWritePerKey) {
  // The four bookmark keys, in the order the single writes place them.
  const std::vector<IniKeyValue> bookmark = {{"书名"_gbk, "斗破苍穹"_gbk},
                                             {"章节名"_gbk, "第三章 云岚"_gbk},
                                             {"ID", "1234"},
                                             {"章节数"_gbk, "2"}};
  const std::vector<IniKeyValue> tricky = {
      {"Existing", "new value"},  // an existing key of another spelling keeps its place
      {"fresh", " padded "},      // a new key, quoted for its blanks
      {"FRESH", "again"},         // the key just added, found again
      {" \tspaced ", "line\r\nbreak"},
      {"empty", ""},
  };
  // Each case starts two files from the same content (or none), then writes the list key by key
  // into one and in a single call into the other. Bytes and every read-back must match. So the
  // one-step write must apply the keys in list order, let later entries find keys added by earlier
  // ones, and with duplicate sections use the first.
  struct Case {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file yet
    std::string section;
    std::vector<IniKeyValue> values;
  } cases[] = {
      {"new bookmark", std::nullopt, "0", bookmark},
      {"bookmark set again",
       "[0]\r\n" + "书名"_gbk + "=old\r\n" + "章节名"_gbk + "=old\r\nID=1234\r\n" + "章节数"_gbk +
           "=9\r\n",
       "0", bookmark},
      {"bookmark among other sections",
       "; kept\r\n[other]\r\nk=v\r\n\r\n[0]\r\nid=77\r\n\r\n[last]\r\nx=1\r\n", "0", bookmark},
      {"bookmark without a final line end", "[prefs]\r\ntheme=dark", "0", bookmark},
      {"lf file, section of another case",
       "[First]\nexisting=1\nother=2\n\n[Second]\nfresh=not this one\n", "first", tricky},
      {"section missing", "[a]\r\nb=c\r\n", "new", tricky},
      {"empty file", "", "s", tricky},
      {"duplicate sections: the first one", "[s]\r\nx=1\r\n[S]\r\nEXISTING=2\r\n", "s", tricky},
  };
  for (const Case& c : cases) {
    const std::string single = root_ + "/single.ini", together = root_ + "/together.ini";
    std::filesystem::remove(single);
    std::filesystem::remove(together);
    if (c.before) {
      WriteFile(single, *c.before);
      WriteFile(together, *c.before);
    }
    for (const IniKeyValue& entry : c.values) {
      ASSERT_TRUE(WriteIniValue(single, c.section, entry.key, entry.value)) << c.name;
    }
    ASSERT_TRUE(WriteIniValues(together, c.section, c.values)) << c.name;
    EXPECT_EQ(ReadFile(together), ReadFile(single)) << c.name;
    for (const IniKeyValue& entry : c.values) {
      EXPECT_EQ(ReadIniValue(together, c.section, entry.key),
                ReadIniValue(single, c.section, entry.key))
          << c.name << ": " << entry.key;
    }
  }
  // The new bookmark, spelled out.
  ASSERT_TRUE(WriteIniValues(Path(), "0", bookmark));
  EXPECT_EQ(ReadFile(Path()), "[0]\r\n" + "书名"_gbk + "=" + "斗破苍穹"_gbk + "\r\n" +
                                  "章节名"_gbk + "=" + "第三章 云岚"_gbk + "\r\nID=1234\r\n" +
                                  "章节数"_gbk + "=2\r\n");
}

// One key that a single write would refuse refuses the whole list: none of
// the other keys is written either.
TEST_F(IniFileTest, OneStepWriteRefusesTheWholeListForOneBadKey) {
  // A bad key, a bad section or an empty list fails the whole call before anything is written. The
  // file is compared after every case, so even the valid "good" key listed first must not appear.
  // A blank path and a path whose folder is missing also fail.
  const std::string before = "[s]\r\nkept=1\r\n";
  struct Case {
    const char* name;
    std::string section;
    std::vector<IniKeyValue> values;
  } cases[] = {
      {"key with =", "s", {{"good", "1"}, {"a=b", "2"}}},
      {"key opening a section", "s", {{"good", "1"}, {"[x]", "2"}}},
      {"key with a line break", "s", {{"good", "1"}, {"a\nb", "2"}, {"later", "3"}}},
      {"blank key", "s", {{"good", "1"}, {" \t", "2"}}},
      {"section with a line break", "s\r\n[t", {{"good", "1"}}},
      {"blank section", " ", {{"good", "1"}}},
      {"no keys at all", "s", {}},
  };
  WriteFile(Path(), before);
  for (const Case& c : cases) {
    EXPECT_FALSE(WriteIniValues(Path(), c.section, c.values)) << c.name;
    EXPECT_EQ(ReadFile(Path()), before) << c.name;
  }
  EXPECT_FALSE(WriteIniValues(" ", "s", {{"good", "1"}}));
  EXPECT_FALSE(WriteIniValues(root_ + "/missing/f.ini", "s", {{"good", "1"}}));
}

// A user.ini that was readable by others is made private by the save that
// puts a password into it; ordinary owner-only files keep a mode they have.
TEST_F(IniFileTest, OwnerOnlyAlwaysNarrowsAnExistingMode) {
  // kOwnerOnlyAlways narrows an existing 0644 file to 0600, unlike kOwnerOnly, which keeps an
  // existing mode. The content check shows username replaced in place and password appended after
  // it.
  const std::string secret = root_ + "/user.ini";
  WriteFile(secret, "[user]\r\nusername=old\r\n");
  ASSERT_EQ(::chmod(secret.c_str(), 0644), 0);
  ASSERT_TRUE(WriteIniValues(secret, "user", {{"username", "u"}, {"password", "pw"}},
                             NewFileAccess::kOwnerOnlyAlways));
  struct stat info {};
  ASSERT_EQ(::stat(secret.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile(secret), "[user]\r\nusername=u\r\npassword=pw\r\n");
}

}  // namespace
