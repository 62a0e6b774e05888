// The sample site as a server, fetched with the reader's own request engine:
// every page kind byte for byte, search with GBK keys, the cookie flow of
// login, member block and sign-up, every misbehaviour switch, the request
// log, and a clean stop.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/charset.h"
#include "base/form_encoding.h"
#include "base/gbk_literal.h"
#include "base/xml_document.h"
#include "net/cookie_store.h"
#include "net/http_read_file.h"
#include "net/site_request.h"
#include "net/transfer.h"
#include "page_cuts.h"
#include "sample_site.h"
#include "scrape/markers.h"

using namespace sample_site;
using Clock = std::chrono::steady_clock;

namespace {

// Runs one transfer with only the URL set, so every other TransferSpec field keeps its default.
// The result keeps the status, the error kind, the body and the completeness flag. SiteRequest and
// HttpReadFile return only a body, so the tests use this helper when those other fields matter.
TransferResult Fetch(const GbkText& url) {
  TransferSpec spec;
  spec.url = url;
  return PerformTransfer(spec);
}

// Elapsed steady-clock time, truncated by duration_cast to whole milliseconds; the delay tests
// compare it against a lower bound with >= or against a ceiling with <.
long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Shares one SampleSite across every test of the suite: the server starts once, and SetUp puts
// back each switchable setting before every test instead of restarting it.
class SampleSiteServer : public ::testing::Test {
 protected:
  // The site lives in a static so it outlasts single tests. Start returns the bound port, and the
  // fixture treats zero or below as a failed start.
  static void SetUpTestSuite() {
    site_ = new SampleSite();
    ASSERT_GT(site_->Start(), 0);
  }
  // Runs once after the last test of the suite; site_ is reset so nothing later sees a freed site.
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }
  // Undoes everything a test may have switched. That covers the client cookie store, every
  // misbehaviour rule, the search interval, percent-encoding of account answers, the version info
  // and the request log. Without the cookie reset, a session left by a login test would put a
  // member name into a later test's member block. The log reset lets tests index the log from 0.
  void SetUp() override {
    ClearCookies();
    site_->ClearAllMisbehaviour();
    site_->SetSearchInterval(0);
    site_->SetPercentEncodeAccountAnswers(false);
    site_->SetVersionInfo(VersionInfo{});
    site_->ClearRequestLog();
    base_ = site_->BaseUrl();
  }
  // Plain concatenation: the path must start with "/", as every caller's does.
  GbkText Url(std::string_view path) const { return base_ + std::string(path); }
  const Catalogue& catalogue() const { return site_->catalogue(); }

  // One instance for the whole suite, created in SetUpTestSuite and deleted in TearDownTestSuite.
  static SampleSite* site_;
  GbkText base_;
};

SampleSite* SampleSiteServer::site_ = nullptr;

