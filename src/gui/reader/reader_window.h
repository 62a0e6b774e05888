#pragma once

// The reader: one book's information, the chapter being read and the chapter
// list. Built from ReaderWindow.ui; the creation and close steps and
// the layout live in reader_window.cpp and reader_layout.cpp, the jobs that
// fill the window in book_loaders.cpp, chapter navigation in
// chapter_navigation.cpp and the bookmark handlers in bookmarks.cpp.

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

#include "base/gbk_text.h"
#include "base/job.h"
#include "gui/reader/reader_book.h"

namespace Ui {
class ReaderWindow;
}
class LoadStateBar;
class PageFindBar;
class QIcon;
class QKeyEvent;
class QMenu;
class QScrollArea;
class ReadingSettingsPanel;
class QWebEngineView;
class ReadingProgressRecorder;
class TickerDriver;

class ReaderWindow final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReaderWindow)

 public:
  // Loads the form and runs the creation steps: the chapter cache folder,
  // the book information job (tracked), visible, Shift+Z. The reader's book
  // is the one CurrentBookId and CurrentBookUrl name at this moment.
  // `mainWindow` is the library browser that Shift+Z hides and shows with
  // the reader (not the reader's parent: the reader is a window of its own).
  explicit ReaderWindow(QWidget* mainWindow = nullptr);
  ~ReaderWindow() override;

  QMenu& ReaderMenu() { return *menu_; }

  // Layout.
  void LayoutReaderWindow();
  void TogglePanel();
  void ShowInfoView();
  // Whether the chapter panel is pushed out of view: program-wide, kept from
  // one reader window to the next.
  static bool PanelHidden();
  // The window's outer size as the layout counts it: the client size plus
  // the frame of the form (769x583 outside, 764x557 inside).
  QSize OuterSize() const;

  // Chapter navigation.
  void OpenSelectedChapter();
  // Moves the selection by `step` (-1 or +1) and loads that chapter; at the
  // first and the last chapter it stays and says so.
  void StepChapter(int step);
  void ReloadChapterList();
  // "重试" or F5: loads again what failed last (the chapter when the reading
  // view shows, else the book's page or its chapter list).
  void RetryFailedLoad();
  void ShowReaderMenu();
  // A row's mark: kept for reading offline, or the blank of the same size
  // that every other row carries, so that all titles stand in one column.
  static const QIcon& ChapterMark(bool kept);
  // The role of a chapter row's data that says it is kept.
  static constexpr int kKeptRole = Qt::UserRole + 1;

  // Reading comfort (reader_keys.cpp, night_palette.cpp): the text alone on
  // the whole screen, finding text, the settings panel, the font size by
  // steps (0 goes back to the default) and copying the page's selection.
  void ToggleFullScreen();
  bool InFullScreen() const { return fullScreen_; }
  void ShowFindBar();
  void ShowReadingSettings();
  void StepFontSize(int steps);
  void CopySelection();

  // Bookmarks.
  void SetBookmark();
  void OpenRecentChapter();

  // The reader's own book (window thread only).
  const ReaderBook& Book() const { return book_; }

  // Where the reader is in its book, kept in the library.
  ReadingProgressRecorder& Progress() const { return *progress_; }

  // The job whose handle the window keeps: it is asked to stop at close.
  const JobHandle& TrackedJob() const { return trackedJob_; }
  // The newest chapter load: also asked to stop at close.
  const JobHandle& ChapterJob() const { return chapterJob_; }

 signals:
  // A bookmark of the book was written: its id and title.
  void bookmarkSet(int bookId, const QString& title);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class ReaderLoad;
  friend class ReadingProgressRecorder;
  friend struct FormSeam;  // the window tests read the form

  void ApplyInitialState();
  void BuildReaderMenu();
  void ConnectHandlers();
  void PrepareChapterView();
  void WatchChapterViewChild(QObject* child);
  bool HandleChapterViewKey(int key);
  void PutInfoInScrollArea();
  void PlaceStateBars();
  void WriteMainTable(int reservedWidth);
  void LayInfoContent();
  void ShowChapterTipAt(const QPoint& pos);
  void HideChapterTip();
  void StartChapterLoad();
  // A chapter that did not come (`title` as the list names it): the bar says
  // why, and the list goes back to the chapter the page shows.
  void ShowChapterFailure(long long number, const GbkText& title, const QString& failure);
  // The bar's "重试" and F5 for a chapter: the chapter that failed, again.
  void RetryChapter();
  // Marks the rows of the chapters kept for reading offline (`ids` all of
  // them; the other rows lose their mark), or the one chapter `number`.
  void MarkKeptChapters(const std::vector<GbkText>& ids);
  void MarkKeptChapter(long long number);
  void StartKeptChaptersMark();
  void StartBookLoad();
  void ToggleBothWindows();
  void PrepareReadingComfort();
  void AddLibraryMenuItems();
  void ApplyReadingComfort();
  // The reader's own windows (menus) take its palette, night colours too.
  void PrepareNightColours();
  // The window, its links, buttons and pictures in `palette` (dark or not).
  void ApplyWindowColours(const QPalette& palette, bool dark);
  static bool IsReadingKey(const QKeyEvent& key);
  bool HandleReadingKey(const QKeyEvent& key);
  void PageStep(const char* call, int chapterStep);
  void LandAtEndIfAwaited();
  void LayoutFullScreen();
  void LeaveFullScreen();
  void Escape();

  std::unique_ptr<Ui::ReaderWindow> ui_;
  ReaderBook book_;
  QMenu* menu_ = nullptr;
  QWebEngineView* chapterView_ = nullptr;
  QScrollArea* infoScroll_ = nullptr;  // over InfoView, holding its controls
  // What failed to load, over the area it failed in.
  LoadStateBar* infoState_ = nullptr;     // the book's page, above InfoView's controls
  LoadStateBar* listState_ = nullptr;     // the chapter list, above ChapterListBox
  LoadStateBar* chapterState_ = nullptr;  // a chapter, above ChapterView
  TickerDriver* infoTicker_ = nullptr;    // inside InfoView
  TickerDriver* readerTicker_ = nullptr;  // above the chapter panel
  ReadingProgressRecorder* progress_ = nullptr;
  QTimer chapterTipTimer_;
  QPixmap panelShownPicture_;
  QPixmap panelHiddenPicture_;
  JobHandle trackedJob_;
  JobHandle chapterJob_;
  std::atomic<int> chapterGeneration_{0};
  std::atomic<int> chapterListGeneration_{0};
  QPointer<QWidget> mainWindow_;
  int hotKeyId_ = 0;
  PageFindBar* findBar_ = nullptr;
  QPointer<ReadingSettingsPanel> settingsPanel_;
  // The reading page to show from its end (Page Up at the top of a chapter).
  QString landAtEndFile_;
  int landAtEndGeneration_ = 0;  // the chapter load that is to land there
  // The chapter the page shows and the one that failed after it (-1: none).
  long long shownChapter_ = -1;
  long long failedChapter_ = -1;
  int shownGeneration_ = 0;  // the chapter load whose page the view shows
  bool fullScreen_ = false;
  // Maximised or not before the whole screen: the state it goes back to.
  Qt::WindowStates stateBeforeFullScreen_;
};
