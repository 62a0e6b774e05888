/*
 * Tests SiteRequest and its relatives against a LoopbackServer that records each raw request,
 * comparing the bytes with ExpectedSiteRequest. SiteRequest sends HTTP/1.1 with default lines in a
 * set order, and caller lines in any letter case replace the matching defaults. Only POST in any
 * spelling carries a body; other methods become GET. It follows redirects, returns bodies even for
 * error statuses, and refuses addresses it cannot send. SiteRequestText returns the same body as
 * text without zero bytes; SiteRequestResult sends identical bytes and also reports headers,
 * status, completeness and error kind.
 */
#include "net/site_request.h"

#include <gtest/gtest.h>

#include "loopback_server.h"
#include "net_test_support.h"

namespace {

using SiteRequestTest = NetTest;

TEST_F(SiteRequestTest, SendsExactGetWithDefaultLinesInOrder) {
  // The extra header line must appear in the reported headers between the status line and the
  // lines HttpReply adds.
  LoopbackServer server(HttpReply("200 OK", "hello", "X-Site: a\r\n"));
  const std::string url = server.BaseUrl() + "/book/list6/3.html";
  // Preset to a stale value, so the check proves the header text is replaced rather than appended
  // to.
  GbkText headers = "stale";

  // Empty method, proxy, extra lines and post data take the defaults; the last argument receives
  // the raw reply header block.
  EXPECT_EQ(SiteRequest(url, "", "", "", "", &headers), "hello");

  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0],
            ExpectedSiteRequest("GET /book/list6/3.html HTTP/1.1", server.HostAndPort(), url));
  EXPECT_EQ(headers,
            "HTTP/1.1 200 OK\r\nX-Site: a\r\nContent-Length: 5\r\nConnection: close\r\n\r\n");
}

TEST_F(SiteRequestTest, CallerLinesInAnyLetterCaseKeepDefaultsAway) {
  struct Case {
    const char* extra;
    const char* sentLines;  // everything between User-Agent and the blank line
  };
  // Caller lines are matched by name regardless of case, and each default the caller already gives
  // is left out. Defaults still missing are added after the caller lines, so Accept follows a
  // caller's Referer here instead of coming before it.
  const Case cases[] = {
      {"referer: http://elsewhere/\r\nACCEPT: text/html\r\naccept-LANGUAGE: en\r\n",
       "referer: http://elsewhere/\r\nACCEPT: text/html\r\naccept-LANGUAGE: en\r\n"},
      // Only the Referer is given: Accept and Accept-Language follow it.
      {"X-Test: 1\r\nREFERER: http://r/\r\n",
       "X-Test: 1\r\nREFERER: http://r/\r\n"
       "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
       "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
       "application/msword, */*\r\nAccept-Language: zh-cn\r\n"},
  };
  LoopbackServer server(HttpReply("200 OK", "ok"));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    EXPECT_EQ(SiteRequestText(server.BaseUrl() + "/p", "", "", cases[i].extra), "ok");
    // One server serves every case, so request i is the i-th one recorded.
    ASSERT_EQ(server.Requests().size(), i + 1);
    EXPECT_EQ(server.Requests()[i], "GET /p HTTP/1.1\r\nHost: " + server.HostAndPort() + "\r\n" +
                                        kUserAgentLine + cases[i].sentLines + "\r\n");
  }
}

TEST_F(SiteRequestTest, PostInAnySpellingTakesTheBodyBranchOtherMethodsBecomeGet) {
  struct Case {
    const char* method;
    const char* postData;
    const char* requestLine;
    const char* closingLines;
    const char* body;
  };
  // The method is sent as given when it equals POST ignoring case. Non-empty post data then adds
  // Content-Type, a Content-Length counting the bytes as sent (12 for "a=1&b=%B6%B7"), and the
  // body. Any other method, PUT, HEAD and POSTX included, goes as GET with no body even when post
  // data is given.
  const Case cases[] = {
      {"pOsT", "a=1&b=%B6%B7", "pOsT /form HTTP/1.1",
       "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 12\r\n", "a=1&b=%B6%B7"},
      {"POST", "x", "POST /form HTTP/1.1",
       "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 1\r\n", "x"},
      // A POST without post data has neither the two lines nor a body.
      {"post", "", "post /form HTTP/1.1", "", ""},
      {"", "x=1", "GET /form HTTP/1.1", "", ""},
      {"get", "x=1", "GET /form HTTP/1.1", "", ""},
      {"PUT", "x=1", "GET /form HTTP/1.1", "", ""},
      {"HEAD", "", "GET /form HTTP/1.1", "", ""},
      {"POSTX", "x=1", "GET /form HTTP/1.1", "", ""},
  };
  LoopbackServer server(HttpReply("200 OK", "answer"));
  const std::string url = server.BaseUrl() + "/form";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i << ": method \"" << c.method << "\"");
    EXPECT_EQ(SiteRequest(url, c.method, "", "", c.postData), "answer");
    ASSERT_EQ(server.Requests().size(), i + 1);
    EXPECT_EQ(server.Requests()[i], ExpectedSiteRequest(c.requestLine, server.HostAndPort(), url,
                                                        "", c.closingLines, c.body));
  }
}

