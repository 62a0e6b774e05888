#pragma once

// The reading settings on a reader window: its palette follows the colour
// scheme (a dark scheme makes the whole window dark: panels, list, menus,
// the settings panel, the links and the buttons), and its page takes the new
// settings at once.

namespace Ui {
class ReaderWindow;
}
class QMenu;
class QWebEngineView;
class QWidget;
class ReaderLayout;

// The reader's own windows (its menu, the introduction's context menu) take
// the reader's palette, night colours too.
void FollowReaderPalette(QMenu& readerMenu, Ui::ReaderWindow& ui);

// Applies the reading settings now: the window's colours when the scheme has
// turned dark or light since the last time, the page's settings always.
void ApplyReaderComfort(QWidget& window, Ui::ReaderWindow& ui, ReaderLayout& layout,
                        QWebEngineView& view);
