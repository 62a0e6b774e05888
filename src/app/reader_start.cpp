/*
 * Copies the parsed options into the shared state before the first window opens; they are taken by
 * value, so the sample address never reaches the caller's copy.
 */
#include "app/reader_start.h"

#include "app/demo_site.h"
#include "base/shared_state.h"
#include "gui/kit/hot_keys.h"

bool ApplyAppOptions(AppOptions options, const std::string& executableDir) {
  if (options.demo) {
    const std::string url = StartDemoSite();
    // Empty means no sample site, and nothing shared has been set yet.
    if (url.empty()) return false;
    options.siteUrl = options.noticeUrl = url;
  }
  if (options.assetUrl.empty()) options.assetUrl = DefaultAssetUrl(executableDir);
  Shared().SiteBaseUrl.Set(options.siteUrl);
  Shared().NoticeBaseUrl.Set(options.noticeUrl);
  Shared().ReadingAssetBaseUrl.Set(options.assetUrl);
  Shared().UsingSampleSite = options.demo;
  SetHotKeyEnabled(options.bossKey);
  Shared().ReadAhead = options.readAhead;
  return true;
}
