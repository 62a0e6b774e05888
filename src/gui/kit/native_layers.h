#pragma once

// Native windows inside a window, for a view that draws through the graphics
// stack (a web view): in a native window of its own it alone composes its
// frames, and the rest of the window is flushed as plain pixels, so that a
// change of a list, a caption or a panel beside it no longer redraws the view
// too. A control laid over such a view must be a native window as well, or it
// would be drawn under the view; it is kept above its native siblings each
// time it shows.

class QWidget;

// Gives `view` a native window of its own, its ancestors left as they are.
void GiveNativeWindow(QWidget& view);
// Makes `overlay` a native window that stands above its siblings whenever it
// shows (a panel or bar over a view given a native window).
void KeepNativeOverlay(QWidget& overlay);
