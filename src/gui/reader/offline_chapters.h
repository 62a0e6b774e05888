#pragma once

// What the reader keeps in the library lives in the core
// (reader/offline_chapters.h).
#include "reader/offline_chapters.h"