// Each page kind is built by the site's own page functions and compared with what the server
// sends, so any byte difference fails, including links built from base_. ChapterPath takes the
// chapter's number, read through ChapterAt, while ChapterPage takes the index 3 itself.
TEST_F(SampleSiteServer, ServesEveryPageKindByteForByte) {
  const Book& book = *catalogue().FindBook(kLongBookId);
  int number = catalogue().ChapterAt(book, 3).number;
  struct Case {
    std::string path;
    GbkText expected;
  };
  // Some paths give the same page: "/" and "/?bookwisp" both give the home page, and a chapter
  // list comes with or without "index.html". "Topallvisit" is matched with its capital T; the
  // lowercase spelling is in the not-found test.
  std::vector<Case> cases = {
      {"/", HomePage(catalogue(), base_)},
      {"/?bookwisp", HomePage(catalogue(), base_)},
      {"/book/list1/", CategoryListPage(catalogue(), 1, 1, base_)},
      {"/book/list10/2.html", CategoryListPage(catalogue(), 10, 2, base_)},
      {"/book/toplastupdate/1.html", RankingListPage(catalogue(), Ranking::kLastUpdate, 1, base_)},
      {"/book/Topallvisit/3.html", RankingListPage(catalogue(), Ranking::kAllVisit, 3, base_)},
      {BookInfoPath(book.id), BookInfoPage(catalogue(), book, base_)},
      {ChapterListPath(book.id), ChapterListPage(catalogue(), book, base_)},
      {ChapterListPath(book.id) + "index.html", ChapterListPage(catalogue(), book, base_)},
      {ChapterPath(book.id, number), ChapterPage(catalogue(), book, 3, false, base_)},
      {DownloadPath(book.id, DownloadKind::kTxt), WholeBookText(catalogue(), book)},
      {SearchPath(SearchField::kTitle, Utf8ToGbk(kCommonTitleKeyword)),
       SearchAnswerPage(catalogue(), SearchField::kTitle, Utf8ToGbk(kCommonTitleKeyword), 1,
                        base_)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SiteRequest(Url(c.path)), c.expected) << c.path;
  }
  // The notice server's files and the cover come through the plain GET.
  for (const char* name :
       {"gg1.txt", "gg2.txt", "ad2.txt", "ad3.txt", "ad4.txt", "ad5.txt", "ad6.txt", "ad7.txt"}) {
    // NoticeFile's result is dereferenced here, so each listed name must be one it knows; the
    // files come through HttpReadFile, the plain GET.
    EXPECT_EQ(HttpReadFile(Url(std::string(kNoticeFolder) + name)), *NoticeFile(name, base_))
        << name;
  }
  EXPECT_EQ(HttpReadFile(Url(kVersionDocumentPath)), VersionDocument(VersionInfo{}, base_));
  // The cover address is cut from the served info page rather than built here. The check therefore
  // also proves that the page links to a cover the server really serves.
  GbkText coverUrl =
      site_test::CutInfoPage(SiteRequest(Url(BookInfoPath(book.id))), base_).coverUrl;
  EXPECT_EQ(HttpReadFile(coverUrl), BookCover(book));
}

TEST_F(SampleSiteServer, PagesFollowTheAddressTheRequestCameTo) {
  // The same site reached as "localhost" builds its links from that name.
  GbkText other = "http://localhost:" + std::to_string(site_->Port());
  GbkText page = SiteRequest(other + BookInfoPath(kLongBookId));
  site_test::InfoFields fields = site_test::CutInfoPage(page, other);
  EXPECT_EQ(fields.chapterListUrl, other + ChapterListPath(kLongBookId));
  // The download tail holds only the id and the type, with no host, so it is the same under either
  // name.
  EXPECT_EQ(fields.txtTail, "?id=10001&type=txt");
}

TEST_F(SampleSiteServer, UnknownPathsAnswerNotFound) {
  // Near misses of valid paths must all miss. Categories 0 and 11 lie just outside the 1 and 10
  // served above, and the rankings come in the wrong letter case. Other entries use unknown or
  // malformed numbers, a wrong folder in a chapter path, an unknown notice file and a download for
  // an unknown id.
  for (const char* path :
       {"/book/list11/1.html", "/book/list0/1.html", "/book/topallvisit/1.html",
        "/book/TopLastUpdate/1.html", "/book/99999.html", "/book/1x.html", "/book/list1/x.html",
        "/html/11/10001/", "/html/10/10001/1.html", "/html/10/10001/1000000x.html",
        "/files/article/image/10/10001/10002s.png", "/ad/bookwisp/ad9.txt",
        "/modules/article/packdown.php?id=5&type=txt", "/nothing"}) {
    // Each must give status 404 with error kind kHttpStatus, still carry the site's not-found page
    // in its body, and leave HttpReadFile empty, since that call refuses error answers.
    TransferResult result = Fetch(Url(path));
    EXPECT_EQ(result.status, 404) << path;
    EXPECT_EQ(result.error, RequestError::kHttpStatus) << path;
    EXPECT_NE(FindText(result.body, "页面不存在"_gbk), -1) << path;
    EXPECT_TRUE(HttpReadFile(Url(path)).empty()) << path;
  }
}

