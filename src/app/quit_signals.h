#pragma once

// SIGTERM, SIGINT and SIGHUP (a desktop session ending, Ctrl+C in a
// terminal, a closed terminal) end the program as closing its main window
// does: the place in each open book is written and the reading pages are
// removed.

// Installs the handlers. A signal handler may do almost nothing, so it only
// writes the signal's number to a pipe; a socket notifier on the window
// thread reads it and closes the main window, whose close ends the program
// (before the main window exists, the event loop is left instead). Call
// once, on the window thread, once the application object exists.
void CloseOnQuitSignals();
