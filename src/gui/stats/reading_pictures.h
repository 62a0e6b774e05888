#pragma once

// The statistics window's two pictures. Each is given its numbers and its
// colours and only draws: a year of days as a heat map (53 weeks of seven
// days, Monday on top, darker for more reading on a light background,
// brighter on a dark one, month names above, a tool tip per day), and the
// last days as bars of minutes with day labels. Minutes are reading and
// listening together.

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

#include "stats/reading_statistics.h"

// The minutes a day's reading and listening make, rounded down.
std::int64_t DayMinutes(const DayReading& day);
// The local calendar date of a stored day number.
QDate DayDate(std::int64_t day);

class ReadingHeatMap final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReadingHeatMap)

 public:
  static constexpr int kWeeks = 53;

  explicit ReadingHeatMap(QWidget* parent = nullptr);

  // The 53 weeks ending with the week of `today` (days after it stay
  // blank); `days` may hold any days, those outside are left out.
  void SetDays(std::int64_t today, const std::vector<DayReading>& days);
  void SetColours(const QColor& background, const QColor& ink);

  // The first day drawn (a Monday) and the minutes of `day` (nothing for a
  // day outside the map or after today).
  std::int64_t FirstDay() const { return firstDay_; }
  std::optional<std::int64_t> MinutesOf(std::int64_t day) const;
  // The day under `point`, if any.
  std::optional<std::int64_t> DayAt(const QPoint& point) const;
  // The colour a day of `minutes` is drawn in.
  QColor CellColour(std::int64_t minutes) const;

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect CellRect(int week, int weekday) const;

  std::int64_t firstDay_ = 0;
  std::int64_t today_ = 0;
  std::vector<std::int64_t> minutes_;  // kWeeks * 7, from firstDay_
  std::int64_t most_ = 0;
  QColor background_ = Qt::white;
  QColor ink_ = Qt::black;
};

class ReadingDayBars final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReadingDayBars)

 public:
  explicit ReadingDayBars(QWidget* parent = nullptr);

  // One bar a day, oldest first.
  void SetDays(const std::vector<DayReading>& days);
  void SetColours(const QColor& background, const QColor& ink);

  const std::vector<std::int64_t>& Minutes() const { return minutes_; }
  const std::vector<std::int64_t>& Days() const { return days_; }

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<int> BarAt(const QPoint& point) const;

  std::vector<std::int64_t> days_;
  std::vector<std::int64_t> minutes_;
  QColor background_ = Qt::white;
  QColor ink_ = Qt::black;
};
