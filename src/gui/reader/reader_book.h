#pragma once

// The reader's book lives in the core (reader/reader_book.h).
#include "reader/reader_book.h"
