/*
 * Covers the reading settings file, which is kept in an INI file under the configuration folder.
 * The StoreTest environment supplies the test root, home, environment and file helpers. A save
 * writes one [reading] section with CRLF lines, and a load reads it back whole. When loading,
 * out-of-range numbers are clamped, and text that is not a whole integer returns that field to its
 * default. The colour scheme is resolved from the saved choice or, if none was chosen, from the
 * desktop's preference.
 */
#include "reading_settings/reading_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "store/store_test_env.h"

// Failures print the values, not the bytes.
void PrintTo(const ReadingSettings& s, std::ostream* out) {
  *out << "{scheme=" << s.scheme << " font=" << s.fontFamily << " size=" << s.fontSizePx
       << " line=" << s.lineHeightPercent << " gap=" << s.paragraphGapPercent
       << " width=" << s.columnWidthEm << "}";
}

namespace {

// File() matches ReadingSettingsFile() only while the fixture points XDG_CONFIG_HOME at root_ +
// "/config".
class ReadingSettingsTest : public StoreTest {
 protected:
  std::string File() const { return root_ + "/config/tavelin/reading.ini"; }
};

TEST_F(ReadingSettingsTest, TheFileLivesInTheConfigFolder) {
  EXPECT_EQ(ReadingSettingsFile(), File());
  Unset("XDG_CONFIG_HOME");
  // Without XDG_CONFIG_HOME the path falls back to .config under the home folder.
  EXPECT_EQ(ReadingSettingsFile(), home_ + "/.config/tavelin/reading.ini");
}

TEST_F(ReadingSettingsTest, AMissingFileGivesTheDefaults) {
  // An empty scheme means none was chosen, and ResolveColourScheme then follows the desktop.
  EXPECT_EQ(LoadReadingSettings(File()), ReadingSettings());
  EXPECT_EQ(ReadingSettings().scheme, "");  // not chosen: the desktop decides
}

TEST_F(ReadingSettingsTest, SavedSettingsReadBackWholeAndTheFolderIsMade) {
  ReadingSettings chosen;
  chosen.scheme = "sepia";
  chosen.fontFamily = "Noto Serif CJK SC";
  chosen.fontSizePx = 27;
  chosen.lineHeightPercent = 215;
  chosen.paragraphGapPercent = 0;
  chosen.columnWidthEm = 33;
  ASSERT_TRUE(SaveReadingSettings(File(), chosen));
  EXPECT_EQ(LoadReadingSettings(File()), chosen);
  // Keys are written in a fixed order with CRLF line ends, and a gap of 0 is still written.
  EXPECT_EQ(ReadFile(File()),
            "[reading]\r\nscheme=sepia\r\nfont_family=Noto Serif CJK SC\r\nfont_size_px=27\r\n"
            "line_height_percent=215\r\nparagraph_gap_percent=0\r\ncolumn_width_em=33\r\n");

  // A second save replaces the values in place.
  chosen.scheme = "black";
  chosen.fontFamily = "文泉驿正黑";  // a font of a Chinese name, kept as UTF-8
  ASSERT_TRUE(SaveReadingSettings(File(), chosen));
  // The second save overwrites the same keys, and the UTF-8 font name reads back unchanged.
  EXPECT_EQ(LoadReadingSettings(File()), chosen);
}

// Integers that parse are clamped to their range: line height 100..300, paragraph gap 0..300.
// Trailing text such as "px", overflow or an empty value gives the default. Scheme names must
// match exactly, including case. Quotes, semicolons, braces and angle brackets are dropped from
// font names, and a blank name gives the default.
TEST_F(ReadingSettingsTest, BadValuesInTheFileAreClampedOrGiveTheDefault) {
  struct Case {
    const char* line;
    ReadingSettings expected;
  };
  // Starts from the defaults and changes one field, so each case checks that only that field
  // moved.
  const auto with = [](auto change) {
    ReadingSettings s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"font_size_px=3", with([](ReadingSettings& s) { s.fontSizePx = kFontSizeMinPx; })},
      {"font_size_px=400", with([](ReadingSettings& s) { s.fontSizePx = kFontSizeMaxPx; })},
      {"font_size_px=-20", with([](ReadingSettings& s) { s.fontSizePx = kFontSizeMinPx; })},
      {"font_size_px=big", ReadingSettings()},
      {"font_size_px=20px", ReadingSettings()},
      {"font_size_px=99999999999999999999", ReadingSettings()},
      {"font_size_px=", ReadingSettings()},
      {"line_height_percent=20", with([](ReadingSettings& s) { s.lineHeightPercent = 100; })},
      {"line_height_percent=900", with([](ReadingSettings& s) { s.lineHeightPercent = 300; })},
      {"paragraph_gap_percent=-1", with([](ReadingSettings& s) { s.paragraphGapPercent = 0; })},
      {"paragraph_gap_percent=301", with([](ReadingSettings& s) { s.paragraphGapPercent = 300; })},
      {"column_width_em=5", with([](ReadingSettings& s) { s.columnWidthEm = kColumnWidthMinEm; })},
      {"column_width_em=500",
       with([](ReadingSettings& s) { s.columnWidthEm = kColumnWidthMaxEm; })},
      {"scheme=purple", ReadingSettings()},
      {"scheme=Sepia", ReadingSettings()},  // names are exact
      {"scheme=night", with([](ReadingSettings& s) { s.scheme = "night"; })},
      {"font_family=\"Evil\"; } body { display:none",
       with([](ReadingSettings& s) { s.fontFamily = "Evil  body  display:none"; })},
      {"font_family=<script>", with([](ReadingSettings& s) { s.fontFamily = "script"; })},
      {"font_family=   ", ReadingSettings()},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each case overwrites the file with the section header and one key line.
    WriteFile(File(), std::string("[reading]\r\n") + cases[i].line + "\r\n");
    EXPECT_EQ(LoadReadingSettings(File()), cases[i].expected)
        << "case " << i << ": " << cases[i].line;
  }
}

