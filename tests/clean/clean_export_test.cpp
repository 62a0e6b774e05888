// The rules and the conversion on an export: the TXT file has the cleaned
// paragraphs and titles, and what the source gives is only read.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/charset.h"
#include "base/gbk_literal.h"
#include "clean/clean_export.h"
#include "support/private_home.h"

namespace {

// kBook has the same site and id as the book that Source() builds, so a rule scoped to kBook
// applies to that book and a rule scoped to another id does not.
const BookKey kBook{"sample-site", "10001"};

CleanRule Rule(std::string pattern, std::string replacement, RuleTarget target,
               bool regex = false) {
  CleanRule rule;
  rule.pattern = std::move(pattern);
  rule.replacement = std::move(replacement);
  rule.target = target;
  rule.regex = regex;
  return rule;
}

class CleanExportTest : public PrivateHomeTest {
 protected:
  // Each call builds a fresh source with one volume and one chapter whose title carries markup;
  // chapterText returns the same fragment for any index and counts every call in reads_.
  ExportSource Source() {
    ExportSource source;
    source.book = {"sample-site", "10001", "后来的书"_gbk, "作者甲"_gbk, {}};
    source.entries = {{ExportListEntry::Kind::kVolume, "", "第一卷"_gbk, 0},
                      {ExportListEntry::Kind::kChapter, "1", "第一章 开始<b>了</b>"_gbk, 1}};
    source.chapterText = [this](std::size_t) -> std::optional<GbkText> {
      ++reads_;
      return fragment_;
    };
    return source;
  }

  // The export goes into the test's private home directory, and the file's raw bytes are returned;
  // on failure the error is converted to UTF-8 for the test message.
  std::string ExportTxt(const ExportSource& source) {
    const std::string path = home_ + "/book.txt";
    GbkText error;
    EXPECT_TRUE(ExportBookTxt(source, path, TxtOptions{}, &error)) << GbkToUtf8(error);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The fragment holds entities, `<br />` pairs and leading `&nbsp;`. The expected output shows
  // each paragraph as one line starting with two full-width spaces, with `&lt;` read as `<`.
  GbkText fragment_ =
      "&nbsp;&nbsp;他看笔趣阁的书。<br />"
      "<br />&nbsp;&nbsp;后来甲说：“a&lt;b”。<br />"_gbk;
  int reads_ = 0;
};

TEST_F(CleanExportTest, TheFileHasTheCleanedTextAndTitles) {
  ExportSource source = Source();
  // The title-only rule on 后来 leaves the book title to the conversion alone, giving 後來的書. The
  // emoji rule targets only the text, so the author stays 作者甲. The regex turns 第一章 into 第一回 before
  // the conversion runs.
  CleanExportSource(source,
                    {Rule("笔趣阁", "", RuleTarget::kText),
                     Rule("甲", "😀", RuleTarget::kText),  // a character GBK lacks
                     Rule("^第(.)章", "第$1回", RuleTarget::kTitles, true),
                     Rule("后来", "X", RuleTarget::kTitles)},
                    kBook, ScriptConversion::kS2twp);
  EXPECT_EQ(ExportTxt(source),
            "後來的書\n"
            "作者：作者甲\n"
            "\n第一卷\n"
            "\n第一回 開始了\n"
            "　　他看的書。\n"
            "　　後來😀說：“a<b”。\n");
  // Cleaning plus export fetched the chapter only once.
  EXPECT_EQ(reads_, 1);
}

TEST_F(CleanExportTest, WithoutRulesOrConversionTheSourceIsAsItWas) {
  const std::string plain = ExportTxt(Source());
  ExportSource source = Source();
  CleanRule otherBook = Rule("甲", "乙", RuleTarget::kBoth);
  otherBook.everyBook = false;
  otherBook.books = {{"sample-site", "2"}};
  CleanExportSource(source, {otherBook}, kBook, ScriptConversion::kOff);
  EXPECT_EQ(source.chapterText(0), fragment_) << "a rule for another book leaves the text";
  EXPECT_EQ(ExportTxt(source), plain);
}

}  // namespace
