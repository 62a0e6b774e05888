#include "clean/script_conversion.h"

#include <opencc/opencc.h>

#include <array>
#include <cstring>
#include <mutex>

namespace {

// Words OpenCC's data converts wrongly for a Simplified site text: tw2sp's
// phrase table reads the mainland "程序" (a program) as Taiwan's word for a
// process and writes "进程" (so "程序员" became "进程员").
constexpr ConversionOverride kOverrides[] = {
    {ScriptConversion::kTw2sp, "程序", "程序"},
};

// One loaded OpenCC configuration; `handle` is -1 when it failed to load.
struct Converter {
  std::once_flag loaded;
  std::mutex mutex;  // one conversion at a time on a handle
  opencc_t handle = reinterpret_cast<opencc_t>(-1);
  std::string error;
};

// Index 0 is the pattern converter (tw2s), then one per ScriptConversion.
std::array<Converter, 4>& Converters() {
  static std::array<Converter, 4> converters;
  return converters;
}

const char* ConfigFile(int index) {
  switch (index) {
    case 0:
      return "tw2s.json";
    case 1:
      return "s2twp.json";
    case 2:
      return "s2hk.json";
    default:
      return "tw2sp.json";
  }
}

Converter& Load(int index) {
  Converter& converter = Converters()[static_cast<std::size_t>(index)];
  std::call_once(converter.loaded, [&] {
    converter.handle = opencc_open(ConfigFile(index));
    if (converter.handle == reinterpret_cast<opencc_t>(-1)) {
      const char* reason = opencc_error();
      converter.error = std::string("OpenCC cannot load ") + ConfigFile(index) +
                        (reason != nullptr && *reason != '\0' ? std::string(": ") + reason : "");
    }
  });
  return converter;
}

std::optional<std::string> Run(int index, std::string_view utf8, std::string* error) {
  Converter& converter = Load(index);
  if (converter.handle == reinterpret_cast<opencc_t>(-1)) {
    if (error != nullptr) *error = converter.error;
    return std::nullopt;
  }
  if (utf8.empty()) return std::string();
  std::lock_guard<std::mutex> lock(converter.mutex);
  char* converted = opencc_convert_utf8(converter.handle, utf8.data(), utf8.size());
  if (converted == nullptr) {
    if (error != nullptr) *error = std::string("OpenCC failed: ") + opencc_error();
    return std::nullopt;
  }
  std::string result(converted);
  opencc_convert_utf8_free(converted);
  return result;
}

}  // namespace

std::string_view ScriptConversionName(ScriptConversion conversion) {
  switch (conversion) {
    case ScriptConversion::kS2twp:
      return "s2twp";
    case ScriptConversion::kS2hk:
      return "s2hk";
    case ScriptConversion::kTw2sp:
      return "tw2sp";
    case ScriptConversion::kOff:
      break;
  }
  return "off";
}

std::optional<ScriptConversion> ScriptConversionFromName(std::string_view name) {
  for (ScriptConversion conversion : {ScriptConversion::kOff, ScriptConversion::kS2twp,
                                      ScriptConversion::kS2hk, ScriptConversion::kTw2sp}) {
    if (name == ScriptConversionName(conversion)) return conversion;
  }
  return std::nullopt;
}

std::span<const ConversionOverride> ConversionOverrides() {
  return kOverrides;
}

std::optional<std::string> ConvertScript(std::string_view utf8, ScriptConversion conversion,
                                         std::string* error) {
  if (conversion == ScriptConversion::kOff) return std::string(utf8);
  const int index = static_cast<int>(conversion);
  // The text is cut at each overridden word (the longest where several start
  // at one place); the pieces between go through OpenCC.
  std::string result;
  std::size_t pieceStart = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const ConversionOverride* found = nullptr;
    for (const ConversionOverride& entry : kOverrides) {
      if (entry.conversion == conversion && !entry.from.empty() &&
          utf8.substr(at, entry.from.size()) == entry.from &&
          (found == nullptr || entry.from.size() > found->from.size())) {
        found = &entry;
      }
    }
    if (found == nullptr) {
      ++at;
      continue;
    }
    const std::optional<std::string> piece =
        Run(index, utf8.substr(pieceStart, at - pieceStart), error);
    if (!piece) return std::nullopt;
    result += *piece;
    result += found->to;
    at += found->from.size();
    pieceStart = at;
  }
  const std::optional<std::string> rest = Run(index, utf8.substr(pieceStart), error);
  if (!rest) return std::nullopt;
  return result + *rest;
}

std::string ToSimplified(std::string_view utf8) {
  std::optional<std::string> simplified = Run(0, utf8, nullptr);
  return simplified ? std::move(*simplified) : std::string(utf8);
}
