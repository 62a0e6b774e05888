/*
 * Builds the local reading page for one chapter as GBK bytes. ChapterPageHead emits a fixed head
 * whose only variable parts are the base address of the style sheet and script and the blog link.
 * ChapterPageTail returns a constant closing block, and ReadingPage splices the chapter text
 * between the two unchanged. The head's inline handlers call page-script functions by name (init,
 * GetMode, SelectColors, ChangeFont, Gundong, GetFont, mhHover), and none of them is defined in
 * this file. ReadingPageFileName gives the name a saved page takes.
 */
#include "scrape/reading_page.h"

#include "base/gbk_literal.h"

GbkText ChapterPageHead(std::string_view readingAssetBaseUrl, std::string_view noticeBaseUrl) {
  // Owned copies, so each address can be joined with the literal pieces below by operator+.
  const std::string asset(readingAssetBaseUrl);
  const std::string notice(noticeBaseUrl);
  GbkText head;
  // Each append is one output line. The mixed line ends (mostly CR LF, bare LF on two lines) are
  // part of the byte-for-byte output the header promises, so keep every string exactly as it
  // stands.
  head +=
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n";
  head += "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n";
  head += "<head>\r\n";
  head += "\n";
  head +=
      "<body onload=\"javascript:init();\" oncontextmenu=\"return false\" "
      "ondragstart=\"return false\" onselectstart=\"return false\" "
      "onselect=\"document.selection.empty()\" oncopy=\"document.selection.empty()\" "
      "onbeforecopy=\"return false\">\n";
  head += "\r\n";
  // Literals holding non-ASCII text carry _gbk so that the page bytes match the gb2312 charset
  // declared below. Pure-ASCII literals need no suffix.
  head += "<title>Tavelin小说阅读器</title>\r\n"_gbk;
  head += "<meta name=\"keywords\" content=\"斗破苍穹\" />\r\n"_gbk;
  head += "<meta name=\"description\" content=\"斗破苍穹最新章节阅读\" />\r\n"_gbk;
  head += "<meta HTTP-EQUIV=\"Content-Type\" content=\"text/html; charset=gb2312\" />\r\n";
  head += "<link href=\"" + asset +
          "/scripts/read/page.css\" type=\"text/css\" rel=\"stylesheet\" />\r\n";
  head += "<script language=\"JavaScript\" src=\"" + asset +
          "/scripts/read/page.js\" type=\"text/javascript\"></script>\r\n";
  head += "<script type=\"text/javascript\">\r\n";
  head += "</script>\r\n";
  head += "<script language=\"javascript\">GetMode();</script>\r\n";
  // The address is inserted as given, without escaping. The closing piece is a _gbk literal, so
  // the whole line stays GBK.
  head += "<div id=\"guild\"><a href=\"" + notice + "\" target=\"_blank\">" +
          "Tavelin博客</a></div>\r\n"_gbk;
  head += "<div id=shop>\r\n";
  head += "<div class=mode><SPAN>选择背景颜色：</SPAN>\r\n"_gbk;
  head += "<script language=\"javascript\">SelectColors();</script>\r\n";
  head += "<SPAN>&nbsp;&nbsp;选择字体大小：</SPAN> "_gbk;
  head +=
      "<a class=\"font_1\" onclick=\"javascript:ChangeFont('fonts_big');\" "
      "href=\"javascript:void(0);\">font1</a> "
      "<a class=\"font_2\" onclick=\"javascript:ChangeFont('fonts_mesne');\" "
      "href=\"javascript:void(0);\">font2</a> "
      "<a class=\"font_3\" onclick=\"javascript:ChangeFont('fonts_small');\" "
      "href=\"javascript:void(0);\">font3</a></div>    "
      "<TD class=\"tb0\" vAlign=\"bottom\" noWrap onmouseleave=\"mhHover('tb0')\" "
      "onmouseenter=\"mhHover('tb1')\"><a name=\"StranLink\">";
  // Closes the link and table cell that the previous string left open.
  head += "繁體中文</a></TD>\r\n"_gbk;
  head += "<div class=status><script language=\"javascript\">Gundong();</script></div></div>\r\n";
  // No line end after the last head line, so the chapter text starts right after this script tag.
  head += "<script language=\"javascript\">GetFont();</script>";
  return head;
}

const GbkText& ChapterPageTail() {
  // The tail starts directly with the tips div, so chapter text that lacks a final line end runs
  // into it on the same line.
  return "<div id=\"tips\">温馨提示：方向键左右(← →)前后翻页，上下(↑ ↓)上下滚用</div>\r\n</body>\r\n</html>"_gbk;
}

GbkText ReadingPage(std::string_view chapterText, std::string_view readingAssetBaseUrl,
                    std::string_view noticeBaseUrl) {
  GbkText page = ChapterPageHead(readingAssetBaseUrl, noticeBaseUrl);
  // Copied byte for byte. For example, head H, text "abc" and tail T give exactly H + "abc" + T.
  page += chapterText;
  page += ChapterPageTail();
  return page;
}

GbkText ReadingPageFileName(long long chapterNumber) {
  // For example, chapter 1024 gives "1024.html".
  return NumberToText(chapterNumber) + ".html";
}
