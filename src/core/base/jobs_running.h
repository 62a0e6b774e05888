#pragma once

// How many jobs run now, for the end of a test process: the program itself
// ends at once without waiting (jobs are never waited for), but a test that
// returns from main runs the destructors of static objects, which a job
// still running may be using.

// The jobs started and not yet returned.
int JobsRunning();