// The name is 61 ASCII bytes followed by 30 three-byte characters, 151 bytes in all. After the
// cut, whatever follows the first 61 bytes must be a multiple of three bytes.
TEST_F(ReadingSettingsTest, ALongFontNameIsCutOnACharacterBoundary) {
  ReadingSettings s;
  s.fontFamily = "A" + std::string(60, 'x');
  for (int i = 0; i < 30; ++i) s.fontFamily += "字";  // three bytes each
  const ReadingSettings clean = ClampedReadingSettings(s);
  EXPECT_LE(clean.fontFamily.size(), kFontFamilyMaxBytes);
  EXPECT_EQ((clean.fontFamily.size() - 61) % 3, 0u);  // only whole characters
  EXPECT_EQ(clean.fontFamily.substr(0, 61), s.fontFamily.substr(0, 61));
}

TEST_F(ReadingSettingsTest, FontSizeStepsStopAtTheEnds) {
  ReadingSettings s;
  EXPECT_EQ(WithFontSizeStep(s, +1).fontSizePx, kFontSizeDefaultPx + kFontSizeStepPx);
  EXPECT_EQ(WithFontSizeStep(s, -1).fontSizePx, kFontSizeDefaultPx - kFontSizeStepPx);
  s.fontSizePx = kFontSizeMaxPx - 1;
  // One step up from max - 1 stops at the maximum instead of passing it.
  EXPECT_EQ(WithFontSizeStep(s, +1).fontSizePx, kFontSizeMaxPx);
  s.fontSizePx = kFontSizeMinPx;
  EXPECT_EQ(WithFontSizeStep(s, -1).fontSizePx, kFontSizeMinPx);
}

// Unchosen schemes resolve to "paper" on a light desktop and "night" on a dark one. A ":dark"
// suffix on the GTK theme, in any case, means dark whatever the lightness. Otherwise lightness 127
// or below means dark and 128 means light.
TEST_F(ReadingSettingsTest, AnUnchosenSchemeFollowsTheDesktop) {
  ReadingSettings s;
  EXPECT_EQ(ResolveColourScheme(s, false).name, "paper");
  EXPECT_EQ(ResolveColourScheme(s, true).name, "night");
  EXPECT_TRUE(ResolveColourScheme(s, true).dark);
  s.scheme = "sepia";
  EXPECT_EQ(ResolveColourScheme(s, true).name, "sepia");  // a choice wins

  struct Case {
    const char* gtkTheme;
    int lightness;
    bool dark;
  };
  const Case cases[] = {
      {"", 239, false},
      {"", 40, true},
      {"Adwaita:dark", 239, true},
      {"Adwaita:DARK", 239, true},
      {"Adwaita-dark", 239, false},  // only the ":dark" variant is a preference
      {"Adwaita", 127, true},
      {"Adwaita", 128, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DesktopPrefersDark(c.gtkTheme, c.lightness), c.dark)
        << c.gtkTheme << " " << c.lightness;
}

// Rows 0 to 6 of the page's colour row map onto the first schemes; 7 and -1 give null.
TEST_F(ReadingSettingsTest, ThePagesColourRowMapsOntoTheFirstSchemes) {
  ASSERT_GE(ColourSchemes().size(), 9u);
  EXPECT_EQ(PageColourScheme(0)->name, "paper");
  EXPECT_EQ(PageColourScheme(6)->name, "night");
  EXPECT_EQ(PageColourScheme(7), nullptr);
  EXPECT_EQ(PageColourScheme(-1), nullptr);
  EXPECT_NE(FindColourScheme("sepia"), nullptr);
  EXPECT_TRUE(FindColourScheme("black")->dark);
}

TEST_F(ReadingSettingsTest, AFileThatCannotBeWrittenIsReportedAndTheOldOneStays) {
  ReadingSettings s;
  s.fontSizePx = 30;
  ASSERT_TRUE(SaveReadingSettings(File(), s));
  EXPECT_FALSE(SaveReadingSettings("", s));
  // The config folder is a file: nothing can be made under it.
  WriteFile(root_ + "/blocked", "x");
  // Both failed saves return false, and the file saved with size 30 remains readable.
  EXPECT_FALSE(SaveReadingSettings(root_ + "/blocked/tavelin/reading.ini", s));
  EXPECT_EQ(LoadReadingSettings(File()).fontSizePx, 30);
}

}  // namespace
