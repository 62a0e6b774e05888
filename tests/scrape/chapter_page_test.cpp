/*
 * Checks the chapter scraping and reading page builders against fixed expected bytes.
 * ChapterAddress turns a book's index URL into a chapter URL. CutRawChapterText, ScrapeChapterText
 * and ChapterTextBlock take the text between the site's markers from a fixture page.
 * ChapterPageHead, ChapterPageTail and ReadingPage wrap text into a local reading page. Results
 * are GBK bytes and are converted with Utf8 only where the expected literal is written in UTF-8.
 */
#include "scrape/chapter_page.h"

#include <gtest/gtest.h>

#include "base/gbk_literal.h"
#include "page_fixtures.h"
#include "scrape/reading_page.h"

namespace {

// The address is the index URL with the literal "index.html" removed, followed by the number and
// ".html", so ".../1234/index.html" with 1234567 gives ".../1234/1234567.html".
TEST(ChapterPage, Address) {
  EXPECT_EQ(ChapterAddress("http://h/html/10/1234/index.html", 1234567),
            "http://h/html/10/1234/1234567.html");
  EXPECT_EQ(ChapterAddress("http://h/html/10/1234/", 7), "http://h/html/10/1234/7.html")
      << "without index.html the address is the prefix";
  EXPECT_EQ(ChapterAddress("http://h/index.html/index.html", 1), "http://h//1.html")
      << "every occurrence goes";
  // Removal is case-sensitive: "INDEX.html" stays, so the number is appended right after it.
  EXPECT_EQ(ChapterAddress("http://h/INDEX.html", 1), "http://h/INDEX.html1.html") << "exact bytes";
  // An empty index and a negative number still give a name, with -1 written as it is.
  EXPECT_EQ(ChapterAddress("", -1), "-1.html") << "no current chapter";
}

// The start marker ends in "\r", so the "\n" that follows it is the first byte of the cut text.
TEST(ChapterPage, TextBetweenTheMarkersWithoutTheSiteNotice) {
  const GbkText page = ReadFixturePage("chapter_page/chapter.html");
  const GbkText expected =
      "&nbsp;&nbsp;&nbsp;&nbsp;“斗之力，三段！”<br />\r\n<br />\r\n"
      "&nbsp;&nbsp;&nbsp;&nbsp;望着测验魔石碑上面闪亮得甚至有些刺眼的五个大字，少年面无表情。<br "
      "/>\r\n"
      "<br />\r\n&nbsp;&nbsp;&nbsp;&nbsp;“萧炎，斗之力，三段！级别：低级！”"_gbk;
  EXPECT_EQ(CutRawChapterText(page), "\n" + expected)
      << "the line feed after the marker's carriage return stays";
  // ScrapeChapterText gives the same bytes as the raw cut when the text holds nothing to remove.
  EXPECT_EQ(ScrapeChapterText(page), "\n" + expected) << "a clean chapter is unchanged";
  // Unlike the cut text, the block keeps the start marker and its CRLF.
  EXPECT_TRUE(ChapterTextBlock(page).starts_with("<div id=\"BookText\">\r\n"));
}

// The cut needs the start marker, the "<br><br>&nbsp;&nbsp;" notice and the downloads div. If any
// one is missing, the result is empty. The markers are found in any letter case, and the text ends
// just before the notice.
TEST(ChapterPage, MissingMarkersGiveAnEmptyText) {
  struct Case {
    const char* what;
    GbkText page;
    GbkText text;
  } cases[] = {
      {"empty page", "", ""},
      {"no text block start", "<div>a<br><br>&nbsp;&nbsp;<div class=\"downloads t1\">", ""},
      {"no downloads marker", "<div id=\"BookText\">\ra<br><br>&nbsp;&nbsp;", ""},
      {"no notice marker", "<div id=\"BookText\">\ra<div class=\"downloads t1\">", ""},
      {"markers in capitals are found",
       "<DIV ID=\"booktext\">\rA<BR><BR>&NBSP;&NBSP;n<DIV CLASS=\"DOWNLOADS T1\">",
       // The start marker is removed by its exact bytes: in capitals it stays.
       "<DIV ID=\"booktext\">\rA"},
  };
  // Each case message names the marker that is absent, so a failure points to it.
  for (const Case& c : cases) EXPECT_EQ(CutRawChapterText(c.page), c.text) << c.what;
}

// The head is produced in GBK, so it is converted to UTF-8 for comparison with the literal below.
TEST(ReadingPage, HeadAndTailByteForByte) {
  const GbkText head = ChapterPageHead("file:///usr/share/tavelin", "http://n");
  const GbkText expectedUtf8 =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
      "<head>\r\n"
      "\n"
      "<body onload=\"javascript:init();\" oncontextmenu=\"return false\" ondragstart=\"return "
      "false\" onselectstart=\"return false\" onselect=\"document.selection.empty()\" "
      "oncopy=\"document.selection.empty()\" onbeforecopy=\"return false\">\n"
      "\r\n"
      "<title>Tavelin小说阅读器</title>\r\n"
      "<meta name=\"keywords\" content=\"斗破苍穹\" />\r\n"
      "<meta name=\"description\" content=\"斗破苍穹最新章节阅读\" />\r\n"
      "<meta HTTP-EQUIV=\"Content-Type\" content=\"text/html; charset=gb2312\" />\r\n"
      "<link href=\"file:///usr/share/tavelin/scripts/read/page.css\" type=\"text/css\" "
      "rel=\"stylesheet\" />\r\n"
      "<script language=\"JavaScript\" src=\"file:///usr/share/tavelin/scripts/read/page.js\" "
      "type=\"text/javascript\"></script>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "</script>\r\n"
      "<script language=\"javascript\">GetMode();</script>\r\n"
      "<div id=\"guild\"><a href=\"http://n\" target=\"_blank\">Tavelin博客</a></div>\r\n"
      "<div id=shop>\r\n"
      "<div class=mode><SPAN>选择背景颜色：</SPAN>\r\n"
      "<script language=\"javascript\">SelectColors();</script>\r\n"
      "<SPAN>&nbsp;&nbsp;选择字体大小：</SPAN> <a class=\"font_1\" "
      "onclick=\"javascript:ChangeFont('fonts_big');\" href=\"javascript:void(0);\">font1</a> <a "
      "class=\"font_2\" onclick=\"javascript:ChangeFont('fonts_mesne');\" "
      "href=\"javascript:void(0);\">font2</a> <a class=\"font_3\" "
      "onclick=\"javascript:ChangeFont('fonts_small');\" "
      "href=\"javascript:void(0);\">font3</a></div>    <TD class=\"tb0\" vAlign=\"bottom\" noWrap "
      "onmouseleave=\"mhHover('tb0')\" onmouseenter=\"mhHover('tb1')\"><a "
      "name=\"StranLink\">繁體中文</a></TD>\r\n"
      "<div class=status><script language=\"javascript\">Gundong();</script></div></div>\r\n"
      "<script language=\"javascript\">GetFont();</script>";
  EXPECT_EQ(Utf8(head), expectedUtf8);
  EXPECT_EQ(head.find('?'), std::string::npos) << "every character has a GBK form";

  // 22 lines: 21 line ends, of which lines 4 and 5 end in a lone LF.
  int crlf = 0, lf = 0;
  // Each LF is classed by the byte before it: a CR makes it a CRLF, anything else a lone LF. The i
  // > 0 check keeps a LF at byte 0 from reading before the buffer.
  for (size_t i = 0; i < head.size(); ++i) {
    if (head[i] != '\n') continue;
    (i > 0 && head[i - 1] == '\r') ? ++crlf : ++lf;
  }
  // 19 CRLFs and 2 lone LFs make the 21 line ends.
  EXPECT_EQ(crlf, 19);
  EXPECT_EQ(lf, 2);

  // The tail is the tips div and the closing body and html tags, with no line end after "</html>".
  EXPECT_EQ(Utf8(ChapterPageTail()),
            "<div id=\"tips\">温馨提示：方向键左右(← →)前后翻页，上下(↑ ↓)上下滚用</div>\r\n"
            "</body>\r\n</html>");
  EXPECT_EQ(ChapterPageTail().find('?'), std::string::npos);
}

// ReadingPage puts nothing between head, text and tail, so empty text gives the head followed
// directly by the tail.
TEST(ReadingPage, HeadTextTailWithNothingBetween) {
  const GbkText page = ReadingPage("A<br />B", "a", "n");
  EXPECT_EQ(page, ChapterPageHead("a", "n") + "A<br />B" + ChapterPageTail());
  EXPECT_TRUE(page.ends_with("</html>"));
  EXPECT_EQ(ReadingPage("", "a", "n"), ChapterPageHead("a", "n") + ChapterPageTail());
  // File names are the number plus ".html" with no directory part, and negative numbers are
  // written with their sign.
  EXPECT_EQ(ReadingPageFileName(1234567), "1234567.html");
  EXPECT_EQ(ReadingPageFileName(-1), "-1.html");
}

}  // namespace