TEST_F(SampleSiteServer, SearchDecodesGbkKeysAndFindsByTitleAndByAuthor) {
  struct Case {
    SearchField field;
    std::string_view keyword;
    int id;
  };
  for (const Case& c : {Case{SearchField::kTitle, kTitleKeyword, kTitleKeywordBookId},
                        Case{SearchField::kAuthor, kAuthorKeyword, kAuthorKeywordBookId},
                        Case{SearchField::kTitle, kTrailByteTitleKeyword, kTrailByteBookId},
                        Case{SearchField::kAuthor, kTrailByteAuthorKeyword, kTrailByteBookId}}) {
    GbkText page = SiteRequest(Url(SearchPath(c.field, Utf8ToGbk(c.keyword))));
    // A single hit makes the site answer with that book's information page, recognised by its
    // "管理</a>" link, and CutSingleBookRow reads the id and title from it. Many hits give a list
    // page instead, and no hit gives an empty list.
    ASSERT_NE(FindText(page, "管理</a>"_gbk), -1) << c.keyword;
    site_test::ListRow row = site_test::CutSingleBookRow(page);
    EXPECT_EQ(row.id, NumberToText(c.id)) << c.keyword;
    EXPECT_EQ(row.title, catalogue().FindBook(c.id)->title);
  }
  // The key arrived percent-encoded, byte by byte.
  std::vector<LoggedRequest> log = site_->RequestLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().query, "searchtype=articlename&searchkey=%D2%B9%D3%EA");

  GbkText many = SiteRequest(Url(SearchPath(SearchField::kTitle, Utf8ToGbk(kCommonTitleKeyword))));
  EXPECT_EQ(FindText(many, "管理</a>"_gbk), -1);
  EXPECT_GT(site_test::CutCategoryRows(many).size(), 1u);
  // A title keyword is no author.
  GbkText none = SiteRequest(Url(SearchPath(SearchField::kAuthor, Utf8ToGbk(kTitleKeyword))));
  EXPECT_TRUE(site_test::CutCategoryRows(none).empty());
  EXPECT_EQ(FindText(none, "管理</a>"_gbk), -1);
}

TEST_F(SampleSiteServer, SearchIntervalRuleIsASwitch) {
  // SetUp set the interval to 0, so three searches in a row pass. With 30 set, the first search
  // still passes and the next one right after it gets the error page. List pages stay unaffected,
  // so the rule covers search only.
  GbkText url = Url(SearchPath(SearchField::kTitle, Utf8ToGbk(kTitleKeyword)));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FindText(SiteRequest(url), "出现错误！"_gbk), -1);
  site_->SetSearchInterval(30);
  EXPECT_EQ(FindText(SiteRequest(url), "出现错误！"_gbk), -1);
  GbkText second = SiteRequest(url);
  EXPECT_NE(FindText(second, "出现错误！"_gbk), -1);
  EXPECT_EQ(FindText(second, "管理</a>"_gbk), -1) << "the error page is no information page";
  // Other pages are not affected.
  EXPECT_EQ(FindText(SiteRequest(Url("/book/list1/1.html")), "出现错误！"_gbk), -1);
}

// Fetches the member block as text with whatever cookies the store holds for base. A name inside
// "<li><strong>" means the site saw a logged-in member.
GbkText MemberBlockAt(const GbkText& base) {
  return SiteRequestText(base + MemberBlockPath());
}

