/*
 * Reads the _NET_FRAME_EXTENTS property that an X11 window manager sets on a framed top-level
 * window, through Qt's own xcb connection. The atom is interned once per connection and kept.
 * WindowManagerFrame then asks for four CARDINALs and turns them into margins. There is no answer
 * without xcb compiled in, off X11, or for a hidden window or one that has no native handle.
 */
#include "gui/kit/window_manager_frame.h"

#include <QWidget>
#include <QWindow>

#ifdef TAVELIN_HAVE_XCB

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

namespace {

xcb_atom_t FrameExtentsAtom(xcb_connection_t* connection) {
  // Records which connection the cached atom was asked of, so a different connection asks again.
  static xcb_connection_t* asked = nullptr;
  static xcb_atom_t atom = XCB_ATOM_NONE;
  if (asked != connection) {
    const char name[] = "_NET_FRAME_EXTENTS";
    // only_if_exists is 1, so the atom is not created here: the reply holds NONE when no client
    // has made it.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    asked = connection;
  }
  return atom;
}

}  // namespace

std::optional<QMargins> WindowManagerFrame(const QWidget& window) {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  const QWindow* handle = window.windowHandle();
  if (!connection || !handle || !window.isVisible()) return std::nullopt;
  // Without the atom no window manager on this server speaks of frames.
  const xcb_atom_t atom = FrameExtentsAtom(connection);
  if (atom == XCB_ATOM_NONE) return std::nullopt;
  // A long_length of 4 is counted in 32-bit units, so the reply holds at most 16 bytes.
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, static_cast<xcb_window_t>(handle->winId()), atom,
                       XCB_ATOM_CARDINAL, 0, 4),
      nullptr);
  std::optional<QMargins> frame;
  // Only a reply with all four 32-bit values (16 bytes) counts; a missing or shorter property
  // leaves nothing.
  if (property && xcb_get_property_value_length(property) == 16) {
    // left, right, top, bottom
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
    // QMargins takes left, top, right, bottom, so values[2] and values[1] trade places.
    frame = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
  }
  std::free(property);
  return frame;
}

#else

std::optional<QMargins> WindowManagerFrame(const QWidget&) {
  return std::nullopt;
}

#endif
