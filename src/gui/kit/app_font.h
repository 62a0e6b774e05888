#pragma once

// The font every window is drawn in. The forms have fixed pixel places and
// sizes, drawn for a small CJK font; the toolkit's own default (a Latin font
// at a point size, CJK glyphs taken from whatever fallback the system picks)
// clips their captions. The application font is therefore a CJK sans-serif
// family at a fixed pixel size, so that the texts fit their controls whatever
// the screen's dots per inch.

#include <QFont>
#include <QStringList>

// The pixel size of the application font: the largest at which every caption
// of every form fits its control (the four-character captions such as
// "用户名：" are 40 pixels wide).
inline constexpr int kAppFontPixelSize = 10;

// The families tried, most preferred first.
QStringList AppFontFamilies();

// The application font built from `base` (the toolkit's default font) for a
// system whose installed families are `installed`: the first preferred family
// that is installed, at kAppFontPixelSize. With none of them installed the
// default family stays (CJK glyphs then come from the system's fallback) and
// only the size is set, so that the forms keep their proportions.
QFont AppFontFor(const QFont& base, const QStringList& installed);

// Sets the application font for the whole program. Called once at start-up,
// after the application object is made and before any window.
void ApplyAppFont();
