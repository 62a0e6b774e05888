/*
 * Turns a transfer's outcome into what a window shows. FetchPage runs either the plain GET or the
 * site request, then maps the named error to words through RequestFailureText. A body that came
 * whole but yields empty text still counts as a failure, with EmptyPageText as its words. A stop
 * returns without any text, so the caller shows nothing.
 */
#include "net/page_fetch.h"

#include "base/gbk_literal.h"
#include "net/http_read_file.h"
#include "net/site_request.h"
#include "net/url_parts.h"

namespace {

// "host:port" as the user typed it into the address.
GbkText SiteName(const GbkText& url) {
  return UrlHostName(url) + ":" + NumberToText(UrlPort(url));
}

}  // namespace

GbkText RequestFailureText(RequestError error, long status, const GbkText& url) {
  switch (error) {
    case RequestError::kNone:
    case RequestError::kStopped:
      return {};
    case RequestError::kBadAddress:
      return "地址无效："_gbk + url;
    case RequestError::kHostNotFound:
      return "找不到站点 "_gbk + UrlHostName(url);
    case RequestError::kRefused:
      return "无法连接站点 "_gbk + SiteName(url);
    case RequestError::kConnectTimedOut:
      return "连接站点 "_gbk + SiteName(url) + " 超时"_gbk;
    case RequestError::kIdleTimedOut:
    case RequestError::kDeadlineReached:
    case RequestError::kTooSlow:
      return "站点 "_gbk + SiteName(url) + " 响应超时"_gbk;
    case RequestError::kConnectionLost:
      return "与站点 "_gbk + SiteName(url) + " 的连接中断"_gbk;
    case RequestError::kHttpStatus:
      return "站点返回错误 HTTP "_gbk + NumberToText(status);
    case RequestError::kBodyTooLarge:
      return "页面太大，没有读完"_gbk;
    case RequestError::kTls:
      return "与站点 "_gbk + SiteName(url) + " 的加密连接失败"_gbk;
    case RequestError::kFailed:
      // kFailed leaves the switch for the generic text below. That text also covers any value not
      // listed in the switch.
      break;
  }
  return "无法读取页面 "_gbk + url;
}

const GbkText& EmptyPageText() {
  static const GbkText text = "站点返回了空页面"_gbk;
  return text;
}

PageFetch FetchPage(const GbkText& url, bool plainGet) {
  const TransferResult result = plainGet ? HttpReadFileResult(url) : SiteRequestResult(url);
  PageFetch fetch;
  fetch.error = result.error;
  if (result.error == RequestError::kStopped) {
    fetch.stopped = true;
    return fetch;
  }
  // Any failure returns before PageText runs, so page stays empty whenever failure is set.
  fetch.failure = RequestFailureText(result.error, result.status, url);
  if (!fetch.failure.empty()) return fetch;
  fetch.page = PageText(result.body);
  // A body made only of zero bytes becomes empty text after PageText, and is reported like an
  // empty body.
  if (fetch.page.empty()) fetch.failure = EmptyPageText();
  return fetch;
}