TEST_F(SiteRequestTest, ConnectsToHostPortAndObjectPathOfEveryAddressForm) {
  LoopbackServer server(HttpReply("200 OK", "ok"));
  const std::string port = std::to_string(server.Port());
  struct Case {
    std::string url;
    std::string requestLine;
    std::string hostLine;
  };
  // Every address form reaches the same server. A missing scheme is accepted, a missing path
  // becomes /, an upper-case host is lower-cased in the Host line while path and query keep their
  // case, and the blank in the query is percent-encoded.
  const Case cases[] = {
      {"127.0.0.1:" + port + "/list/2.html", "GET /list/2.html HTTP/1.1", server.HostAndPort()},
      {"http://127.0.0.1:" + port, "GET / HTTP/1.1", server.HostAndPort()},
      {"HTTP://LOCALHOST:" + port + "/Book/A.html?X=1", "GET /Book/A.html?X=1 HTTP/1.1",
       "localhost:" + port},
      // Blanks are percent-encoded; GBK bytes of the query go as they are.
      {server.BaseUrl() + "/s?k=\xB6\xB7 z", "GET /s?k=\xB6\xB7%20z HTTP/1.1",
       server.HostAndPort()},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].url);
    EXPECT_EQ(SiteRequest(cases[i].url), "ok");
    ASSERT_EQ(server.Requests().size(), i + 1);
    EXPECT_EQ(server.Requests()[i],
              ExpectedSiteRequest(cases[i].requestLine, cases[i].hostLine, cases[i].url));
  }
}

TEST_F(SiteRequestTest, FollowsRedirectAndReportsTheFinalHeadersCutAt1024Bytes) {
  // A 2000-byte header line pushes the final header block well past 1024 bytes.
  const std::string longHeader = "X-Long: " + std::string(2000, 'h') + "\r\n";
  LoopbackServer server([&](const std::string&, int index) {
    // Only the first request gets the 302; the redirected one gets the long header.
    if (index == 0) return CannedReply{HttpReply("302 Found", "moved", "Location: /b\r\n")};
    return CannedReply{HttpReply("200 OK", "final", longHeader)};
  });
  const std::string url = server.BaseUrl() + "/a";
  GbkText headers;

  EXPECT_EQ(SiteRequest(url, "", "", "", "", &headers), "final");

  ASSERT_EQ(server.Requests().size(), 2u);
  // The redirected request keeps the first address as its Referer.
  EXPECT_EQ(server.Requests()[1],
            ExpectedSiteRequest("GET /b HTTP/1.1", server.HostAndPort(), url));
  // Only the final reply's headers are reported, not the 302's, and they are cut to their first
  // 1024 bytes.
  EXPECT_EQ(headers, ("HTTP/1.1 200 OK\r\n" + longHeader).substr(0, 1024));
}

