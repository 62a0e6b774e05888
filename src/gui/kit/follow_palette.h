#pragma once

// Qt gives a window of its own (a menu, a dialog) the application's palette,
// not its parent's: a reader in night colours would open light menus.

class QWidget;

// Makes `window`, a window with a parent widget, take that parent's palette,
// now and whenever the parent's palette changes.
void FollowParentPalette(QWidget& window);
