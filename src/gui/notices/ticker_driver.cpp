/*
 * Drives a LinkLabel's scrolling notice through cycle_. Three QTimers pass their timeouts to
 * cycle_, and each TickerActions it returns is applied to the label: new text and target, a
 * vertical position, and new timer periods. The texts load on a job, and their arrival yields the
 * first actions. No timer is started anywhere except in Apply.
 */
#include "gui/notices/ticker_driver.h"

#include "base/job.h"
#include "gui/kit/link_label.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"

TickerDriver::TickerDriver(LinkLabel* label, TickerKind kind, const QString& timerSuffix,
                           QObject* parent)
    : QObject(parent), label_(label), kind_(kind), cycle_(ProgramTickerLists(kind)) {
  // The suffix lets the timers of several drivers be told apart by name.
  showTimer_.setObjectName(QString::fromUtf8("消息显示时钟") + timerSuffix);
  slideTimer_.setObjectName(QString::fromUtf8("消息滑动时钟") + timerSuffix);
  waitTimer_.setObjectName(QString::fromUtf8("消息等待时钟") + timerSuffix);
  connect(&showTimer_, &QTimer::timeout, this, [this] { Apply(cycle_.OnShowTimer()); });
  connect(&slideTimer_, &QTimer::timeout, this, [this] { Apply(cycle_.OnSlideTimer()); });
  connect(&waitTimer_, &QTimer::timeout, this, [this] { Apply(cycle_.OnWaitTimer()); });
}

void TickerDriver::LoadTexts(const GbkText& noticeBaseUrl) {
  StartJob([driver = QPointer<TickerDriver>(this), kind = kind_, noticeBaseUrl] {
    // When loading fails nothing is applied, so the timers stay idle. A driver that is already
    // destroyed skips the apply through its QPointer.
    if (!LoadTickerTexts(noticeBaseUrl, kind, ProgramTickerLists(kind))) return;
    OnWindowThread(driver, [](TickerDriver& d) { d.Apply(d.cycle_.OnTextsArrived()); });
  });
}

void TickerDriver::Apply(const TickerActions& actions) {
  // A null label_ turns the whole call into a no-op, timer changes included.
  if (!label_) return;
  if (actions.message) {
    label_->setText(SiteTextToQt(actions.message->text));
    label_->SetTarget(actions.message->target);
  }
  if (actions.top) label_->move(label_->x(), *actions.top);
  // An empty optional leaves the timer as it is. A positive period restarts the timer with that
  // period, for example 3000 ms, and zero or less stops it.
  auto set = [](QTimer& timer, const std::optional<int>& period) {
    if (!period) return;
    if (*period > 0)
      timer.start(*period);
    else
      timer.stop();
  };
  set(showTimer_, actions.showTimerMs);
  set(slideTimer_, actions.slideTimerMs);
  set(waitTimer_, actions.waitTimerMs);
}
