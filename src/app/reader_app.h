#pragma once

// Runs the reader: options, the built-in sample site for --demo or when no
// site address is given, the desktop seam, MainWindow and the window message
// loop. Returns the exit code: 2, before any window, for a usage error or a
// bad address.
int RunReader(int argc, char** argv);
