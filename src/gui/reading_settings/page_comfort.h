#pragma once

// The reading settings on the reading pages: a script of ours that every
// reading page runs from its creation. It sets the colours, font, sizes,
// spacing and column width through a style element of its own (the page file
// is never changed), sets the chapter's paragraphs apart, lets the text be
// selected and copied although the page head forbids it, scrolls by screens
// for the reader's keys, and tells the reader when the page's own colour or
// size links are clicked.

#include <QString>

class QWebEngineProfile;
struct ReadingSettings;
struct ColourScheme;

// The script's source with `settings` and `scheme` as the values it applies
// first.
QString PageComfortSource(const ReadingSettings& settings, const ColourScheme& scheme);

// A call that applies `settings` to a page already open (does nothing on a
// page without the script).
QString PageComfortCall(const ReadingSettings& settings, const ColourScheme& scheme);

// Installs the script on `profile` and keeps it following the settings.
void InstallPageComfort(QWebEngineProfile* profile);

// A console message of a reading page: when it is the script's report of a
// click on the page's colour or size links, the settings follow it.
void TakePageComfortMessage(const QString& message);

// The calls the reader's keys make; each returns a text: "end", "top" or
// "moved" for the screen steps.
inline constexpr char kPageDownCall[] = "window.tavelinComfort ? tavelinComfort.pageDown() : ''";
inline constexpr char kPageUpCall[] = "window.tavelinComfort ? tavelinComfort.pageUp() : ''";
inline constexpr char kPageStartCall[] = "window.tavelinComfort ? tavelinComfort.toStart() : ''";
inline constexpr char kPageEndCall[] = "window.tavelinComfort ? tavelinComfort.toEnd() : ''";
// A reading page opened with this fragment in its address shows its end,
// and stays there while it is laid out after its load, until the reader
// moves it.
inline constexpr char kPageEndFragment[] = "tavelin-end";
