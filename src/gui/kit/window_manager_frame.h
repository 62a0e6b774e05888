#pragma once

// The frame a window manager gave a top-level window, as the window manager
// itself says it (the _NET_FRAME_EXTENTS property on X11). Qt learns a
// frame's size only when the window is next configured, so right after a
// window is framed its own frameGeometry() can still count no frame; this
// asks the X server instead.

#include <QMargins>

#include <optional>

class QWidget;

// The frame's share on each side, or nothing while the window manager has
// not taken the window in hand (or off X11). A window manager may leave a
// window without a frame (openbox does so to one as large as the screen):
// margins of 0 then.
std::optional<QMargins> WindowManagerFrame(const QWidget& window);
