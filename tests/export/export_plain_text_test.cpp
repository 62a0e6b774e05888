// Plain text out of chapter HTML, and the small facts of an export.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/charset.h"
#include "base/gbk_literal.h"
#include "export/export_book.h"

namespace {

std::vector<std::string> Utf8Paragraphs(const std::string& utf8Fragment) {
  std::vector<std::string> out;
  for (const GbkText& paragraph : ChapterParagraphs(Utf8ToGbk(utf8Fragment))) {
    out.push_back(GbkToUtf8(paragraph));
  }
  return out;
}

TEST(ExportTextTest, ChapterParagraphsFromSiteHtml) {
  struct Case {
    const char* what;
    std::string fragment;  // UTF-8, converted to GBK for the call
    std::vector<std::string> paragraphs;
  } cases[] = {
      {"the site's paragraphs: <br /> pairs and &nbsp; indents",
       "\n&nbsp;&nbsp;&nbsp;&nbsp;第一段。<br />\r\n<br />\r\n&nbsp;&nbsp;&nbsp;&nbsp;第二段。",
       {"第一段。", "第二段。"}},
      {"every spelling of br",
       "甲<br>乙<BR/>丙<br \n/>丁<br class=\"x\">戊",
       {"甲", "乙", "丙", "丁", "戊"}},
      {"p and div begin and end lines",
       "<p>一</p><p>二</p>三<div>四</div>五",
       {"一", "二", "三", "四", "五"}},
      {"runs of blank lines collapse",
       "一<br /><br /><br />\r\n\r\n<br />   <br />二",
       {"一", "二"}},
      {"character references",
       "&#20013;&#x6587; A&amp;B &lt;i&gt; &quot;q&quot;",
       {"中文 A&B <i> \"q\""}},
      {"an escaped tag stays text",
       "&lt;script&gt;alert(1)&lt;/script&gt;",
       {"<script>alert(1)</script>"}},
      {"inline tags go, their text stays", "<b>粗</b><a href=\"x\">链<i>接</i></a>", {"粗链接"}},
      {"script and style go with their content",
       "前<script "
       "type=\"text/javascript\">alert('x<br>y');</script>中<STYLE>p{}</STYLE>后<SCRIPT>x",
       {"前中后"}},
      {"comments go", "一<!-- <br> 注释 -->二<!-- unclosed", {"一二"}},
      {"a quoted > inside a tag", "<img alt=\"a>b\" src='c>d'>图", {"图"}},
      {"a < that begins no tag is text", "1 < 2 <= 3 <", {"1 < 2 <= 3 <"}},
      {"full-width and plain blanks trimmed, inner ones kept",
       "　　全角 缩进　 <br />\t尾 ",
       {"全角 缩进", "尾"}},
      {"control bytes dropped", std::string("a\x01") + "b\x1f" + "c\x7f" + "&#1;d", {"abcd"}},
      {"nothing but markup", "<br /><p></p>&nbsp;", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Paragraphs(c.fragment), c.paragraphs) << c.what;
  }
}

// A second byte that looks like markup or a blank is part of its character.
TEST(ExportTextTest, DoubleByteCharactersStayWhole) {
  // "誠" ends in 0x5C, "丂" (0x81 0x40) in "@"; "\x81\x3C" is no GBK character,
  // but its second byte must not start a tag either way.
  const GbkText text = "誠丂"_gbk + "<br>" + "誠"_gbk;
  EXPECT_EQ(ChapterParagraphs(text), (GbkTextList{"誠丂"_gbk, "誠"_gbk}));
  // A character whose second byte is 0xA1 before a byte 0xA1: not a
  // full-width space at the end.
  const GbkText tricky = "\xB0\xA1\xA1\xA1";  // "啊" then a full-width space
  EXPECT_EQ(ChapterParagraphs(tricky), GbkTextList{"\xB0\xA1"});
}

TEST(ExportTextTest, TitlesAreOneLine) {
  EXPECT_EQ(PlainTitle("第一章 <b>开始</b>&amp;结束"_gbk), "第一章 开始&结束"_gbk);
  EXPECT_EQ(PlainTitle("上<br>下"_gbk), "上 下"_gbk);
  EXPECT_EQ(PlainTitle("<script>x</script>"), "");
}

TEST(ExportTextTest, ImageTypesFromTheirBytes) {
  EXPECT_EQ(ImageMediaType("\xFF\xD8\xFF\xE0rest"), "image/jpeg");
  EXPECT_EQ(ImageMediaType("\x89PNG\r\n\x1A\nrest"), "image/png");
  EXPECT_EQ(ImageMediaType("GIF89a..."), "image/gif");
  EXPECT_EQ(ImageMediaType("GIF87a..."), "image/gif");
  EXPECT_EQ(ImageMediaType("<html>error page</html>"), "");
  EXPECT_EQ(ImageMediaType("\x89PN"), "");
  EXPECT_EQ(ImageMediaType(""), "");
}

TEST(ExportTextTest, IdentifierIsStableAndSafe) {
  ExportBookFacts book;
  book.siteAddress = "http://www.example.com/";
  book.bookId = "1234";
  book.title = "甲";
  EXPECT_EQ(ExportBookIdentifier(book), "urn:tavelin:www.example.com:1234");
  ExportBookFacts retitled = book;
  retitled.title = "乙";
  retitled.siteAddress = "https://www.example.com";
  EXPECT_EQ(ExportBookIdentifier(retitled), ExportBookIdentifier(book));
  book.bookId = "12 34&<\"中"_gbk;
  EXPECT_EQ(ExportBookIdentifier(book),
            "urn:tavelin:www.example.com:12%2034%26%3C%22" + std::string("%D6%D0"));
  book.siteAddress = "http://127.0.0.1:8080/site/";
  book.bookId = "7";
  EXPECT_EQ(ExportBookIdentifier(book), "urn:tavelin:127.0.0.1:8080/site:7");
}

}  // namespace
