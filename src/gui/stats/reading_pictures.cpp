/*
 * Draws two reading charts from per-day totals of reading and listening time. One is a heat map of
 * kWeeks week columns ending with today's week; the other is a row of bars, one per given day.
 * Days count from 1970-01-01: DayDate turns them into a QDate and DayMinutes into whole minutes.
 * Each widget keeps its own copy of the minutes, paints from it, and answers tool tips by finding
 * the day under the mouse with the same geometry it paints with. SetColours supplies the
 * background and ink that every colour is blended from.
 */
#include "gui/stats/reading_pictures.h"

#include <QDate>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kCell = 11;
constexpr int kStep = 13;  // a cell and the gap after it
constexpr int kLeft = 24;  // room for the weekday names
constexpr int kTop = 16;   // room for the month names

// `from` moved `share` (0 to 1) of the way to `to`.
QColor Blend(const QColor& from, const QColor& to, double share) {
  // Each channel rounds to the nearest integer: blending 0 to 255 at 0.5 gives int(128.0) = 128.
  // Alpha is not blended.
  const auto mix = [share](int a, int b) { return int(a + (b - a) * share + 0.5); };
  return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                mix(from.blue(), to.blue()));
}

QString MinutesText(std::int64_t minutes) {
  return QString::fromUtf8("%1 分钟").arg(minutes);
}

}  // namespace

std::int64_t DayMinutes(const DayReading& day) {
  // Reading and listening seconds are added before dividing, so 50 s of each makes 1 minute, not
  // 0.
  return (day.seconds + day.listeningSeconds) / 60;
}

QDate DayDate(std::int64_t day) {
  // Day 0 is 1970-01-01 and day 1 is 1970-01-02.
  return QDate(1970, 1, 1).addDays(day);
}

ReadingHeatMap::ReadingHeatMap(QWidget* parent) : QWidget(parent) {
  setObjectName("ReadingHeatMap");
  // Every cell starts at zero, so painting before SetDays has values to index.
  minutes_.assign(kWeeks * 7, 0);
  setMouseTracking(true);
}

void ReadingHeatMap::SetDays(std::int64_t today, const std::vector<DayReading>& days) {
  today_ = today;
  // The last column holds today's week. Row 0 of each column is the day WeekStart gives, which the
  // painter labels as Monday.
  firstDay_ = WeekStart(today) - (kWeeks - 1) * 7;
  minutes_.assign(kWeeks * 7, 0);
  for (const DayReading& day : days) {
    const std::int64_t at = day.day - firstDay_;
    // Days outside the grid and days after today are dropped; for a day given twice, the later
    // entry wins.
    if (at >= 0 && at < std::int64_t(minutes_.size()) && day.day <= today)
      minutes_[std::size_t(at)] = DayMinutes(day);
  }
  // most_ is the largest minute count in the grid and scales CellColour.
  most_ = *std::max_element(minutes_.begin(), minutes_.end());
  update();
}

void ReadingHeatMap::SetColours(const QColor& background, const QColor& ink) {
  background_ = background;
  ink_ = ink;
  update();
}

std::optional<std::int64_t> ReadingHeatMap::MinutesOf(std::int64_t day) const {
  // Days before the grid or after today have no value.
  if (day < firstDay_ || day > today_ || day - firstDay_ >= std::int64_t(minutes_.size()))
    return std::nullopt;
  return minutes_[std::size_t(day - firstDay_)];
}

QRect ReadingHeatMap::CellRect(int week, int weekday) const {
  return QRect(kLeft + week * kStep, kTop + weekday * kStep, kCell, kCell);
}

std::optional<std::int64_t> ReadingHeatMap::DayAt(const QPoint& point) const {
  if (point.x() < kLeft || point.y() < kTop) return std::nullopt;
  // Integer division picks the column and row, and the contains check then rejects the gap.
  // Example: x = 75 gives week (75-24)/13 = 3, but that cell spans x 63 to 73, so there is no day.
  const int week = (point.x() - kLeft) / kStep;
  const int weekday = (point.y() - kTop) / kStep;
  if (week >= kWeeks || weekday >= 7 || !CellRect(week, weekday).contains(point))
    return std::nullopt;
  const std::int64_t day = firstDay_ + week * 7 + weekday;
  // Cells after today in the current week have no tool tip.
  if (day > today_) return std::nullopt;
  return day;
}

QColor ReadingHeatMap::CellColour(std::int64_t minutes) const {
  // Four steps of the ink over the background, by the share of the most
  // read day; a day without reading barely stands out.
  if (minutes <= 0 || most_ <= 0) return Blend(background_, ink_, 0.08);
  // Example: with most_ 120, 40 minutes is share 0.33, step 2, blend 0.55; 120 minutes is step 4,
  // blend 0.95.
  const double share = double(minutes) / double(most_);
  const int step = share > 0.75 ? 4 : share > 0.5 ? 3 : share > 0.25 ? 2 : 1;
  return Blend(background_, ink_, 0.15 + 0.2 * step);
}

QSize ReadingHeatMap::sizeHint() const {
  return QSize(kLeft + kWeeks * kStep + 4, kTop + 7 * kStep + 4);
}

bool ReadingHeatMap::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // DayAt returns only days inside the grid up to today, so MinutesOf has a value for them.
    if (const std::optional<std::int64_t> day = DayAt(help->pos())) {
      QToolTip::showText(help->globalPos(),
                         DayDate(*day).toString(QStringLiteral("yyyy-MM-dd")) +
                             QString::fromUtf8("：") + MinutesText(*MinutesOf(*day)),
                         this);
    } else {
      QToolTip::hideText();
    }
    // The tool-tip event is handled here either way; away from a day any tip is hidden.
    return true;
  }
  return QWidget::event(event);
}

