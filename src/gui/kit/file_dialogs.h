#pragma once

// Asking the user for a file name to save to, through one place that tests
// can answer: a name set with SetNextSaveFileName is taken by the next
// question instead of showing a dialog.

#include <QString>

class QWidget;

// Asks for a file to save to, starting at `suggested` (a path); "" when the
// user gave up. On the window thread only.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                        const QString& filter);

// Tests: the next AskSaveFileName answers `fileName` ("" answers as a user
// who gave up) without showing anything.
void SetNextSaveFileName(const QString& fileName);
