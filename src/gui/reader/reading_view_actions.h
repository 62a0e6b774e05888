#pragma once

// What the reader does with the chapter page itself: screens and the
// chapter's ends (at either end the reader goes on to the neighbouring
// chapter), finding text, the font size, the reading settings panel and
// copying the page's selection.

#include <QObject>
#include <QPointer>

class PageFindBar;
class QWebEngineView;
class QWidget;
class ReadingSettingsPanel;

class ReadingViewActions final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReadingViewActions)

 public:
  // For the chapter page shown in `view`, inside `readingView`, on the
  // reader `window` (the settings panel's parent).
  ReadingViewActions(QWebEngineView& view, QWidget& readingView, QWidget& window);

  void ScreenDown();
  void ScreenUp();
  void ChapterStart();
  void ChapterEnd();
  // The find bar, over the page; it opens only while a chapter is shown.
  void ShowFindBar();
  // The find bar on `text`, at its match number `ordinal` in the page.
  void FindAt(const QString& text, int ordinal);
  // Closes the find bar; false when it was not open.
  bool CloseFindBar();
  void ShowReadingSettings();
  void CopySelection();
  // The font size of every reader by steps (0 goes back to the default).
  static void StepFontSize(int steps);

 signals:
  // The page stood at its end already: the reader goes on by `step`
  // chapters (-1: the previous one, shown from its end).
  void chapterStepWanted(int step);

 private:
  // Pages the chapter by `call`; `chapterStep` says where to go on when the
  // page stands at its end already (0: nowhere).
  void PageStep(const char* call, int chapterStep);

  QWebEngineView& view_;
  QWidget& readingView_;
  QWidget& window_;
  PageFindBar* findBar_ = nullptr;
  QPointer<ReadingSettingsPanel> settingsPanel_;
};
