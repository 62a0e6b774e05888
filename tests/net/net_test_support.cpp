/*
 * Gives the net tests a shared fixture and the exact request texts the client is expected to send.
 * NetTest clears cookies and resets every request limit before each test, and resets the limits
 * again after it, so an override set by one test never reaches the next.
 */
#include "net_test_support.h"

#include "net/cookie_store.h"
#include "net/request_limits.h"

namespace {

void RestoreDefaultLimits() {
  // Each setter gets zero; for the deadline and the body limit, the transfer limit tests show that
  // zero brings back the default.
  SetRequestTimeoutsForTesting(0, 0);
  SetRequestDeadlineForTesting(0);
  SetRequestLowSpeedForTesting(0, 0);
  SetRequestBodyLimitForTesting(0);
}

}  // namespace

void NetTest::SetUp() {
  ClearCookies();
  RestoreDefaultLimits();
}

void NetTest::TearDown() {
  RestoreDefaultLimits();
}

const std::string kUserAgentLine =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n";
const std::string kDefaultAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n";

// Builds a site request in a fixed order: request line, Host, User-Agent, caller lines, default
// Accept, Referer, Accept-Language, closing lines such as Content-Type and Content-Length, a blank
// line, then the body.
std::string ExpectedSiteRequest(const std::string& requestLine, const std::string& hostAndPort,
                                const std::string& referer, const std::string& middleLines,
                                const std::string& closingLines, const std::string& body) {
  return requestLine + "\r\nHost: " + hostAndPort + "\r\n" + kUserAgentLine + middleLines +
         kDefaultAcceptLine + "Referer: " + referer + "\r\nAccept-Language: zh-cn\r\n" +
         closingLines + "\r\n" + body;
}

std::string ExpectedReadFileRequest(const std::string& path, const std::string& hostAndPort,
                                    const std::string& cookieLine) {
  return "GET " + path + " HTTP/1.0\r\nHost: " + hostAndPort + "\r\n" + kUserAgentLine +
         cookieLine + "Accept: */*\r\n\r\n";
}
