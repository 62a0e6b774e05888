#pragma once

// The one boundary between GBK texts and the screen.

#include <QString>

#include "base/gbk_text.h"

QString ToQt(const GbkText& text);
GbkText FromQt(const QString& text);

// Text the site wrote (a title, an introduction, a member's name), as a
// control shows it: its character references ("&#12288;", "&amp;") decoded.
// Files keep the site's text as it came; only what is shown is decoded.
QString SiteTextToQt(const GbkText& text);
