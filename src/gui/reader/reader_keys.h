#pragma once

// The reader's keys as the user reads them: the reader menu shows them, the
// about box lists them.

#include <QString>

// One line per key: the key, then what it does.
QString ReaderKeysText();