void ReadingHeatMap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  painter.setPen(ink_);
  QFont small = font();
  small.setPixelSize(10);
  painter.setFont(small);
  const char* weekdays[] = {"一", "三", "五"};
  // The labels sit beside rows 0, 2 and 4.
  for (int i = 0; i < 3; ++i)
    painter.drawText(QRect(0, kTop + 2 * i * kStep - 1, kLeft - 4, kCell + 2),
                     Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8(weekdays[i]));
  int lastMonth = -1;
  for (int week = 0; week < kWeeks; ++week) {
    // A month is named above the first week that starts in it.
    const QDate monday = DayDate(firstDay_ + week * 7);
    if (monday.month() != lastMonth) {
      // The first column gets a month name only if that Monday is within the month's first seven
      // days. If the grid starts on the 20th, the first name appears at the next month's first
      // column.
      if (lastMonth != -1 || monday.day() <= 7)
        painter.drawText(QPoint(kLeft + week * kStep, kTop - 4),
                         QString::fromUtf8("%1月").arg(monday.month()));
      lastMonth = monday.month();
    }
    for (int weekday = 0; weekday < 7; ++weekday) {
      const std::int64_t day = firstDay_ + week * 7 + weekday;
      // Days after today are not filled and show the background.
      if (day > today_) continue;
      painter.fillRect(CellRect(week, weekday),
                       CellColour(minutes_[std::size_t(week * 7 + weekday)]));
    }
  }
}

ReadingDayBars::ReadingDayBars(QWidget* parent) : QWidget(parent) {
  setObjectName("ReadingDayBars");
  setMouseTracking(true);
}

void ReadingDayBars::SetDays(const std::vector<DayReading>& days) {
  days_.clear();
  minutes_.clear();
  for (const DayReading& day : days) {
    // One bar per entry in the order given; a day missing from the list gets no bar.
    days_.push_back(day.day);
    minutes_.push_back(DayMinutes(day));
  }
  update();
}

void ReadingDayBars::SetColours(const QColor& background, const QColor& ink) {
  background_ = background;
  ink_ = ink;
  update();
}

QSize ReadingDayBars::sizeHint() const {
  return QSize(620, 140);
}

namespace {

constexpr int kBarsLeft = 36;    // room for the scale
constexpr int kBarsBottom = 16;  // room for the day labels
constexpr int kBarsTop = 8;

}  // namespace

std::optional<int> ReadingDayBars::BarAt(const QPoint& point) const {
  if (days_.empty() || point.x() < kBarsLeft) return std::nullopt;
  // Bars share the width evenly: with width 620 and 30 days, step is (620-36-4)/30 ≈ 19.3, so x =
  // 100 is bar 3.
  const double step = double(width() - kBarsLeft - 4) / double(days_.size());
  const int index = int((point.x() - kBarsLeft) / step);
  if (index < 0 || index >= int(days_.size())) return std::nullopt;
  return index;
}

bool ReadingDayBars::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const std::optional<int> bar = BarAt(help->pos())) {
      QToolTip::showText(help->globalPos(),
                         DayDate(days_[std::size_t(*bar)]).toString(QStringLiteral("yyyy-MM-dd")) +
                             QString::fromUtf8("：") + MinutesText(minutes_[std::size_t(*bar)]),
                         this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}

void ReadingDayBars::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  QFont small = font();
  small.setPixelSize(10);
  painter.setFont(small);
  const int baseline = height() - kBarsBottom;
  // At least one pixel of bar height, even in a very short widget.
  const int room = std::max(1, baseline - kBarsTop);
  const std::int64_t most =
      minutes_.empty() ? 0 : *std::max_element(minutes_.begin(), minutes_.end());
  painter.setPen(Blend(background_, ink_, 0.4));
  painter.drawLine(kBarsLeft, baseline, width() - 4, baseline);
  painter.setPen(ink_);
  painter.drawText(QRect(0, kBarsTop - 6, kBarsLeft - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromUtf8("%1分").arg(most));
  // With no days, only the axis and a 0 scale are drawn.
  if (days_.empty()) return;
  const double step = double(width() - kBarsLeft - 4) / double(days_.size());
  const QColor bar = Blend(background_, ink_, 0.65);
  for (std::size_t i = 0; i < days_.size(); ++i) {
    const int x = kBarsLeft + int(i * step);
    // Bars are at least one pixel wide and are inset by one pixel on the left, leaving a gap of
    // about two pixels between bars.
    const int w = std::max(1, int(step) - 2);
    if (most > 0 && minutes_[i] > 0) {
      // Any day with reading gets at least one pixel. Example: room 116, most 120 and 30 minutes
      // give 29 pixels.
      const int h = std::max(1, int(room * double(minutes_[i]) / double(most)));
      painter.fillRect(QRect(x + 1, baseline - h, w, h), bar);
    }
    // The day of the month under every fifth bar and the last one.
    if (i % 5 == 0 || i + 1 == days_.size())
      painter.drawText(QRect(x - 4, baseline + 2, int(step) + 8, kBarsBottom - 2),
                       Qt::AlignHCenter | Qt::AlignTop, QString::number(DayDate(days_[i]).day()));
  }
}
