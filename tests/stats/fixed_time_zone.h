#pragma once

// The stats tests run in a fixed time zone, China Standard Time (UTC+8, no
// daylight saving), given as a POSIX rule so that no zone files are needed.
// The process's TZ is put back afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class FixedTimeZone final {
 public:
  FixedTimeZone() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ::setenv("TZ", "CST-8", 1);
    ::tzset();
  }
  ~FixedTimeZone() {
    if (saved_)
      ::setenv("TZ", saved_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  FixedTimeZone(const FixedTimeZone&) = delete;
  FixedTimeZone& operator=(const FixedTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

// Seconds since 1970 of a wall-clock time in UTC+8, worked out without the
// time zone machinery under test.
inline std::int64_t ChinaTime(int year, int month, int day, int hour = 0, int minute = 0,
                              int second = 0) {
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  return static_cast<std::int64_t>(::timegm(&utc)) - 8 * 3600;
}

// The local day number of a date: days since 1970-01-01.
inline std::int64_t DayOf(int year, int month, int day) {
  return ChinaTime(year, month, day, 8) / 86400;
}
