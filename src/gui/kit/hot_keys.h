#pragma once

// Shift+Z, the key that hides and shows both windows from anywhere.
//
// Registrations follow one list of callbacks (HotKeyCallbacks): a successful
// registration appends its callback and is known by its 1-based position,
// which keeps growing from one reader window to the next. The key serves the
// latest registration whose window still exists.
//
// On X11 the key is grabbed for the whole screen (NumLock and CapsLock
// variants included), so it works while another program has the focus;
// elsewhere it is a shortcut of the whole application.

#include <QWidget>

#include <functional>
#include <iosfwd>

// Whether the key is wanted at all (the configuration file's "boss-key =
// off" turns it off). While off, registrations get 0 and grab nothing.
void SetHotKeyEnabled(bool enabled);
bool HotKeyEnabled();

// Turns the key off for the rest of the run (the reader menu's "关闭老板键"):
// the grab or shortcut goes at once, so Shift+Z reaches whatever has the
// focus, and later readers register nothing.
void TurnHotKeyOff();

// Registers Shift+Z for `window`: returns the new identifier (number of
// callbacks so far + 1) on success, 0 when the key cannot be had (then the
// list is unchanged).
int RegisterHotKeyCallback(QWidget* window, std::function<void()> callback);

// Drops the registration `id` (the window is going); its callback stays in
// the list. 0 and unknown identifiers are ignored.
void UnregisterHotKey(int id);

// The number of callbacks registered in this run.
int HotKeyCallbackCount();

// Runs the callback of registration `id` as the key would (an identifier
// without a callback does nothing). Returns whether one ran.
bool RunHotKeyCallback(int id);

// What a press of the key does for registration `id`: when an editable text
// field of one of the program's own windows has the keyboard focus (the
// keyword box, the login boxes), the press is typed into it as a capital Z
// and the windows stay as they are; otherwise the callback runs. Returns
// whether the callback ran.
bool PressHotKey(int id);

// Says once per run, on `err`, that the key could not be grabbed because
// another program holds it; later calls say nothing. Returns whether it
// wrote. Standard error rather than a message box: the refusal comes back
// with every reader window, and the reader works without the key.
bool ReportHotKeyRefused(std::ostream& err);
