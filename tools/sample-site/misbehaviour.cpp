/*
 * Turns the switch part of "--misbehave PATH:SWITCHES" into a Misbehaviour, and decides whether a
 * request path falls under a pattern. ParseMisbehaviour walks the comma-separated items once,
 * filling fields of a default-built Misbehaviour. A switch given twice keeps its last value, and
 * the first bad item ends the parse with a message. PathMatches keeps no state.
 */
#include "misbehaviour.h"

#include <algorithm>
#include <charconv>

namespace sample_site {
namespace {

// Accepts only a non-empty, whole, non-negative decimal that fits in long long. "-5", "12ms" and
// "" all fail.
bool ReadNumber(std::string_view text, long long& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

}  // namespace

std::optional<Misbehaviour> ParseMisbehaviour(std::string_view switches, std::string* error) {
  Misbehaviour result;
  auto fail = [&](std::string message) -> std::optional<Misbehaviour> {
    if (error != nullptr) *error = std::move(message);
    return std::nullopt;
  };
  // Empty items from ",," or a trailing comma are skipped: "delay=10,,empty," yields the two items
  // "delay=10" and "empty".
  while (!switches.empty()) {
    std::size_t comma = switches.find(',');
    std::string_view item = switches.substr(0, comma);
    switches = comma == std::string_view::npos ? std::string_view() : switches.substr(comma + 1);
    if (item.empty()) continue;
    std::size_t equals = item.find('=');
    std::string_view name = item.substr(0, equals);
    std::string_view value =
        equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
    long long number = 0;
    // The number is checked before the name is dispatched, so "delay" with no "=" fails with the
    // needs-a-number message. Flag switches ignore any value, so "hostile=no" still sets hostile.
    bool needsNumber = name == "delay" || name == "status" || name == "huge" ||
                       name == "chunk-delay" || name == "chunk-bytes" || name == "times";
    if (needsNumber && !ReadNumber(value, number)) {
      return fail("'" + std::string(name) + "' needs a number, not '" + std::string(value) + "'");
    }
    if (name == "delay") {
      result.delay = std::chrono::milliseconds(number);
    } else if (name == "redirect") {
      if (value.empty()) return fail("'redirect' needs a target");
      result.redirectTo = std::string(value);
    } else if (name == "error-page") {
      result.errorPage = true;
    } else if (name == "hostile") {
      result.hostile = true;
    } else if (name == "empty") {
      result.emptyBody = true;
    } else if (name == "status") {
      if (number < 100 || number > 599) return fail("'status' must lie between 100 and 599");
      result.status = static_cast<int>(number);
    } else if (name == "huge") {
      result.hugeBodyBytes = static_cast<std::size_t>(number);
    } else if (name == "chunk-delay") {
      result.chunkDelay = std::chrono::milliseconds(number);
    } else if (name == "chunk-bytes") {
      if (number < 1) return fail("'chunk-bytes' must be at least 1");
      result.chunkBytes = static_cast<std::size_t>(number);
    } else if (name == "times") {
      // Capped at 1'000'000'000 so the cast to int cannot overflow.
      result.times = static_cast<int>(std::min<long long>(number, 1'000'000'000));
    } else if (name == "close-mid-body") {
      result.closeMidBody = true;
    } else {
      return fail("unknown switch '" + std::string(name) + "'");
    }
  }
  return result;
}

bool PathMatches(std::string_view pattern, std::string_view path) {
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    return path.substr(0, pattern.size()) == pattern;
  }
  return pattern == path;
}

}  // namespace sample_site