// The flow runs from no cookie (no name) to a wrong password (no success, no cookie stored) to the
// right password (session cookie stored, name and level shown). Clearing cookies or sending a
// made-up session value then hides the name again.
TEST_F(SampleSiteServer, LoginSetsTheCookieThatTheMemberBlockNeeds) {
  GbkText user = Utf8ToGbk(kMemberUserName);
  GbkText password = Utf8ToGbk(kMemberPassword);
  EXPECT_EQ(FindText(MemberBlockAt(base_), "<li><strong>"), -1);

  // FormDecode is applied so the check holds whether or not the site percent-encodes the answer.
  GbkText refused = FormDecode(SiteRequestText(Url(LoginPath(user, "wrong"))));
  EXPECT_EQ(FindText(refused, "登录成功"_gbk), -1);
  EXPECT_EQ(CookiesForUrl(base_), "");

  GbkText answer = FormDecode(SiteRequestText(Url(LoginPath(user, password))));
  EXPECT_NE(FindText(answer, "登录成功"_gbk), -1);
  EXPECT_NE(FindText(CookiesForUrl(base_), std::string(kSessionCookieName) + "="), -1);

  GbkText block = FormDecode(MemberBlockAt(base_));
  // The level is cut from the <li> after the name. The exact run of spaces between the tags is
  // part of the markers, so any change to the block's whitespace breaks this cut.
  GbkText name = TextBetween(block, "<li><strong>", "</strong></li>");
  EXPECT_EQ(name, user);
  EXPECT_EQ(TextBetween(block, name + "</strong></li>      <li>", "</li>    <li>"),
            Utf8ToGbk(kMemberLevel));

  // The block belongs to the cookie, not to the connection.
  ClearCookies();
  EXPECT_EQ(FindText(MemberBlockAt(base_), "<li><strong>"), -1);
  // A made-up session cookie is no member.
  ASSERT_TRUE(SetSessionCookie(base_, GbkText(kSessionCookieName), "0123456789abcdef"));
  EXPECT_EQ(FindText(MemberBlockAt(base_), "<li><strong>"), -1);
}

TEST_F(SampleSiteServer, PasswordsWithSpecialBytesWorkOnlyWhenEncoded) {
  GbkText user = "读者"_gbk + NumberToText(site_->Port());
  // Each of "&", space, "#", "+" and "%" has a meaning in a query string. LoginPath and SignUpPath
  // must encode them for sign-up and login to succeed.
  GbkText password = "a&b #c+d%";
  GbkText signUp = SiteRequestText(Url(SignUpPath(user, password, password, "reader@example.org")));
  ASSERT_NE(FindText(signUp, "注册成功"_gbk), -1);
  // A sign-up also logs the new member in (see the next test), so cookies are cleared before each
  // login to show that the password alone succeeds.
  ClearCookies();
  EXPECT_NE(FindText(SiteRequestText(Url(LoginPath(user, password))), "登录成功"_gbk), -1);
  ClearCookies();
  // Put in as typed, the "&" ends the password early.
  GbkText raw = Url(std::string(kLoginPath) + "?username=" + FormEncode(user) +
                    "&password=a&b&usecookie=2592000&action=login");
  EXPECT_EQ(FindText(SiteRequestText(raw), "登录成功"_gbk), -1);
}

TEST_F(SampleSiteServer, SignUpRefusesWithReasonsOrLogsTheNewMemberIn) {
  struct Case {
    std::string name, password, repeated, email;
    std::vector<std::string> reasons;
  };
  // Each case lists the reasons expected in order. The fifth shows two faults reported in one
  // answer, and the last uses a 31-byte name, one over the limit in its message.
  std::vector<Case> refusals = {
      {"", "pw", "pw", "a@b.cn", {"用户名不能为空！"}},
      {"reader", "pw", "pw", "a@b.cn", {"该用户名已经被注册，请换一个！"}},
      {"newbie", "pw", "other", "a@b.cn", {"两次输入的密码不一致！"}},
      {"newbie", "", "", "a@b.cn", {"密码不能为空！"}},
      {"newbie", "pw", "other", "no-address", {"两次输入的密码不一致！", "Email格式不正确！"}},
      {std::string(31, 'x'), "pw", "pw", "a@b.cn", {"用户名长度不能超过30个字符！"}},
  };
  for (const Case& c : refusals) {
    GbkText answer = FormDecode(
        SiteRequestText(Url(SignUpPath(Utf8ToGbk(c.name), c.password, c.repeated, c.email))));
    EXPECT_EQ(FindText(answer, "注册成功"_gbk), -1) << c.name;
    // The reasons lie between the reason label and the closing "<br /><br />请". The "<br />"
    // between them becomes CRLF, so the text compares with the expected list joined by CRLF.
    GbkText reason =
        ReplaceSubtext(TextBetween(answer, "<br />错误原因："_gbk, "<br /><br />请"_gbk), "<br />",
                       "\r\n", 1, -1, true);
    std::string expected;
    // Joins the reasons with CRLF and no leading separator: two reasons "A" and "B" give "A\r\nB",
    // and one gives just "A".
    for (const std::string& r : c.reasons) expected += (expected.empty() ? "" : "\r\n") + r;
    EXPECT_EQ(GbkToUtf8(reason), expected) << c.name;
  }
  // None of the refused sign-ups may have left a cookie.
  EXPECT_EQ(CookiesForUrl(base_), "");

  GbkText name = "新读者"_gbk + NumberToText(site_->Port());
  GbkText answer =
      FormDecode(SiteRequestText(Url(SignUpPath(name, "pw", "pw", "new@example.org"))));
  EXPECT_NE(FindText(answer, "注册成功"_gbk), -1);
  // A successful sign-up logs in at once: the block shows the new name and kNewMemberLevel without
  // a separate login.
  GbkText block = FormDecode(MemberBlockAt(base_));
  EXPECT_EQ(TextBetween(block, "<li><strong>", "</strong></li>"), name);
  EXPECT_EQ(TextBetween(block, name + "</strong></li>      <li>", "</li>    <li>"),
            Utf8ToGbk(kNewMemberLevel));
  // The name is taken now.
  GbkText again = SiteRequestText(Url(SignUpPath(name, "pw", "pw", "new@example.org")));
  EXPECT_EQ(FindText(again, "注册成功"_gbk), -1);
}

