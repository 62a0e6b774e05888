#pragma once

// A site page fetched for a window, with what went wrong in the user's words.
//
// The loaders show a page only when it came whole; otherwise they keep what
// they showed and say why, so a failed fetch never passes for an empty page.

#include "base/gbk_text.h"
#include "net/request_error.h"

struct PageFetch {
  GbkText page;     // the body as text (zero bytes dropped); "" on a failure
  GbkText failure;  // why there is no page, in words; "" when it came whole
  RequestError error = RequestError::kNone;
  bool stopped = false;  // the calling job was asked to stop: show nothing

  bool ok() const { return failure.empty() && !stopped; }
};

// SiteRequest (the reader's request with its own headers) or HttpReadFile
// (`plainGet`) for `url`. A failure is: the request's named error, an HTTP
// status of 400 or above, or an empty body.
PageFetch FetchPage(const GbkText& url, bool plainGet = false);

// The words for a request that ended with `error` (status: the HTTP status;
// url: what was asked for), for example "无法连接站点 127.0.0.1:18080" or
// "站点返回错误 HTTP 503". "" for kNone and kStopped.
GbkText RequestFailureText(RequestError error, long status, const GbkText& url);

// The words for a page that came whole but holds nothing of what was wanted.
const GbkText& EmptyPageText();
