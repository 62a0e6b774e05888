#pragma once

// The one way for a job to touch a window.
//
// A job never touches a widget itself: it hands the write to the window
// thread, together with a guarded pointer to the window it writes, and the
// write receives that window once it is known to exist. When the window is
// gone by the time the call runs, nothing happens. On the window thread the
// call runs directly. The window thread never waits for a job, so these calls
// cannot deadlock.
//
// The idiom: a window member starts a job that captures
// `QPointer<Window>(this)` (taken on the window thread), and the job writes
// with OnWindowThread(window, [&](Window& w) { ... }). Written inside the
// window's own files, the write may use the window's private form.

#include <QPointer>

#include <functional>

namespace window_calls {
// Runs `call` on the window thread and waits until it has returned.
void RunBlocking(const std::function<void()>& call);
// Queues `call` to the window thread without waiting.
void Post(std::function<void()> call);
}  // namespace window_calls

// Runs `write(window)` on the window thread and waits until it has taken
// effect. Returns whether it ran (false once the window is gone).
template <typename Window, typename Write>
bool OnWindowThread(const QPointer<Window>& window, Write&& write) {
  if (window.isNull()) return false;
  bool ran = false;
  // The guard is read on the window thread, where the window is destroyed,
  // so it cannot dangle between the check and the write.
  window_calls::RunBlocking([&] {
    if (Window* target = window.data()) {
      write(*target);
      ran = true;
    }
  });
  return ran;
}

// Hands `write(window)` to the window thread without waiting for it: for a
// stream of small writes (rows of a list) whose order is all that matters.
// Writes keep their order with each other and with OnWindowThread calls from
// the same job, so a job that ends with an OnWindowThread call knows that all
// its earlier writes have taken effect when that call returns.
template <typename Window, typename Write>
void PostToWindowThread(const QPointer<Window>& window, Write write) {
  if (window.isNull()) return;
  window_calls::Post([window, write = std::move(write)]() mutable {
    if (Window* target = window.data()) write(*target);
  });
}