TEST_F(SampleSiteServer, AccountAnswersCanComePercentEncoded) {
  // With encoding on, neither the login answer nor the member block holds its markers raw; they
  // appear only after FormDecode. The login still stores the cookie, since the block shows the
  // name.
  site_->SetPercentEncodeAccountAnswers(true);
  GbkText raw =
      SiteRequestText(Url(LoginPath(Utf8ToGbk(kMemberUserName), Utf8ToGbk(kMemberPassword))));
  EXPECT_EQ(FindText(raw, "登录成功"_gbk), -1);
  EXPECT_NE(FindText(FormDecode(raw), "登录成功"_gbk), -1);
  GbkText block = MemberBlockAt(base_);
  EXPECT_EQ(FindText(block, "<li><strong>"), -1);
  EXPECT_EQ(TextBetween(FormDecode(block), "<li><strong>", "</strong></li>"),
            Utf8ToGbk(kMemberUserName));
}

TEST_F(SampleSiteServer, VersionDocumentFollowsTheApi) {
  XmlDocument document;
  ASSERT_TRUE(document.Load(HttpReadFile(Url(kVersionDocumentPath))));
  // The version is the "版本号" attribute of the element at "最新版本/版本信息". Defaults give
  // kDefaultNoticeVersion, a set version is served as given, and a reset optional version reads
  // back as "".
  EXPECT_EQ(document.Attribute("最新版本/版本信息"_gbk, "版本号"_gbk),
            std::string(kDefaultNoticeVersion));
  VersionInfo newer;
  newer.version = "0.9.4";
  site_->SetVersionInfo(newer);
  ASSERT_TRUE(document.Load(HttpReadFile(Url(kVersionDocumentPath))));
  EXPECT_EQ(document.Attribute("最新版本/版本信息"_gbk, "版本号"_gbk), "0.9.4");
  VersionInfo without;
  without.version.reset();
  site_->SetVersionInfo(without);
  ASSERT_TRUE(document.Load(HttpReadFile(Url(kVersionDocumentPath))));
  EXPECT_EQ(document.Attribute("最新版本/版本信息"_gbk, "版本号"_gbk), "");
}

TEST_F(SampleSiteServer, ErrorPageAndHostileSwitchesChangeOnlyTheirPath) {
  const Book& book = *catalogue().FindBook(kLongBookId);
  std::string chapter = ChapterPath(book.id, catalogue().ChapterAt(book, 0).number);
  // Rules are keyed by exact path here. The error page replaces only list2 page 1 (page 2 stays
  // normal), and the hostile chapter's text carries a script tag. It must equal ChapterTextHtml
  // built with its last argument true.
  Misbehaviour error;
  error.errorPage = true;
  site_->SetMisbehaviour("/book/list2/1.html", error);
  Misbehaviour hostile;
  hostile.hostile = true;
  site_->SetMisbehaviour(chapter, hostile);

  EXPECT_NE(FindText(SiteRequest(Url("/book/list2/1.html")), "出现错误！"_gbk), -1);
  EXPECT_EQ(FindText(SiteRequest(Url("/book/list2/2.html")), "出现错误！"_gbk), -1);
  GbkText text = site_test::CutChapterText(SiteRequest(Url(chapter)));
  EXPECT_NE(FindText(text, "<script", 1, true), -1);
  EXPECT_EQ(text, ChapterTextHtml(catalogue(), book, 0, true));

  // Clearing the chapter's rule alone brings back its text without script.
  site_->ClearMisbehaviour(chapter);
  EXPECT_EQ(FindText(site_test::CutChapterText(SiteRequest(Url(chapter))), "<script", 1, true), -1);
}

