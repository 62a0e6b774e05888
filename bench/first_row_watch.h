#pragma once

// For the start-up timings: watches `list` (a tree of books) and, at the
// first paint of its rows, prints "first row shown<TAB>T" with T the
// monotonic clock in milliseconds (the same in every process of the
// machine), then ends the process at once.

#include <QEvent>
#include <QObject>
#include <QTreeWidget>

#include <cstdio>
#include <ctime>

#include <unistd.h>

inline double MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

class FirstRowWatch final : public QObject {
 public:
  explicit FirstRowWatch(QTreeWidget& list) : QObject(&list), list_(list) {
    list.viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && list_.topLevelItemCount() > 0) {
      std::printf("first row shown\t%.3f\n", MonotonicMs());
      std::fflush(stdout);
      _exit(0);
    }
    return false;
  }

 private:
  QTreeWidget& list_;
};
