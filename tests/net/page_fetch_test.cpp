/*
 * Tests FetchPage. When no page comes, it leaves the page empty and puts GBK failure text naming
 * the cause into fetch.failure; the tests convert that text to UTF-8 before searching it. A page
 * that does arrive loses its zero bytes. RequestFailureText is checked to give words for every
 * error kind except success and stop, and to name the host and port of a refused address.
 */
#include "net/page_fetch.h"

#include <gtest/gtest.h>

#include <string>

#include "base/charset.h"
#include "loopback_server.h"
#include "net_test_support.h"

namespace {

using PageFetchTest = NetTest;

// Each way a page can fail to come gives no page and words that say which.
TEST_F(PageFetchTest, APageThatDoesNotComeSaysWhy) {
  struct Case {
    const char* what;
    // An empty reply means no server is started, and the address then uses an unused port so the
    // connection is refused.
    std::string reply;  // "" for a port where nothing listens
    // Passed straight to FetchPage as its second argument; the 404 case sets it, so the status
    // words must appear that way too.
    bool plainGet;
    const char* words;  // UTF-8, found in the failure text
  } cases[] = {
      {"error status", HttpReply("503 Service Unavailable", "busy"), false, "HTTP 503"},
      {"error status, plain GET", HttpReply("404 Not Found", "gone"), true, "HTTP 404"},
      {"empty body", HttpReply("200 OK", ""), false, "空页面"},
      {"only zero bytes", HttpReply("200 OK", std::string(3, '\0')), false, "空页面"},
      {"refused", "", false, "无法连接站点 127.0.0.1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string url;
    std::unique_ptr<LoopbackServer> server;
    if (c.reply.empty()) {
      url = "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/book/1.html";
    } else {
      server = std::make_unique<LoopbackServer>(c.reply);
      url = server->BaseUrl() + "/book/1.html";
    }
    const PageFetch fetch = FetchPage(url, c.plainGet);
    EXPECT_FALSE(fetch.ok());
    EXPECT_FALSE(fetch.stopped);
    EXPECT_TRUE(fetch.page.empty());
    // The failure text is GBK; converting it lets the UTF-8 words of each case be found, and the
    // streamed text is shown when the check fails.
    EXPECT_NE(GbkToUtf8(fetch.failure).find(c.words), std::string::npos)
        << GbkToUtf8(fetch.failure);
  }
}

TEST_F(PageFetchTest, AWholePageIsTextWithoutItsZeroBytes) {
  LoopbackServer server(HttpReply("200 OK", std::string("<html>a\0b</html>", 16)));
  const PageFetch fetch = FetchPage(server.BaseUrl() + "/x.html");
  EXPECT_TRUE(fetch.ok());
  // The 16-byte body loses its one zero byte, leaving 15.
  EXPECT_EQ(fetch.page, "<html>ab</html>");
  EXPECT_EQ(fetch.error, RequestError::kNone);
}

TEST(RequestFailureText, EveryEndHasItsOwnWordsButSuccessAndStopHaveNone) {
  const GbkText url = "http://example.test:8080/book/1.html";
  EXPECT_EQ(RequestFailureText(RequestError::kNone, 200, url), "");
  EXPECT_EQ(RequestFailureText(RequestError::kStopped, 0, url), "");
  for (RequestError error :
       {RequestError::kBadAddress, RequestError::kHostNotFound, RequestError::kRefused,
        RequestError::kConnectTimedOut, RequestError::kIdleTimedOut, RequestError::kDeadlineReached,
        RequestError::kTooSlow, RequestError::kConnectionLost, RequestError::kHttpStatus,
        RequestError::kBodyTooLarge, RequestError::kTls, RequestError::kFailed}) {
    // Status 500 is passed for every kind, and the error's name is printed if its text comes back
    // empty.
    EXPECT_FALSE(RequestFailureText(error, 500, url).empty()) << RequestErrorName(error);
  }
  // The refused text carries the host and port taken from the address.
  EXPECT_NE(GbkToUtf8(RequestFailureText(RequestError::kRefused, 0, url)).find("example.test:8080"),
            std::string::npos);
}

}  // namespace