// The Content-Length line is part of the header text, so a redirected POST
// goes on as a POST with its body (a GET carrying that line would leave the
// server waiting for a body that never comes).
TEST_F(SiteRequestTest, RedirectedPostIsSentAgainWithItsBody) {
  LoopbackServer server([](const std::string&, int index) {
    if (index == 0) return CannedReply{HttpReply("302 Found", "", "Location: /done\r\n")};
    return CannedReply{HttpReply("200 OK", "done")};
  });
  const std::string url = server.BaseUrl() + "/login.php";
  // The mixed-case method spelling "Post" is kept on the redirected request line.
  EXPECT_EQ(SiteRequestText(url, "Post", "", "", "u=a"), "done");
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[1],
            ExpectedSiteRequest(
                "Post /done HTTP/1.1", server.HostAndPort(), url, "",
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n", "u=a"));
}

// The variant that also tells how the request ended sends the very same
// bytes, redirect included, and carries what SiteRequest returns.
TEST_F(SiteRequestTest, ResultVariantSendsTheSameBytesAndCarriesTheAnswer) {
  LoopbackServer server([](const std::string&, int index) {
    // Even-numbered requests get the redirect and odd ones the page, so each of the two calls sees
    // a redirect and then the answer.
    if (index % 2 == 0) return CannedReply{HttpReply("302 Found", "", "Location: /done\r\n")};
    return CannedReply{HttpReply("200 OK", "done", "X-Site: b\r\n")};
  });
  const std::string url = server.BaseUrl() + "/login.php";
  GbkText headers;
  EXPECT_EQ(SiteRequest(url, "POST", "", "X-Test: 1\r\n", "u=a", &headers), "done");
  // The last argument asks for the headers to be kept; the closing check shows none are kept
  // without it.
  const TransferResult result = SiteRequestResult(url, "POST", "", "X-Test: 1\r\n", "u=a", true);

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  // Requests 2 and 3, from SiteRequestResult, must equal requests 0 and 1 from SiteRequest.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(requests[i + 2], requests[i]) << "request " << i;
  }
  EXPECT_EQ(requests[1],
            ExpectedSiteRequest("POST /done HTTP/1.1", server.HostAndPort(), url, "X-Test: 1\r\n",
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: 3\r\n",
                                "u=a"));
  EXPECT_EQ(result.body, "done");
  EXPECT_EQ(result.headers, headers);
  EXPECT_EQ(result.status, 200);
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(result.error, RequestError::kNone);
  // Without asking for them, no headers are kept.
  EXPECT_EQ(SiteRequestResult(url).headers, "");
}

TEST_F(SiteRequestTest, ReturnsTheBodyOfAnErrorStatus) {
  LoopbackServer server(HttpReply("404 Not Found", "<html>no such page</html>"));
  // Unlike HttpReadFile, both the byte and the text form return the error page's body.
  EXPECT_EQ(SiteRequest(server.BaseUrl() + "/gone.html"), "<html>no such page</html>");
  EXPECT_EQ(SiteRequestText(server.BaseUrl() + "/gone.html"), "<html>no such page</html>");
}

TEST_F(SiteRequestTest, ZeroByteIsKeptInBytesAndDroppedFromTheText) {
  const std::string body("ab\0cd", 5);
  LoopbackServer server(HttpReply("200 OK", body));
  EXPECT_EQ(SiteRequest(server.BaseUrl() + "/z"), body);
  // SiteRequest gives the 5-byte body whole, while SiteRequestText drops the zero and leaves 4
  // bytes.
  EXPECT_EQ(SiteRequestText(server.BaseUrl() + "/z"), "abcd");
}

TEST_F(SiteRequestTest, SendsThroughAGivenProxy) {
  LoopbackServer proxy(HttpReply("200 OK", "via proxy"));
  // The third argument is a proxy host and port; the request goes there, so the address's own host
  // never has to resolve.
  EXPECT_EQ(SiteRequest("http://example.invalid/x.html", "", proxy.HostAndPort()), "via proxy");
  ASSERT_EQ(proxy.Requests().size(), 1u);
  // Through a proxy, the request line carries the full absolute address, and Host names the target
  // host with no port.
  EXPECT_EQ(proxy.Requests()[0],
            ExpectedSiteRequest("GET http://example.invalid/x.html HTTP/1.1", "example.invalid",
                                "http://example.invalid/x.html"));
}

TEST_F(SiteRequestTest, RefusesAddressesThatCannotBeRequested) {
  LoopbackServer server(HttpReply("200 OK", "ok"));
  // An empty address, a path holding CR LF, and user info before the host are each refused.
  const std::string cases[] = {
      "",
      server.BaseUrl() + "/a\r\nX-Injected: 1",  // would add a header line
      "http://user@127.0.0.1:" + std::to_string(server.Port()) + "/",
  };
  for (const std::string& url : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(SiteRequest(url), "");
  }
  // Refused addresses never open a connection, so the server records nothing.
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
