#pragma once

// Faults the store tests inject into the system calls that a whole-file write
// makes, and what they observe of those calls. The test executable itself
// defines renameat and fsync (passing every call on to the C library unless
// told otherwise), so the core library's calls reach these first.

#include <sys/types.h>

namespace system_call_faults {

// The next renameat fails with `error` and renames nothing.
void FailNextRename(int error);
// The next fsync of a descriptor that is not a folder fails with `error`.
void FailNextFileFlush(int error);
// How many times a folder with this device and inode number was flushed.
int FolderFlushes(dev_t device, ino_t inode);
// Clears the faults above that did not happen.
void Reset();

}  // namespace system_call_faults
