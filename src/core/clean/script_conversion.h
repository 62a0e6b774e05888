#pragma once

// Simplified/Traditional conversion of UTF-8 text with OpenCC's own
// configurations (Debian's libopencc-data, /usr/share/opencc):
//   s2twp  Simplified to Traditional (Taiwan), with Taiwan's phrases
//   s2hk   Simplified to Traditional (Hong Kong)
//   tw2sp  Traditional (Taiwan) to Simplified, with mainland phrases: it
//          mends the Traditional characters a Simplified text picked up
// A small table of our own (ConversionOverrides) mends words that OpenCC's
// data turns wrong; those words are kept out of OpenCC's way and written as
// the table says.
//
// Converters are loaded once per configuration, on first use, and shared by
// every thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class ScriptConversion { kOff, kS2twp, kS2hk, kTw2sp };

// "off", "s2twp", "s2hk", "tw2sp".
std::string_view ScriptConversionName(ScriptConversion conversion);
// The conversion of that name; nothing for any other text.
std::optional<ScriptConversion> ScriptConversionFromName(std::string_view name);

// One mended word: under `conversion`, `from` becomes `to`.
struct ConversionOverride {
  ScriptConversion conversion;
  std::string_view from;
  std::string_view to;
};
std::span<const ConversionOverride> ConversionOverrides();

// `utf8` converted; kOff gives it back as it is. Nothing when OpenCC cannot
// load the configuration (`error` says why, in UTF-8); the caller then shows
// the text unconverted.
std::optional<std::string> ConvertScript(std::string_view utf8, ScriptConversion conversion,
                                         std::string* error = nullptr);

// `utf8` in Simplified characters (OpenCC's Traditional-to-Simplified
// without phrases), for matching what a user typed in Traditional against
// the site's Simplified text; the text as it is when OpenCC is missing.
std::string ToSimplified(std::string_view utf8);
