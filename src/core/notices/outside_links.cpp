/*
 * Maps each outside link to its address and hands it to OpenWebAddress. The blog is the notice
 * base URL itself, and a book download is read from one of the shared state's three download URLs.
 */
#include "notices/outside_links.h"

#include "base/desktop_seam.h"

GbkText BlogUrl(const GbkText& noticeBaseUrl) {
  return noticeBaseUrl;
}

GbkText BookDownloadUrl(BookDownload which, const SharedState& shared) {
  switch (which) {
    case BookDownload::kTxt:
      return shared.TxtDownloadUrl.Get();
    case BookDownload::kUdm:
      return shared.UdmDownloadUrl.Get();
    case BookDownload::kJar:
      break;
  }
  return shared.JarDownloadUrl.Get();
}

void OpenBlog(const GbkText& noticeBaseUrl) {
  OpenWebAddress(BlogUrl(noticeBaseUrl));
}

void OpenBookDownload(BookDownload which, const SharedState& shared) {
  OpenWebAddress(BookDownloadUrl(which, shared));
}
