#pragma once

// How chapters are shown: colours, font, sizes, spacing and the width of the
// text column. Kept in a file of its own in the XDG config folder and read
// by every reader window of every later run.

#include <span>
#include <string>
#include <string_view>

#include "base/gbk_text.h"

// One background and its text colours. Captions are UTF-8 (screen text).
struct ColourScheme {
  std::string_view name;     // the value stored in the settings file
  std::string_view caption;  // shown in the settings panel
  std::string_view background;
  std::string_view text;
  std::string_view link;
  std::string_view muted;  // the bar above the text and the tip below it
  bool dark;               // the whole reader window goes dark with it
};

// Every scheme, in the order the settings panel lists them. The first seven
// are the reading page's own row of background colours, in its order; sepia
// and black follow.
std::span<const ColourScheme> ColourSchemes();

// The scheme called `name`, or nullptr when there is none.
const ColourScheme* FindColourScheme(std::string_view name);

// The scheme the reading page's own colour row calls `index` (0 to 6), or
// nullptr. The page's index of a scheme is its place in ColourSchemes().
const ColourScheme* PageColourScheme(int index);

inline constexpr int kFontSizeMinPx = 12;
inline constexpr int kFontSizeMaxPx = 40;
inline constexpr int kFontSizeDefaultPx = 18;
inline constexpr int kFontSizeStepPx = 2;  // one Ctrl++ or Ctrl+-
inline constexpr int kLineHeightMinPercent = 100;
inline constexpr int kLineHeightMaxPercent = 300;
inline constexpr int kParagraphGapMaxPercent = 300;  // of the font size
inline constexpr int kColumnWidthMinEm = 20;
inline constexpr int kColumnWidthMaxEm = 80;
inline constexpr std::size_t kFontFamilyMaxBytes = 100;

struct ReadingSettings {
  // A name from ColourSchemes(), or "" while the user has not chosen: then
  // the desktop's dark or light preference decides (ResolveColourScheme).
  std::string scheme;
  // A font family name (UTF-8), or "" for the page's own list of CJK fonts.
  std::string fontFamily;
  int fontSizePx = kFontSizeDefaultPx;
  int lineHeightPercent = 190;   // of the font size
  int paragraphGapPercent = 60;  // the space between paragraphs, of the font size
  int columnWidthEm = 40;        // the widest the text column gets, in characters

  bool operator==(const ReadingSettings&) const = default;
};

// `settings` with every value brought into its range: numbers are clamped,
// an unknown scheme becomes "" and the font family loses line breaks,
// control characters and the characters that could end a style value
// (" ' \ ; { } < >), and is cut to kFontFamilyMaxBytes (never half a UTF-8
// character).
ReadingSettings ClampedReadingSettings(ReadingSettings settings);

// The scheme to show: the chosen one, else "night" when the desktop prefers
// dark, else "paper".
const ColourScheme& ResolveColourScheme(const ReadingSettings& settings, bool desktopPrefersDark);

// Whether the desktop asks for dark windows: GTK_THEME naming a ":dark"
// variant, or else a window colour of lightness (0 to 255) below the middle.
bool DesktopPrefersDark(std::string_view gtkTheme, int windowLightness);

// `settings` with the font size one step larger (`steps` > 0) or smaller,
// clamped.
ReadingSettings WithFontSizeStep(ReadingSettings settings, int steps);

// $XDG_CONFIG_HOME/tavelin/reading.ini (see UserConfigFolder), or "" when
// no config folder is known.
GbkText ReadingSettingsFile();

// The settings in `file` (section [reading]); a missing file, key or a value
// that is not a number gives the default of that value, and every value is
// clamped as ClampedReadingSettings does.
ReadingSettings LoadReadingSettings(std::string_view file);

// Writes `settings` (clamped) to `file` whole, creating its folder; true on
// success. A failed write leaves the older file as it was.
bool SaveReadingSettings(std::string_view file, const ReadingSettings& settings);
