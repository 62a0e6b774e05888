#pragma once

// Where reading pages are shown: one private (off the record) web profile
// for every reader window, whose pages may load only the reading page files
// of ChapterCacheDir and the reading assets, and run only their script and
// ours (page_comfort.h: the reading settings).

#include <QUrl>

class QWebEnginePage;
class QObject;

// Whether a reading page may load `url`: a reading page file in
// ChapterCacheDir, or a file under ReadingAssetBaseUrl.
bool IsReadingPageResource(const QUrl& url);

// A page on the reading profile (created at the first call). Links to other
// addresses open in the default browser instead of in the view.
QWebEnginePage* NewReadingPage(QObject* parent);

// A reading page for a new reader: the one made ahead if there is one (it is
// handed over, `parent` its new owner), else a new one. Handing one over has
// the next made ahead a while later, out of the way of the reader's opening.
QWebEnginePage* TakeReadingPage(QObject* parent);
// Makes a reading page ahead, the profile first if it is not made yet, on a
// later turn of the event loop: the web engine's start and a page's making
// then cost nothing when a reader opens. Called once the program's first
// window shows what it came for.
void PrepareReadingPageAhead();
// The page made ahead and not yet taken, or null.
QWebEnginePage* ReadingPageAhead();
