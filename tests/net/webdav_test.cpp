// The WebDAV folder client on the wire: the requests it sends, and how each
// answer of a server is named for the user.

#include "net/webdav.h"

#include <gtest/gtest.h>

#include "base/charset.h"
#include "net/loopback_server.h"

namespace {

TEST(WebDavTest, RequestsCarryTheirMethodHeadersAndBasicAuthentication) {
  LoopbackServer server(HttpReply("201 Created", ""));
  // "Aladdin:open sesame" is the example of RFC 7617.
  WebDavFolder folder({server.BaseUrl() + "/dav/sync", "Aladdin", "open sesame"});
  ASSERT_TRUE(folder.Put("tavelin-0123456789abcdef.json", "{}").ok());
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(
      requests[0].starts_with("PUT /dav/sync/.tavelin-0123456789abcdef.json.part HTTP/1.1\r\n"))
      << requests[0];
  EXPECT_NE(requests[0].find("\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"),
            std::string::npos);
  EXPECT_TRUE(requests[0].ends_with("\r\n\r\n{}"));
  EXPECT_TRUE(requests[1].starts_with("MOVE /dav/sync/.tavelin-0123456789abcdef.json.part "))
      << requests[1];
  EXPECT_NE(requests[1].find("\r\nDestination: " + server.BaseUrl() +
                             "/dav/sync/tavelin-0123456789abcdef.json\r\n"),
            std::string::npos)
      << requests[1];
  EXPECT_NE(requests[1].find("\r\nOverwrite: T\r\n"), std::string::npos);
}

TEST(WebDavTest, AListingNamesTheFolderFilesWithTheirSizes) {
  const std::string listing =
      "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">"
      "<d:response><d:href>/dav/sync/</d:href><d:propstat><d:prop>"
      "<d:resourcetype><d:collection/></d:resourcetype></d:prop></d:propstat></d:response>"
      "<d:response><d:href>/dav/sync/tavelin-0123456789abcdef.json</d:href><d:propstat><d:prop>"
      "<d:resourcetype/><d:getcontentlength>321</d:getcontentlength></d:prop></d:propstat>"
      "</d:response>"
      "<d:response><d:href>/dav/sync/old%20things/</d:href><d:propstat><d:prop>"
      "<d:resourcetype><d:collection/></d:resourcetype></d:prop></d:propstat></d:response>"
      "</d:multistatus>";
  LoopbackServer server(
      HttpReply("207 Multi-Status", listing, "Content-Type: application/xml; charset=utf-8\r\n"));
  WebDavFolder folder({server.BaseUrl() + "/dav/sync/", "u", "p"});
  std::vector<WebDavEntry> entries;
  ASSERT_TRUE(folder.List(&entries).ok());
  const std::string request = server.Requests().at(0);
  EXPECT_TRUE(request.starts_with("PROPFIND /dav/sync/ HTTP/1.1\r\n")) << request;
  EXPECT_NE(request.find("\r\nDepth: 1\r\n"), std::string::npos);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "tavelin-0123456789abcdef.json");
  EXPECT_EQ(entries[0].size, 321);
  EXPECT_FALSE(entries[0].folder);
  EXPECT_EQ(entries[1].name, "old things");
  EXPECT_TRUE(entries[1].folder);
}

TEST(WebDavTest, EachFailureIsNamedInTheUsersWords) {
  struct {
    const char* reply;
    WebDavError error;
    const char* message;
  } const cases[] = {
      {"401 Unauthorized", WebDavError::kUnauthorized, "同步服务器拒绝了用户名或密码"},
      {"403 Forbidden", WebDavError::kForbidden, "同步服务器不允许访问这个文件夹"},
      {"404 Not Found", WebDavError::kNotFound, "同步服务器上没有这个文件夹"},
      {"507 Insufficient Storage", WebDavError::kNoSpace, "同步服务器空间不足"},
      {"413 Payload Too Large", WebDavError::kNoSpace, "同步服务器空间不足"},
      {"500 Internal Server Error", WebDavError::kServer, "同步服务器出错（HTTP 500）"},
  };
  for (const auto& c : cases) {
    LoopbackServer server(HttpReply(c.reply, "no"));
    WebDavFolder folder({server.BaseUrl() + "/dav", "u", "p"});
    const WebDavResult result = folder.Put("f.json", "{}");
    EXPECT_EQ(result.error, c.error) << c.reply;
    EXPECT_EQ(GbkToUtf8(WebDavMessage(result.error, result.status)), c.message) << c.reply;
    EXPECT_EQ(server.Requests().size(), 1u) << "no MOVE after a failed PUT: " << c.reply;
  }
  WebDavFolder nowhere({"http://127.0.0.1:" + std::to_string(UnusedPort()) + "/dav", "u", "p"});
  EXPECT_EQ(nowhere.Get("f.json", 100).error, WebDavError::kUnreachable);
  WebDavFolder badAddress({"webdav://host/dav", "u", "p"});
  EXPECT_EQ(badAddress.Get("f.json", 100).error, WebDavError::kBadAddress);
}

TEST(WebDavTest, AFileBeyondTheCapIsRefused) {
  LoopbackServer server(HttpReply("200 OK", std::string(5000, 'x')));
  WebDavFolder folder({server.BaseUrl() + "/dav", "u", "p"});
  EXPECT_EQ(folder.Get("f.json", 4096).error, WebDavError::kTooLarge);
  const WebDavResult whole = folder.Get("f.json", 5000);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole.body.size(), 5000u);
}

}  // namespace
