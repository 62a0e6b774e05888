#pragma once

// The built-in addresses of the reader and of tavelin-scrape, for when neither
// the command line nor the environment names one.

#include <string_view>

// The novel site: the sample site on its usual loopback port.
inline constexpr std::string_view kDefaultSiteUrl = "http://127.0.0.1:18080";

// The notice server (notices, tickers, version file) is the site itself. The
// reader takes whichever site address it uses; tavelin-scrape, which has no
// site to follow, takes this.
inline constexpr std::string_view kDefaultNoticeUrl = kDefaultSiteUrl;
