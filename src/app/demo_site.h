#pragma once

#include <string>

// Starts the built-in sample site on a free loopback port for the rest of the
// run and returns its base address ("" when it could not be started).
// Starting it while it runs gives its address again.
std::string StartDemoSite();

// Stops the built-in sample site, as the end of the run does; a later
// StartDemoSite starts it again on a port the system hands out then (the
// next run of the program, for the tests that restart it).
void StopDemoSite();
