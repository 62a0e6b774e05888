/*
 * Holds the reader's colour schemes and the reading settings. Settings are clamped on load, on
 * save and on font steps, and stored as six keys in the [reading] section of an INI file.
 * ResolveColourScheme falls back to the desktop's dark or light preference when no scheme is
 * chosen. That preference comes from DesktopPrefersDark.
 */
#include "reading_settings/reading_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "store/environment.h"
#include "store/ini_file.h"
#include "store/local_files.h"

namespace {

// The order here is the settings panel's order. The first kPageColourCount entries are also
// indexed by the reading page's colour row.
constexpr std::array<ColourScheme, 9> kSchemes = {{
    {"paper", "纸张", "#f6f1e7", "#2b2b2b", "#3a6ea5", "#777777", false},
    {"white", "白色", "#ffffff", "#222222", "#3a6ea5", "#777777", false},
    {"green", "豆沙绿", "#e3edcd", "#2b2b2b", "#3a6ea5", "#777777", false},
    {"blue", "淡蓝", "#dce8f3", "#2b2b2b", "#3a6ea5", "#777777", false},
    {"lavender", "淡紫", "#ebe3f0", "#2b2b2b", "#3a6ea5", "#777777", false},
    {"grey", "浅灰", "#e6e6e6", "#2b2b2b", "#3a6ea5", "#777777", false},
    {"night", "夜间", "#1e1f21", "#c9c6bf", "#8fb3d9", "#8a8a8a", true},
    {"sepia", "棕褐", "#f1e4c8", "#5b4636", "#8a5a2b", "#8c7a62", false},
    {"black", "纯黑", "#000000", "#a8a8a8", "#7f9fc0", "#6e6e6e", true},
}};
// PageColourScheme accepts only indexes below this count, so sepia and black cannot be chosen from
// the page's row.
constexpr int kPageColourCount = 7;

constexpr std::string_view kSection = "reading";

// The first byte of a UTF-8 sequence (not a continuation byte).
bool StartsCharacter(unsigned char byte) {
  // UTF-8 continuation bytes have the form 10xxxxxx. Every other byte starts a character.
  return (byte & 0xC0) != 0x80;
}

std::string CleanFontFamily(std::string_view family) {
  std::string clean;
  for (const char c : family) {
    const auto byte = static_cast<unsigned char>(c);
    // Control characters, including tab and line breaks, are dropped byte by byte; multi-byte
    // UTF-8 bytes are all at least 0x80 and pass.
    if (byte < 0x20 || byte == 0x7F) continue;
    if (std::string_view("\"'\\;{}<>").find(c) != std::string_view::npos) continue;
    clean += c;
  }
  if (clean.size() > kFontFamilyMaxBytes) {
    std::size_t cut = kFontFamilyMaxBytes;
    while (cut > 0 && !StartsCharacter(static_cast<unsigned char>(clean[cut]))) --cut;
    clean.resize(cut);
  }
  // Blanks at either end name no font.
  const auto first = clean.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // Only spaces are trimmed, since the other blanks were already dropped above.
  return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}

// The number `text` holds, or `fallback` when it holds anything else.
int NumberOr(std::string_view text, int fallback) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text must be the number. "18px", " 18" and "" all give the fallback.
  return error == std::errc() && stop == end && !text.empty() ? value : fallback;
}

}  // namespace

std::span<const ColourScheme> ColourSchemes() {
  return kSchemes;
}

const ColourScheme* FindColourScheme(std::string_view name) {
  for (const ColourScheme& scheme : kSchemes)
    if (scheme.name == name) return &scheme;
  return nullptr;
}

const ColourScheme* PageColourScheme(int index) {
  return index >= 0 && index < kPageColourCount ? &kSchemes[static_cast<std::size_t>(index)]
                                                : nullptr;
}

