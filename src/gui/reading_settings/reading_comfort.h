#pragma once

// The reading settings of the running program: read from their file when
// first needed, changed by the settings panel, the reader's keys and the
// reading page's own links, written back in the background, and announced to
// every open reader window and to the reading pages.

#include <QObject>
#include <QPalette>
#include <QTimer>

#include <string>

#include "reading_settings/reading_settings.h"

class ReadingComfort final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReadingComfort)

 public:
  static ReadingComfort& Instance();

  // The settings in effect (window thread). When the settings file's place
  // has changed (another home), they are read from there first.
  const ReadingSettings& Settings();
  // The colours in effect: the chosen scheme, or the desktop's preference.
  const ColourScheme& Scheme();

  // Puts `settings` (clamped) in effect at once and writes them to the
  // settings file shortly after, off the window thread. A write that fails
  // leaves the settings in effect for the run.
  void Change(const ReadingSettings& settings);

  // Reads the settings file again, as a new run of the program does.
  void Reload();

  // Whether the desktop asks for dark windows (GTK_THEME ending in ":dark",
  // or a dark window colour in the application's palette).
  static bool DesktopPrefersDarkNow();

  // The palette of a reader window for `scheme`: dark for a dark scheme,
  // the application's own otherwise.
  static QPalette ReaderPalette(const ColourScheme& scheme);

 signals:
  void changed();

 private:
  ReadingComfort();
  void LoadIfMoved();
  void WriteSoon();
  void WriteNow();

  ReadingSettings settings_;
  std::string loadedFrom_;
  bool loaded_ = false;
  QTimer writeTimer_;
};
