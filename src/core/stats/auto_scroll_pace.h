#pragma once

// Where auto-scroll's pace comes from: the pace the reader last chose with
// the faster and slower keys, kept in the library; else the reader's own
// measured reading speed; else the default.

#include "library/library_store.h"

// The pace to start auto-scroll at, in characters per minute (always within
// AutoScroll's bounds). A library that cannot be read gives the default.
int StartingAutoScrollPace(LibraryStore& store);

// Keeps `pace` as the reader's chosen pace.
bool KeepAutoScrollPace(LibraryStore& store, int pace);