ReadingSettings ClampedReadingSettings(ReadingSettings settings) {
  if (!FindColourScheme(settings.scheme)) settings.scheme.clear();
  settings.fontFamily = CleanFontFamily(settings.fontFamily);
  settings.fontSizePx = std::clamp(settings.fontSizePx, kFontSizeMinPx, kFontSizeMaxPx);
  settings.lineHeightPercent =
      std::clamp(settings.lineHeightPercent, kLineHeightMinPercent, kLineHeightMaxPercent);
  settings.paragraphGapPercent =
      std::clamp(settings.paragraphGapPercent, 0, kParagraphGapMaxPercent);
  settings.columnWidthEm = std::clamp(settings.columnWidthEm, kColumnWidthMinEm, kColumnWidthMaxEm);
  return settings;
}

const ColourScheme& ResolveColourScheme(const ReadingSettings& settings, bool desktopPrefersDark) {
  if (const ColourScheme* chosen = FindColourScheme(settings.scheme)) return *chosen;
  // Both fallback names are in kSchemes, so this lookup always finds a scheme.
  return *FindColourScheme(desktopPrefersDark ? "night" : "paper");
}

bool DesktopPrefersDark(std::string_view gtkTheme, int windowLightness) {
  constexpr std::string_view kDarkVariant = ":dark";
  if (gtkTheme.size() >= kDarkVariant.size()) {
    // The suffix is compared without case, so "Adwaita:DARK" counts as dark.
    std::string tail(gtkTheme.substr(gtkTheme.size() - kDarkVariant.size()));
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (tail == kDarkVariant) return true;
  }
  // 127 or lower counts as dark; 128 and above as light.
  return windowLightness < 128;
}

ReadingSettings WithFontSizeStep(ReadingSettings settings, int steps) {
  // Example: 18 px and 3 steps give 24. 38 px and 2 steps give 42, which is clamped to 40.
  settings.fontSizePx += steps * kFontSizeStepPx;
  return ClampedReadingSettings(std::move(settings));
}

GbkText ReadingSettingsFile() {
  const GbkText config = UserConfigFolder();
  // An empty result makes SaveReadingSettings refuse to write.
  return config.empty() ? GbkText() : config + "/tavelin/reading.ini";
}

ReadingSettings LoadReadingSettings(std::string_view file) {
  const auto read = [&](std::string_view key) { return ReadIniValue(file, kSection, key); };
  ReadingSettings settings;
  const ReadingSettings defaults;
  // The scheme and font family are read as text; ClampedReadingSettings then clears an unknown
  // scheme and cleans the family.
  settings.scheme = read("scheme");
  settings.fontFamily = read("font_family");
  settings.fontSizePx = NumberOr(read("font_size_px"), defaults.fontSizePx);
  settings.lineHeightPercent = NumberOr(read("line_height_percent"), defaults.lineHeightPercent);
  settings.paragraphGapPercent =
      NumberOr(read("paragraph_gap_percent"), defaults.paragraphGapPercent);
  settings.columnWidthEm = NumberOr(read("column_width_em"), defaults.columnWidthEm);
  return ClampedReadingSettings(std::move(settings));
}

bool SaveReadingSettings(std::string_view file, const ReadingSettings& settings) {
  if (file.empty()) return false;
  const ReadingSettings clean = ClampedReadingSettings(settings);
  // The folder is the part of the path before its last slash, created with owner-only permissions
  // before writing.
  const std::string folder(file.substr(0, file.rfind('/')));
  if (!folder.empty()) CreateFolderPath(folder, 0700);
  const std::string size = std::to_string(clean.fontSizePx);
  const std::string line = std::to_string(clean.lineHeightPercent);
  const std::string gap = std::to_string(clean.paragraphGapPercent);
  const std::string width = std::to_string(clean.columnWidthEm);
  // All six keys are written each time, so a key left out of an older file gets its clamped value
  // now.
  return WriteIniValues(file, kSection,
                        {{"scheme", clean.scheme},
                         {"font_family", clean.fontFamily},
                         {"font_size_px", size},
                         {"line_height_percent", line},
                         {"paragraph_gap_percent", gap},
                         {"column_width_em", width}});
}
