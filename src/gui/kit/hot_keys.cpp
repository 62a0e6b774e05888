#include "gui/kit/hot_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

#include <iostream>
#include <vector>

#include "gui/kit/x11_key_grab.h"

namespace {

struct HotKeyState {
  std::vector<std::function<void()>> callbacks;  // HotKeyCallbacks
  int servedId = 0;                              // the latest registration still alive
  QShortcut* shortcut = nullptr;                 // the key of the served registration
  bool enabled = true;
  bool refusalReported = false;
};

HotKeyState& State() {
  static HotKeyState state;
  return state;
}

// The focused widget when it is an editable text field of the active window.
QWidget* FocusedTextField() {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !focus->window()->isActiveWindow()) return nullptr;
  if (auto* line = qobject_cast<QLineEdit*>(focus)) return line->isReadOnly() ? nullptr : line;
  if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
    return plain->isReadOnly() ? nullptr : plain;
  if (auto* rich = qobject_cast<QTextEdit*>(focus)) return rich->isReadOnly() ? nullptr : rich;
  return nullptr;
}

}  // namespace

void SetHotKeyEnabled(bool enabled) {
  State().enabled = enabled;
}

bool HotKeyEnabled() {
  return State().enabled;
}

void TurnHotKeyOff() {
  HotKeyState& state = State();
  state.enabled = false;
  UngrabShiftZ();
  delete state.shortcut;
  state.shortcut = nullptr;
  state.servedId = 0;
}

bool PressHotKey(int id) {
  if (QWidget* field = FocusedTextField()) {
    // The grab took the key from the field: it gets the Z it was typed for.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ShiftModifier, QStringLiteral("Z"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::ShiftModifier, QStringLiteral("Z"));
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
    return false;
  }
  return RunHotKeyCallback(id);
}

bool ReportHotKeyRefused(std::ostream& err) {
  HotKeyState& state = State();
  if (state.refusalReported) return false;
  state.refusalReported = true;
  err << "tavelin: Shift+Z is held by another program; the key that hides the windows is off "
         "(see boss-key in tavelin.conf)"
      << std::endl;
  return true;
}

int RegisterHotKeyCallback(QWidget* window, std::function<void()> callback) {
  HotKeyState& state = State();
  if (!window || !state.enabled) return 0;
  const int id = static_cast<int>(state.callbacks.size()) + 1;
  // The key serves the newest registration only.
  delete state.shortcut;
  state.shortcut = nullptr;
  if (X11KeyGrabAvailable()) {
    if (!GrabShiftZ([id] { PressHotKey(id); })) {
      ReportHotKeyRefused(std::cerr);
      return 0;
    }
  } else {
    state.shortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Z), window);
    state.shortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(state.shortcut, &QShortcut::activated, [id] { PressHotKey(id); });
  }
  state.callbacks.push_back(std::move(callback));
  state.servedId = id;
  return id;
}

void UnregisterHotKey(int id) {
  HotKeyState& state = State();
  if (id == 0 || id != state.servedId) return;
  // The window system drops the key with its window; a shortcut goes with
  // the window as its child.
  UngrabShiftZ();
  state.shortcut = nullptr;
  state.servedId = 0;
}

int HotKeyCallbackCount() {
  return static_cast<int>(State().callbacks.size());
}

bool RunHotKeyCallback(int id) {
  const HotKeyState& state = State();
  if (id < 1 || id > static_cast<int>(state.callbacks.size())) return false;
  if (state.callbacks[id - 1]) state.callbacks[id - 1]();
  return true;
}
