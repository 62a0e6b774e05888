#include "notices/outside_links.h"

#include <gtest/gtest.h>

#include "base/desktop_seam.h"
#include "base/shared_state.h"
#include "notice_test_support.h"

namespace {

TEST(OutsideLinks, EachLinkOpensItsAddress) {
  SharedState shared;
  shared.TxtDownloadUrl.Set("http://s.example/modules/article/packdown.php?id=7&type=txt");
  shared.UdmDownloadUrl.Set("http://s.example/modules/article/packdown.php?id=7&type=umd");
  shared.JarDownloadUrl.Set("http://s.example/modules/article/packdown.php?id=7&type=jar");
  ScopedRecordingSeam seam;
  OpenBlog("http://n.example:8080");
  OpenBookDownload(BookDownload::kTxt, shared);
  OpenBookDownload(BookDownload::kUdm, shared);
  OpenBookDownload(BookDownload::kJar, shared);
  const std::vector<GbkText> expected = {
      "http://n.example:8080", "http://s.example/modules/article/packdown.php?id=7&type=txt",
      "http://s.example/modules/article/packdown.php?id=7&type=umd",
      "http://s.example/modules/article/packdown.php?id=7&type=jar"};
  EXPECT_EQ(seam->OpenedUrls(), expected);
  EXPECT_TRUE(seam->Messages().empty());
}

TEST(OutsideLinks, DownloadBeforeAnyBookOpensWhatIsThere) {
  SharedState shared;  // no book opened yet
  EXPECT_EQ(BookDownloadUrl(BookDownload::kTxt, shared), "");
  shared.JarDownloadUrl.Set("http://s.example/previous.jar");
  EXPECT_EQ(BookDownloadUrl(BookDownload::kJar, shared), "http://s.example/previous.jar");
}

TEST(OutsideLinks, OnlyWebAddressesReachTheBrowser) {
  const struct {
    const char* url;
    bool opened;
  } cases[] = {
      {"http://n.example", true},
      {"HTTPS://n.example/x?y=1", true},
      {"Http://127.0.0.1:18080/", true},
      {"file:///etc/passwd", false},
      {"FILE:///home/u/.ssh/id_rsa", false},
      {"javascript:alert(1)", false},
      {"/etc/passwd", false},
      {"n.example/page.html", false},
      {"http://", false},
      {"http:///etc/passwd", false},
      {"ftp://n.example/a.zip", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsWebAddress(c.url), c.opened);
    SharedState shared;
    shared.TxtDownloadUrl.Set(c.url);
    ScopedRecordingSeam seam;
    OpenBookDownload(BookDownload::kTxt, shared);
    OpenBlog(c.url);
    if (c.opened) {
      EXPECT_EQ(seam->OpenedUrls(), (std::vector<GbkText>{c.url, c.url}));
      EXPECT_TRUE(seam->Messages().empty());
    } else {
      EXPECT_TRUE(seam->OpenedUrls().empty());
      ASSERT_EQ(seam->Messages().size(), 2u);
      EXPECT_NE(seam->Messages()[0].text.find(c.url), std::string::npos);
    }
  }
}

}  // namespace
