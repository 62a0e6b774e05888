#pragma once

// What the reader's options set before the first window opens, apart from
// the window itself: the built-in sample site when the options ask for it,
// and the shared addresses.

#include <string>

#include "base/app_options.h"

// Starts the built-in sample site when `options.demo` (--demo, or no site
// address given anywhere) and makes it the site and the notice server; takes
// the installed assets beside `executableDir` when no asset address was
// given; then sets SiteBaseUrl, NoticeBaseUrl, ReadingAssetBaseUrl and
// UsingSampleSite. False, with nothing set, when the sample site could not
// be started.
bool ApplyAppOptions(AppOptions options, const std::string& executableDir);
