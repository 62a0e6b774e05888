/*
 * Grabs Shift+Z passively on the X11 root window and turns its presses into a callback. GrabShiftZ
 * finds every key code whose mapping holds Z or z and grabs each one with four modifier masks. If
 * any grab is refused, it undoes all of them. On success, it installs a ShiftZFilter in the
 * file-wide `filter`, holding the root, the codes and the callback. The filter swallows root key
 * presses with Shift held on those codes. UngrabShiftZ removes the filter, releases the grabs and
 * deletes the filter. Without xcb, every function reports that there is no grab.
 */
#include "gui/kit/x11_key_grab.h"

#ifdef TAVELIN_HAVE_XCB

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <cstdlib>
#include <vector>

namespace {

constexpr xcb_keysym_t kKeysymUpperZ = 0x5A;
constexpr xcb_keysym_t kKeysymLowerZ = 0x7A;
// Shift with every combination of CapsLock (Lock) and NumLock (Mod2).
constexpr uint16_t kModifierVariants[] = {
    XCB_MOD_MASK_SHIFT, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_2,
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Qt's xcb connection, or null when there is no application or it is not on the xcb platform.
xcb_connection_t* Connection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t RootWindow(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
  // Only the first screen's root is used; a setup with no screens gives NONE.
  return screen.rem > 0 ? screen.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// The key codes that give Z on this keyboard.
std::vector<xcb_keycode_t> KeyCodesOfZ(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  // Every code from min to max is asked for: for example, codes 8 to 255 give 248 rows, each of
  // keysyms_per_keycode entries.
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
      connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr);
  std::vector<xcb_keycode_t> codes;
  if (!mapping) return codes;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
  const int perCode = mapping->keysyms_per_keycode;
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < perCode; ++j) {
      const xcb_keysym_t sym = syms[i * perCode + j];
      // A code is listed once, however many of its columns hold Z; the break moves on to the next
      // code.
      if (sym == kKeysymUpperZ || sym == kKeysymLowerZ) {
        codes.push_back(static_cast<xcb_keycode_t>(setup->min_keycode + i));
        break;
      }
    }
  }
  std::free(mapping);
  return codes;
}

class ShiftZFilter final : public QAbstractNativeEventFilter {
 public:
  // Returns true only for the grabbed key, so Qt does not pass it on; every other event goes
  // through.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type marks an event sent by another client; masking it lets those
    // presses count too.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    if (press->event != root || !(press->state & XCB_MOD_MASK_SHIFT)) return false;
    for (xcb_keycode_t code : codes) {
      if (press->detail == code) {
        // The callback runs inside Qt's native event dispatch, before the filter answers.
        if (pressed) pressed();
        return true;
      }
    }
    return false;
  }

  xcb_window_t root = XCB_WINDOW_NONE;
  std::vector<xcb_keycode_t> codes;
  std::function<void()> pressed;
};

// The one live filter, or null while nothing is grabbed; only GrabShiftZ and UngrabShiftZ write
// it.
ShiftZFilter* filter = nullptr;

// Releases each code with each modifier variant, then flushes, because xcb only buffers the
// requests.
void Ungrab(xcb_connection_t* connection, xcb_window_t root,
            const std::vector<xcb_keycode_t>& codes) {
  for (xcb_keycode_t code : codes) {
    for (uint16_t modifiers : kModifierVariants) xcb_ungrab_key(connection, code, root, modifiers);
  }
  xcb_flush(connection);
}

}  // namespace

// True on any X11 session, even where GrabShiftZ would then be refused.
bool X11KeyGrabAvailable() {
  return Connection() != nullptr;
}

bool GrabShiftZ(std::function<void()> pressed) {
  xcb_connection_t* connection = Connection();
  if (!connection) return false;
  // An earlier grab is dropped first, so a second call replaces the first instead of adding a
  // second filter.
  UngrabShiftZ();
  const xcb_window_t root = RootWindow(connection);
  const std::vector<xcb_keycode_t> codes = KeyCodesOfZ(connection);
  // With no root, or no Z on this keyboard, nothing has been grabbed yet.
  if (root == xcb_window_t{XCB_WINDOW_NONE} || codes.empty()) return false;
  bool refused = false;
  for (xcb_keycode_t code : codes) {
    // The server matches a grab's modifiers exactly, so each Lock and NumLock state needs a grab
    // of its own.
    for (uint16_t modifiers : kModifierVariants) {
      // A checked request lets xcb_request_check see each refusal at once, at the cost of one
      // round trip per grab.
      const xcb_void_cookie_t cookie = xcb_grab_key_checked(
          connection, 1, root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
        refused = true;  // BadAccess: another program holds the key
        std::free(error);
      }
    }
  }
  // One refusal undoes every grab, so either every variant of every code is held or none is.
  if (refused) {
    Ungrab(connection, root, codes);
    return false;
  }
  // The filter is made only once every grab is held.
  filter = new ShiftZFilter;
  filter->root = root;
  filter->codes = codes;
  filter->pressed = std::move(pressed);
  qApp->installNativeEventFilter(filter);
  return true;
}

void UngrabShiftZ() {
  if (!filter) return;
  qApp->removeNativeEventFilter(filter);
  // With no connection left, the grabs cannot be released, but the filter still goes.
  if (xcb_connection_t* connection = Connection()) Ungrab(connection, filter->root, filter->codes);
  delete filter;
  filter = nullptr;
}

#else

bool X11KeyGrabAvailable() {
  return false;
}
bool GrabShiftZ(std::function<void()>) {
  return false;
}
void UngrabShiftZ() {}

#endif
