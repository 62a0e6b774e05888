#pragma once

// Windows on a screen whose work area is smaller than their form: a small
// screen, or a scaled one (a 1366x768 screen at a scale factor of 2 leaves
// 683x384 of the forms' own pixels).

class QWidget;

// Now and when `window` is first shown, its frame is put inside the work
// area of its screen:
//  - a window that may be resized is made smaller, down to its minimum size
//    (its layout, or its own resize handling, follows);
//  - a window of fixed size whose controls sit at fixed places gets its
//    controls moved, places kept, into a scroll area ("FormScrollArea")
//    filling the window, and takes the size that fits;
//  - then the window is moved so that its frame lies inside the work area.
// On a screen where the window fits, nothing changes. The frame is counted
// once the window system has given the window one: a window manager frames
// a window after it is shown, and the window is fitted again then (once;
// after that the user places it). Call it at the end of the window's
// constructor, when the form's controls are all made.
void KeepInsideWorkArea(QWidget& window);
