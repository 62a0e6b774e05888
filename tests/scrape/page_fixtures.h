#pragma once

// Fixture pages of the scraper tests (tests/data/pages/<page kind>/, GBK bytes
// as a site would send them; the same files seed the fuzz targets) and a
// readable form of GBK texts for failure messages.

#include <string>
#include <string_view>

#include "base/gbk_text.h"

// The bytes of tests/data/pages/<name>, such as "ranking_page/ranking.html";
// fails the running test when the file cannot be read.
GbkText ReadFixturePage(std::string_view name);

// The text in UTF-8, for messages.
std::string Utf8(std::string_view gbk);