// An empty body still comes with status 200 and counts as complete. Status 500 keeps the normal
// body: SiteRequest returns that body, HttpReadFile returns empty. A replaced body is served
// exactly as held, even when it is not well-formed XML.
TEST_F(SampleSiteServer, EmptyBodyStatusAndReplacedBody) {
  GbkText page = RankingListPage(catalogue(), Ranking::kSize, 1, base_);
  Misbehaviour empty;
  empty.emptyBody = true;
  site_->SetMisbehaviour("/book/Topsize/1.html", empty);
  TransferResult result = Fetch(Url("/book/Topsize/1.html"));
  EXPECT_EQ(result.status, 200);
  EXPECT_TRUE(result.complete);
  EXPECT_TRUE(result.body.empty());

  Misbehaviour failing;
  failing.status = 500;
  site_->SetMisbehaviour("/book/Topsize/1.html", failing);
  result = Fetch(Url("/book/Topsize/1.html"));
  EXPECT_EQ(result.status, 500);
  EXPECT_EQ(result.body, page);
  EXPECT_EQ(SiteRequest(Url("/book/Topsize/1.html")), page)
      << "the site request ignores the status";
  EXPECT_TRUE(HttpReadFile(Url("/book/Topsize/1.html")).empty())
      << "the plain GET refuses error answers";

  Misbehaviour replaced;
  replaced.body = std::string("<?xml version=\"1.0\"?><broken", 27);
  site_->SetMisbehaviour(std::string(kVersionDocumentPath), replaced);
  EXPECT_EQ(HttpReadFile(Url(kVersionDocumentPath)), *replaced.body);
}

// The trailing "*" makes one rule cover both ranking pages, and each matching request uses one of
// the two counts. Page 1 gets 503 (one left), page 2 gets 503 (none left), and page 1 then gets
// the normal 200 page.
TEST_F(SampleSiteServer, CountedMisbehaviourWearsOff) {
  const GbkText page = RankingListPage(catalogue(), Ranking::kSize, 1, base_);
  Misbehaviour twice;
  twice.status = 503;
  twice.times = 2;
  site_->SetMisbehaviour("/book/Topsize/*", twice);
  EXPECT_EQ(Fetch(Url("/book/Topsize/1.html")).status, 503);
  EXPECT_EQ(Fetch(Url("/book/Topsize/2.html")).status, 503);
  const TransferResult third = Fetch(Url("/book/Topsize/1.html"));
  EXPECT_EQ(third.status, 200);
  EXPECT_EQ(third.body, page);
}

// redirectTo may be a path on the site or a full URL; SiteRequest follows either and returns the
// target's page.
TEST_F(SampleSiteServer, RedirectsLeadToTheirTarget) {
  Misbehaviour moved;
  moved.redirectTo = BookInfoPath(kTitleKeywordBookId);
  site_->SetMisbehaviour("/moved.html", moved);
  Misbehaviour away;
  away.redirectTo = base_ + "/book/toplastupdate/1.html";
  site_->SetMisbehaviour("/away.html", away);

  EXPECT_EQ(SiteRequest(Url("/moved.html")),
            BookInfoPage(catalogue(), *catalogue().FindBook(kTitleKeywordBookId), base_));
  EXPECT_EQ(SiteRequest(Url("/away.html")),
            RankingListPage(catalogue(), Ranking::kLastUpdate, 1, base_));
  std::vector<LoggedRequest> log = site_->RequestLog();
  // The order is moved, its target, away, its target: each redirect is followed as a new request
  // and logged by path only. log[2] is "/away.html".
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].path, "/moved.html");
  EXPECT_EQ(log[1].path, BookInfoPath(kTitleKeywordBookId));
  EXPECT_EQ(log[3].path, "/book/toplastupdate/1.html");
}

