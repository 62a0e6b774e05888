/*
 * Turns the reader's paging, find, font size, settings and copy commands into calls on the chapter
 * page or the shared reading settings. Paging runs a script call in the page, and on the page's
 * answer may emit chapterStepWanted to go on to the neighbouring chapter.
 */
#include "gui/reader/reading_view_actions.h"

#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "gui/reader/page_find.h"
#include "gui/reading_settings/page_comfort.h"
#include "gui/reading_settings/reading_comfort.h"
#include "gui/reading_settings/reading_settings_panel.h"

ReadingViewActions::ReadingViewActions(QWebEngineView& view, QWidget& readingView,
                                       QWidget& window)
    : QObject(&window),
      view_(view),
      readingView_(readingView),
      window_(window),
      findBar_(new PageFindBar(&view, &readingView)) {}

void ReadingViewActions::ScreenDown() {
  PageStep(kPageDownCall, +1);
}

void ReadingViewActions::ScreenUp() {
  PageStep(kPageUpCall, -1);
}

void ReadingViewActions::ChapterStart() {
  PageStep(kPageStartCall, 0);
}

void ReadingViewActions::ChapterEnd() {
  PageStep(kPageEndCall, 0);
}

void ReadingViewActions::PageStep(const char* call, int chapterStep) {
  // The page says whether it moved or stood at its end already; only then
  // does the reader go on to the neighbouring chapter.
  view_.page()->runJavaScript(
      QString::fromLatin1(call),
      [actions = QPointer<ReadingViewActions>(this), chapterStep](const QVariant& result) {
        // The chapter start and end calls pass 0 and never step. The QPointer drops an answer that
        // arrives after this object is gone.
        if (!actions || chapterStep == 0) return;
        const QString where = result.toString();
        // For example, ScreenDown while the page already stands at its bottom gets "end" and emits
        // +1; an answer of "moved" emits nothing.
        if ((chapterStep > 0 && where == "end") || (chapterStep < 0 && where == "top"))
          emit actions->chapterStepWanted(chapterStep);
      });
}

void ReadingViewActions::ShowFindBar() {
  if (readingView_.isHidden()) return;
  findBar_->Open();
}

void ReadingViewActions::FindAt(const QString& text, int ordinal) {
  findBar_->FindAt(text, ordinal);
}

bool ReadingViewActions::CloseFindBar() {
  if (!findBar_->isVisible()) return false;
  findBar_->Close();
  return true;
}

void ReadingViewActions::ShowReadingSettings() {
  // Made once and reused. The QPointer goes null if the panel is deleted, and the next call then
  // builds a new one.
  if (!settingsPanel_) settingsPanel_ = new ReadingSettingsPanel(&window_);
  settingsPanel_->show();
  settingsPanel_->raise();
  settingsPanel_->activateWindow();
}

void ReadingViewActions::CopySelection() {
  view_.page()->triggerAction(QWebEnginePage::Copy);
}

void ReadingViewActions::StepFontSize(int steps) {
  ReadingComfort& comfort = ReadingComfort::Instance();
  ReadingSettings settings = comfort.Settings();
  if (steps == 0) {
    // Zero steps goes back to the default size instead of stepping from the current one.
    settings.fontSizePx = kFontSizeDefaultPx;
  } else {
    settings = WithFontSizeStep(settings, steps);
  }
  comfort.Change(settings);
}
