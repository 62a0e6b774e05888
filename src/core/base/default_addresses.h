#pragma once

// The built-in addresses of tavelin-scrape, for when neither the command line
// nor the environment names one. The reader has none: with no site address it
// starts the built-in sample site (base/app_options.h).

#include <string_view>

// The novel site: the sample site on its usual loopback port.
inline constexpr std::string_view kDefaultSiteUrl = "http://127.0.0.1:18080";

// The notice server (notices, tickers, version file) is the site itself.
inline constexpr std::string_view kDefaultNoticeUrl = kDefaultSiteUrl;