// delay holds the whole answer back. The log's received and answered times must lie within the
// fetch and span at least the delay.
TEST_F(SampleSiteServer, DelaysHoldTheAnswerBack) {
  Misbehaviour slow;
  slow.delay = std::chrono::milliseconds(300);
  site_->SetMisbehaviour("/book/list4/*", slow);
  auto start = Clock::now();
  EXPECT_EQ(SiteRequest(Url("/book/list4/1.html")), CategoryListPage(catalogue(), 4, 1, base_));
  EXPECT_GE(MillisecondsSince(start), 300);
  // The log holds when the request came and when its answer was handed
  // over: the delay lies between them, and both lie within the fetch.
  std::vector<LoggedRequest> log = site_->RequestLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_GE(log[0].received, start);
  EXPECT_GE(log[0].answered - log[0].received, slow.delay);
  EXPECT_LE(log[0].answered, Clock::now());

  const Book& book = *catalogue().FindBook(kLongBookId);
  GbkText page = ChapterListPage(catalogue(), book, base_);
  Misbehaviour trickle;
  trickle.chunkDelay = std::chrono::milliseconds(40);
  // For a 1000-byte page, chunks are 251 bytes (251, 251, 251, 247): four chunks with three 40 ms
  // pauses make at least 120 ms.
  trickle.chunkBytes = page.size() / 4 + 1;  // four chunks, three pauses
  site_->SetMisbehaviour(ChapterListPath(book.id), trickle);
  start = Clock::now();
  TransferResult result = Fetch(Url(ChapterListPath(book.id)));
  EXPECT_GE(MillisecondsSince(start), 120);
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(result.body, page);
}

TEST_F(SampleSiteServer, ConnectionClosedMidBodyAndHugeBodies) {
  GbkText page = CategoryListPage(catalogue(), 5, 1, base_);
  Misbehaviour cut;
  // The connection drops after size/2 bytes (a 1001-byte page gives 500). Fetch reports an
  // incomplete body of that length, SiteRequest still returns it, and HttpReadFile returns empty.
  cut.closeMidBody = true;
  site_->SetMisbehaviour("/book/list5/1.html", cut);
  TransferResult result = Fetch(Url("/book/list5/1.html"));
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.body, page.substr(0, page.size() / 2));
  EXPECT_EQ(SiteRequest(Url("/book/list5/1.html")), page.substr(0, page.size() / 2));
  EXPECT_TRUE(HttpReadFile(Url("/book/list5/1.html")).empty());

  Misbehaviour huge;
  // The body is the normal page followed by padding that starts "<!-- padding", exactly 5,000,000
  // bytes long with no NUL byte.
  huge.hugeBodyBytes = 5'000'000;
  site_->SetMisbehaviour("/book/list5/1.html", huge);
  result = Fetch(Url("/book/list5/1.html"));
  EXPECT_TRUE(result.complete);
  ASSERT_EQ(result.body.size(), 5'000'000u);
  EXPECT_EQ(result.body.substr(0, page.size()), page);
  EXPECT_EQ(result.body.substr(page.size(), 12), "<!-- padding");
  EXPECT_EQ(result.body.find('\0'), std::string::npos);
}

TEST_F(SampleSiteServer, ExactPathsWinOverPatternsAndLongPatternsOverShort) {
  Misbehaviour everywhere;
  everywhere.emptyBody = true;
  Misbehaviour books;
  books.status = 503;
  Misbehaviour one;
  one.errorPage = true;
  site_->SetMisbehaviour("*", everywhere);
  site_->SetMisbehaviour("/book/*", books);
  site_->SetMisbehaviour("/book/list1/1.html", one);
  EXPECT_TRUE(Fetch(Url("/ad/bookwisp/gg1.txt")).body.empty());
  EXPECT_EQ(Fetch(Url("/book/list1/2.html")).status, 503);
  EXPECT_NE(FindText(Fetch(Url("/book/list1/1.html")).body, "出现错误！"_gbk), -1);
  site_->ClearAllMisbehaviour();
  EXPECT_FALSE(Fetch(Url("/ad/bookwisp/gg1.txt")).body.empty());
}

