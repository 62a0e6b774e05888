// The reading settings on a reader window: its palette follows the colour
// scheme (a dark scheme makes the whole window dark, panels and list too),
// and its page takes the new settings at once.
#include <QWebEnginePage>
#include <QWebEngineView>

#include "gui/reader/page_comfort.h"
#include "gui/reader/reader_window.h"
#include "gui/reader/reading_comfort.h"

void ReaderWindow::ApplyReadingComfort() {
  ReadingComfort& comfort = ReadingComfort::Instance();
  const ColourScheme& scheme = comfort.Scheme();
  setPalette(ReadingComfort::ReaderPalette(scheme));
  setProperty("darkReading", scheme.dark);
  chapterView_->page()->setBackgroundColor(
      QColor(QString::fromUtf8(scheme.background.data(), int(scheme.background.size()))));
  chapterView_->page()->runJavaScript(PageComfortCall(comfort.Settings(), scheme));
}
