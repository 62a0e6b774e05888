#pragma once

class MainWindow;

// Makes the statistics window reachable from the main window's label and
// the shelf's button (gui/kit/reading_statistics_entry.h). One statistics
// window at a time: asking again brings it to the front and reads the
// library again.
void OpenReadingStatisticsFrom(MainWindow* window);