TEST_F(SampleSiteServer, RequestLogRecordsWhatArrived) {
  // The space in "ab c" is logged as %20 in the query, which is kept undecoded, while the Referer
  // header is logged decoded. Host is base_ without its seven-byte scheme prefix.
  GbkText url = Url(SearchPath(SearchField::kAuthor, "ab c"));
  SiteRequest(url);
  HttpReadFile(Url("/ad/bookwisp/gg1.txt"));
  std::vector<LoggedRequest> log = site_->RequestLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].method, "GET");
  EXPECT_EQ(log[0].path, std::string(kSearchPathOnly));
  EXPECT_EQ(log[0].query, "searchtype=author&searchkey=ab%20c");
  EXPECT_EQ(log[0].version, "HTTP/1.1");
  EXPECT_EQ(log[0].Header("user-agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  EXPECT_EQ(log[0].Header("Referer"), FormDecode(url)) << "header values arrive decoded";
  EXPECT_EQ(log[0].Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(log[0].Header("Host"), base_.substr(7));
  EXPECT_EQ(log[1].version, "HTTP/1.0");
  EXPECT_EQ(log[1].Header("Accept"), "*/*");
  EXPECT_EQ(log[1].Header("X-Not-Sent"), "");
  site_->ClearRequestLog();
  EXPECT_TRUE(site_->RequestLog().empty());
}

TEST(SampleSiteLifetime, StopEndsSlowAnswersPromptly) {
  // Two slow modes: a 60 s wait before any answer, and a 60 s pause after each 100-byte chunk.
  // Stop must return within 10 s either way, and the waiting client must see an incomplete result.
  for (bool midBody : {false, true}) {
    SampleSite site;
    ASSERT_GT(site.Start(), 0);
    Misbehaviour slow;
    if (midBody) {
      slow.chunkDelay = std::chrono::seconds(60);
      slow.chunkBytes = 100;
    } else {
      slow.delay = std::chrono::seconds(60);
    }
    site.SetMisbehaviour("*", slow);
    TransferResult result;
    // The client blocks in its own thread. The loop waits until the log shows the request has
    // arrived, then 50 ms more so the server is inside its slow answer when Stop comes.
    std::thread client([&] { result = Fetch(site.BaseUrl() + "/book/list1/1.html"); });
    while (site.RequestLog().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto start = Clock::now();
    site.Stop();
    EXPECT_LT(MillisecondsSince(start), 10'000) << (midBody ? "mid-body" : "before the answer");
    // Joined before result is read, since the thread writes it by reference.
    client.join();
    EXPECT_FALSE(result.complete);
    EXPECT_FALSE(site.Running());
  }
}

// Start with no port returns a free port, and on a running site it returns the same port. Start
// with a taken port returns -1. Stop may be called twice. A stopped site's port gives an empty
// SiteRequest, and the site can start again on that port.
TEST(SampleSiteLifetime, PortsRestartsAndTwoSitesAtOnce) {
  SampleSite first;
  SampleSite second;
  int port = first.Start();
  ASSERT_GT(port, 0);
  EXPECT_EQ(first.Start(), port) << "starting a running site gives its port";
  EXPECT_EQ(second.Start(port), -1) << "the port is taken";
  int other = second.Start();
  ASSERT_GT(other, 0);
  EXPECT_NE(other, port);
  EXPECT_FALSE(SiteRequest(first.BaseUrl() + "/").empty());
  EXPECT_FALSE(SiteRequest(second.BaseUrl() + "/").empty());
  first.Stop();
  first.Stop();
  EXPECT_TRUE(SiteRequest("http://127.0.0.1:" + std::to_string(port) + "/").empty());
  EXPECT_GT(first.Start(port), 0) << "a stopped site starts again, on the same port";
  EXPECT_FALSE(SiteRequest(first.BaseUrl() + "/").empty());
}

}  // namespace
