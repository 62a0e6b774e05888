/*
 * Checks HttpReadFile, the plain-GET download. It sends an HTTP/1.0 request with only Host, the
 * shared User-Agent and a catch-all Accept line, and follows redirects. It gives the body only for
 * a success status, and empty bytes for an error status or an empty address. HttpReadFileResult is
 * checked to send the same bytes and also report the status and error kind. Each test starts a
 * LoopbackServer whose Requests() keeps every raw request in arrival order, so the tests compare
 * exact bytes with ExpectedReadFileRequest.
 */
#include "net/http_read_file.h"

#include <gtest/gtest.h>

#include "loopback_server.h"
#include "net/site_request.h"
#include "net_test_support.h"

namespace {

using HttpReadFileTest = NetTest;

TEST_F(HttpReadFileTest, SendsHttp10WithAcceptAnyAsTheOnlyAcceptLine) {
  // The body is built with an explicit length of 11 so it holds a zero byte; the check shows the
  // bytes come back whole rather than cut at the zero.
  LoopbackServer server(HttpReply("200 OK", std::string("notice\0text", 11)));
  EXPECT_EQ(HttpReadFile(server.BaseUrl() + "/ad/bookwisp/n1.txt"),
            std::string("notice\0text", 11));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0],
            ExpectedReadFileRequest("/ad/bookwisp/n1.txt", server.HostAndPort()));
}

TEST_F(HttpReadFileTest, FollowsRedirects) {
  // The reply depends on the request's index: the first gets a 301 with a relative Location, and
  // every later one gets the file.
  LoopbackServer server([](const std::string&, int index) {
    if (index == 0) {
      return CannedReply{HttpReply("301 Moved Permanently", "", "Location: /new.xml\r\n")};
    }
    return CannedReply{HttpReply("200 OK", "<update/>")};
  });
  EXPECT_EQ(HttpReadFile(server.BaseUrl() + "/old.xml"), "<update/>");
  ASSERT_EQ(server.Requests().size(), 2u);
  // The second request goes to the redirected path with the same plain header lines.
  EXPECT_EQ(server.Requests()[1], ExpectedReadFileRequest("/new.xml", server.HostAndPort()));
}

// An error page must not be taken for a notice text or a cover picture, while
// the site request hands it to its caller.
TEST_F(HttpReadFileTest, ErrorStatusGivesEmptyBytes) {
  for (const char* status : {"404 Not Found", "400 Bad Request", "500 Internal Server Error"}) {
    SCOPED_TRACE(status);
    LoopbackServer server(HttpReply(status, "<html>error page</html>"));
    EXPECT_EQ(HttpReadFile(server.BaseUrl() + "/cover.jpg"), "");
    EXPECT_EQ(SiteRequest(server.BaseUrl() + "/cover.jpg"), "<html>error page</html>");
  }
}

TEST_F(HttpReadFileTest, ResultVariantSendsTheSameBytesAndNamesTheErrorStatus) {
  LoopbackServer server([](const std::string& request, int) {
    if (request.starts_with("GET /gone")) return CannedReply{HttpReply("404 Not Found", "error")};
    return CannedReply{HttpReply("200 OK", "file")};
  });
  EXPECT_EQ(HttpReadFile(server.BaseUrl() + "/n.txt"), "file");
  const TransferResult found = HttpReadFileResult(server.BaseUrl() + "/n.txt");
  const TransferResult gone = HttpReadFileResult(server.BaseUrl() + "/gone.txt");

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  // The first two requests, from HttpReadFile and HttpReadFileResult for one address, must match
  // byte for byte.
  EXPECT_EQ(requests[1], requests[0]);
  EXPECT_EQ(requests[1], ExpectedReadFileRequest("/n.txt", server.HostAndPort()));
  EXPECT_EQ(found.body, "file");
  EXPECT_EQ(found.status, 200);
  EXPECT_EQ(found.error, RequestError::kNone);
  // An error status leaves the body empty here too, while the status and error kind still say why.
  EXPECT_EQ(gone.body, "");
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.error, RequestError::kHttpStatus);
}

TEST_F(HttpReadFileTest, EmptyAddressGivesEmptyBytes) {
  EXPECT_EQ(HttpReadFile(""), "");
}

}  // namespace
