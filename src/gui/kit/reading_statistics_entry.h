#pragma once

// The way any window opens the reading statistics window ("阅读统计"): the
// statistics' own folder (gui/stats) says how, once the main window is up;
// the main window's label and the shelf's button only ask. Before that,
// asking does nothing.

#include <functional>

using ReadingStatisticsOpener = std::function<void()>;

void SetReadingStatisticsOpener(ReadingStatisticsOpener opener);
void OpenReadingStatistics();
