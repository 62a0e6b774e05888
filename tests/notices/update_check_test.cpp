#include "notices/update_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/version.h"
#include "notice_test_support.h"
#include "test_paths.h"

namespace {

const std::string kVersionPath = "/ad/bookwisp/up/update.xml";

// A version file in GBK; `attributes` is the UTF-8 attribute text of 版本信息.
ByteString VersionFile(const std::string& attributes) {
  return Gbk("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<最新版本>\r\n  <版本信息 " +
             attributes + "/>\r\n</最新版本>\r\n");
}

ByteString ReadFixture(const std::string& name) {
  const std::string path = std::string(TAVELIN_TEST_DATA_DIR) + "/notices/version_file/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  return ByteString(std::istreambuf_iterator<char>(in), {});
}

TEST(CheckForUpdate, SameVersionShowsNothing) {
  NoticeServer server;
  server.Serve(kVersionPath, VersionFile("版本号=\"0.9.3\" 版本名称=\"夏季版\" 升级说明=\"无\" "
                                         "下载地址=\"http://n.example/d.zip\""));
  ScopedRecordingSeam seam;
  EXPECT_EQ(CheckForUpdate(server.BaseUrl()), UpdateCheckResult::kCurrent);
  EXPECT_TRUE(seam->CallOrder().empty());
  EXPECT_EQ(server.RequestedPaths(), std::vector<std::string>{kVersionPath});
}

TEST(CheckForUpdate, AnotherVersionIsAnnouncedOpenedAndEndsTheProgram) {
  NoticeServer server;
  server.Serve(kVersionPath, ReadFixture("update_newer.xml"));
  ScopedRecordingSeam seam;
  EXPECT_EQ(CheckForUpdate(server.BaseUrl()), UpdateCheckResult::kAnnounced);

  ASSERT_EQ(seam->Messages().size(), 1u);
  const RecordingSeam::Message message = seam->Messages()[0];
  // "#HHF" becomes a line break; the same marker in lower case stays.
  EXPECT_EQ(message.text, Gbk("\r\n发现有新的版本 0.9.4 秋季版\r\n更新说明：\r\n"
                              "修正了章节列表的错误。\r\n新增书签同步。#hhf保持原样"));
  EXPECT_EQ(message.title, "") << "the program's caption is the title";
  EXPECT_EQ(message.icon, MessageIcon::kInformation);
  EXPECT_EQ(seam->OpenedUrls(),
            std::vector<GbkText>{"http://notice.example/down/tavelin-0.9.4.zip"});
  EXPECT_EQ(seam->EndCodes(), std::vector<int>{0});
  EXPECT_EQ(seam->CallOrder(), (std::vector<std::string>{"message", "open", "end"}));
}

TEST(CheckForUpdate, ADownloadAddressThatIsNoWebAddressIsNotOpened) {
  for (const std::string address : {"file:///etc/passwd", "javascript:alert(1)", "/etc/passwd"}) {
    SCOPED_TRACE(address);
    NoticeServer server;
    server.Serve(kVersionPath, VersionFile("版本号=\"0.9.4\" 版本名称=\"秋季版\" 升级说明=\"无\" "
                                           "下载地址=\"" +
                                           address + "\""));
    ScopedRecordingSeam seam;
    CheckForUpdate(server.BaseUrl());
    EXPECT_TRUE(seam->OpenedUrls().empty());
    // The announcement, then a word about the address instead of opening it.
    ASSERT_EQ(seam->Messages().size(), 2u);
    EXPECT_NE(seam->Messages()[1].text.find(address), std::string::npos);
    EXPECT_EQ(seam->Messages()[1].icon, MessageIcon::kError);
  }
}

TEST(CheckForUpdate, OnlyAStrictlyNewerVersionIsAnnounced) {
  // The program is 0.9.3. Versions are dotted numbers compared as numbers;
  // an older or equal one says nothing and leaves the program running.
  struct Case {
    std::string version;
    bool announced;
  } cases[] = {
      {"0.9.4", true},
      {"0.9.10", true},
      {"0.10", true},
      {"1", true},
      {"0.9.3.1", true},
      {"0.9.30", true},
      {"10.0.0", true},
      {"0.9.3", false},
      {"0.9.3.0", false},
      {"0.9.03", false},
      {"0.9.2", false},
      {"0.9", false},
      {"0.8.99", false},
      {"0", false},
      {"0.0.0.0", false},
      {"00000000000000000000000.9.3", false},
      {"0.9.99999999999999999999999", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    NoticeServer server;
    server.Serve(kVersionPath,
                 VersionFile("版本号=\"" + c.version + "\" 下载地址=\"http://n.example/new\""));
    ScopedRecordingSeam seam;
    if (c.announced) {
      EXPECT_EQ(CheckForUpdate(server.BaseUrl()), UpdateCheckResult::kAnnounced);
      ASSERT_EQ(seam->Messages().size(), 1u);
      EXPECT_EQ(seam->Messages()[0].text,
                Gbk("\r\n发现有新的版本 " + c.version + " \r\n更新说明：\r\n"));
      EXPECT_EQ(seam->OpenedUrls(), std::vector<GbkText>{"http://n.example/new"});
      EXPECT_EQ(seam->EndCodes(), std::vector<int>{0});
    } else {
      EXPECT_EQ(CheckForUpdate(server.BaseUrl()), UpdateCheckResult::kCurrent);
      EXPECT_TRUE(seam->CallOrder().empty());
    }
  }
}

TEST(CompareVersions, DottedNumbersComparedAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    std::optional<int> order;  // the sign of the answer; nothing: unreadable
  } cases[] = {
      {"0.9.10", "0.9.9", 1},
      {"0.9.9", "0.9.3", 1},
      {"0.9.3", "0.9.10", -1},
      {"0.9.3", "0.9.3", 0},
      {"0.9.3.0", "0.9.3", 0},
      {"0.9.3", "0.9.3.0.0", 0},
      {"0.9.3.0.1", "0.9.3", 1},
      {"1", "0.99.99", 1},
      {"007", "7", 0},
      {"123456789012345678901234567890", "123456789012345678901234567889", 1},
      {"2", "123456789012345678901234567890", -1},
      {"", "0.9.3", std::nullopt},
      {"0.9.3", "", std::nullopt},
      {"V0.9.3", "0.9.3", std::nullopt},
      {"0.9.3 ", "0.9.3", std::nullopt},
      {" 0.9.3", "0.9.3", std::nullopt},
      {"0.9.3-beta", "0.9.3", std::nullopt},
      {"0..3", "0.9.3", std::nullopt},
      {".9.3", "0.9.3", std::nullopt},
      {"0.9.", "0.9.3", std::nullopt},
      {"0.9.-3", "0.9.3", std::nullopt},
      {"0.9.+3", "0.9.3", std::nullopt},
      {"０.９.３", "0.9.3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " against " + c.b);
    const std::optional<int> order = CompareVersions(Gbk(c.a), Gbk(c.b));
    ASSERT_EQ(order.has_value(), c.order.has_value());
    if (order) {
      EXPECT_EQ((*order > 0) - (*order < 0), *c.order);
    }
  }
}

TEST(CheckForUpdate, FailuresShowOneMessageAndTheProgramGoesOn) {
  struct Case {
    const char* what;
    std::optional<ByteString> body;  // nothing: the file is missing (404)
  } cases[] = {
      {"missing file", std::nullopt},
      {"empty body", ByteString()},
      {"not XML", ByteString("<html><body>503 busy")},
      {"an error page that is well-formed", ByteString("<html><body>error</body></html>")},
      {"no version attribute",
       VersionFile("版本名称=\"秋季版\" 升级说明=\"说明\" 下载地址=\"http://n.example/d\"")},
      {"an empty version", VersionFile("版本号=\"\" 下载地址=\"http://n.example/d\"")},
      {"no version element", Gbk("<?xml version=\"1.0\" encoding=\"gb2312\"?><最新版本/>")},
      {"a version that is no dotted number",
       VersionFile("版本号=\"新版\" 下载地址=\"http://n.example/d\"")},
      {"a version with a letter", VersionFile("版本号=\"V1.0\" 下载地址=\"http://n.example/d\"")},
      {"a version with a blank", VersionFile("版本号=\"1.0 \" 下载地址=\"http://n.example/d\"")},
      {"a version with an empty part",
       VersionFile("版本号=\"1..0\" 下载地址=\"http://n.example/d\"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoticeServer server;
    if (c.body) server.Serve(kVersionPath, *c.body);
    ScopedRecordingSeam seam;
    EXPECT_EQ(CheckForUpdate(server.BaseUrl()), UpdateCheckResult::kFailed);
    ASSERT_EQ(seam->Messages().size(), 1u);
    EXPECT_EQ(seam->Messages()[0].text, Gbk("更新检测失败!!"));
    EXPECT_EQ(seam->Messages()[0].title, "");
    EXPECT_EQ(seam->Messages()[0].icon, MessageIcon::kNone);
    EXPECT_TRUE(seam->OpenedUrls().empty());
    EXPECT_TRUE(seam->EndCodes().empty());
  }
}

TEST(CheckForUpdate, NoServer) {
  ScopedRecordingSeam seam;
  EXPECT_EQ(CheckForUpdate(UnreachableBaseUrl()), UpdateCheckResult::kFailed);
  EXPECT_EQ(seam->CallOrder(), std::vector<std::string>{"message"});
  EXPECT_EQ(seam->Messages()[0].text, UpdateCheckFailedText());
}

TEST(CheckForUpdate, AsAJobItHoldsNothingUp) {
  // The server holds the answer back: starting the check returns at once and
  // the failure comes only once the fetch has failed.
  NoticeServer server;
  server.Serve(kVersionPath, "not xml");
  server.Hold(kVersionPath);
  ScopedRecordingSeam seam;
  const JobHandle job = StartCheckForUpdate(server.BaseUrl());
  EXPECT_FALSE(job.Finished());
  EXPECT_TRUE(seam->CallOrder().empty());
  server.Release();
  ASSERT_TRUE(job.WaitFinished(10000));
  EXPECT_EQ(seam->CallOrder(), std::vector<std::string>{"message"});
  EXPECT_EQ(seam->Messages()[0].text, UpdateCheckFailedText());
}

TEST(CheckForUpdate, AStoppedCheckShowsNothing) {
  // Asked to stop while the server holds the answer back: the fetch is cut
  // short, and that is not reported as a failed check.
  NoticeServer server;
  server.Serve(kVersionPath, VersionFile("版本号=\"2.0\" 下载地址=\"http://n.example/d\""));
  server.Hold(kVersionPath);
  ScopedRecordingSeam seam;
  const JobHandle job = StartCheckForUpdate(server.BaseUrl());
  job.RequestStop();
  ASSERT_TRUE(job.WaitFinished(10000));
  EXPECT_TRUE(seam->CallOrder().empty());
}

TEST(UpdateAnnouncement, LineBreakMarkers) {
  struct Case {
    const char* what;
    std::string notes, expectedNotes;
  } cases[] = {
      {"one marker between two sentences", "第一句。#HHF第二句。", "第一句。\r\n第二句。"},
      {"lower case stays", "第一句。#hhf第二句。", "第一句。#hhf第二句。"},
      {"mixed case stays", "a#Hhf#HHf b", "a#Hhf#HHf b"},
      {"every marker, at both ends and in a row", "#HHFa#HHF#HHFb#HHF", "\r\na\r\n\r\nb\r\n"},
      {"no notes", "", ""},
  };
  for (const Case& c : cases) {
    const VersionInfo info{"1.0", Gbk("新版"), Gbk(c.notes), "http://n.example/d"};
    EXPECT_EQ(UpdateAnnouncement(info),
              Gbk("\r\n发现有新的版本 1.0 新版\r\n更新说明：\r\n" + c.expectedNotes))
        << c.what;
  }
}

TEST(ReadVersionFile, FieldsOfTheVersionElement) {
  const std::optional<VersionInfo> info = ReadVersionFile(ReadFixture("update_newer.xml"));
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->version, "0.9.4");
  EXPECT_EQ(info->name, Gbk("秋季版"));
  EXPECT_EQ(info->notes, Gbk("修正了章节列表的错误。#HHF新增书签同步。#hhf保持原样"));
  EXPECT_EQ(info->downloadUrl, "http://notice.example/down/tavelin-0.9.4.zip");
  EXPECT_EQ(kProgramVersion, "0.9.3");
}

}  // namespace
