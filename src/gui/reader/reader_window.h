#pragma once

// The reader: one book's information, the chapter being read and the chapter
// list, built from ReaderWindow.ui. The book and its loads belong to the
// window's ReaderController; the window draws what the controller says
// changed and forwards the user's input. Its actions (menu items and keys)
// come from the reader's action table.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "gui/reader/reader_actions.h"
#include "gui/reader/reader_controller.h"

namespace Ui {
class ReaderWindow;
}
class AutoScroller;
class ChapterListView;
class Listener;
class QIcon;
class QMenu;
class ReaderLayout;
class ReadingProgressRecorder;
class ReadingViewActions;
class QWebEngineView;
class TickerDriver;

class ReaderWindow final : public QWidget, public ReaderCommands {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReaderWindow)

 public:
  // Loads the form and runs the creation steps for `book`: the chapter cache
  // folder, the book information job (tracked), visible, Shift+Z.
  // `mainWindow` is the library browser that Shift+Z hides and shows with
  // the reader (not the reader's parent: the reader is a window of its own).
  explicit ReaderWindow(ReaderBook book, QWidget* mainWindow = nullptr);
  ~ReaderWindow() override;

  QMenu& ReaderMenu() { return *menu_; }
  const ReaderBook& Book() const { return controller_->Book(); }
  ReaderController& Controller() const { return *controller_; }
  // Where the reader is in its book, kept in the library.
  ReadingProgressRecorder& Progress() const { return *progress_; }
  // The job whose handle the window keeps: it is asked to stop at close.
  const JobHandle& TrackedJob() const { return controller_->TrackedJob(); }
  // The newest chapter load: also asked to stop at close.
  const JobHandle& ChapterJob() const { return controller_->ChapterJob(); }

  // Layout.
  void LayoutReaderWindow();
  void TogglePanel();
  // Whether the chapter panel is pushed out of view: program-wide, kept from
  // one reader window to the next.
  static bool PanelHidden();
  // The window's outer size as the layout counts it: the client size plus
  // the frame of the form (769x583 outside, 764x557 inside).
  QSize OuterSize() const;
  bool InFullScreen() const;

  // Chapter navigation.
  void OpenSelectedChapter();
  // Moves the selection by `step` (-1 or +1) and loads that chapter; at the
  // first and the last chapter it stays and says so.
  void StepChapter(int step);
  void ReloadChapterList();
  void ShowReaderMenu();
  // The font size by steps (0 goes back to the default).
  void StepFontSize(int steps);

  // The role of a chapter row's data that says it is kept, and its mark.
  static constexpr int kKeptRole = Qt::UserRole + 1;
  static const QIcon& ChapterMark(bool kept);

  // The reader's actions.
  void SetBookmark() override;
  void PreviousChapter() override { StepChapter(-1); }
  void NextChapter() override { StepChapter(+1); }
  void ShowInfoView() override;
  void ShowAbout() override;
  void OpenBlog() override;
  void TurnBossKeyOff() override;
  bool BossKeyOn() const override;
  void AddToShelf() override;
  void ShowReadingSettings() override;
  void ShowFindBar() override;
  // "全文搜索": the search window, "本书" being this reader's book.
  void ShowLibrarySearch() override;
  // The "净化规则" window, its preview on the chapter shown.
  void ShowCleanRules() override;
  // Opens chapter `chapterId` once the chapter list holds it and, when its
  // page has loaded, marks the query's match that has `matchesBefore`
  // matches before it, with the find bar (as Ctrl+F does).
  void OpenAtHit(const GbkText& chapterId, const QString& query, int matchesBefore);
  void CopySelection() override;
  void FontBigger() override { StepFontSize(+1); }
  void FontSmaller() override { StepFontSize(-1); }
  void FontDefault() override { StepFontSize(0); }
  void ToggleFullScreen() override;
  void DownloadBook() override;
  void ExportTxt() override;
  void ExportEpub() override;
  void ResumeReading() override;
  // "重试" or F5: loads again what failed last (the chapter when the reading
  // view shows, else the book's page or its chapter list).
  void RetryFailedLoad() override;
  void Escape() override;
  void ScreenDown() override;
  void ScreenUp() override;
  void ChapterStart() override;
  void ChapterEnd() override;
  void ToggleAutoScroll() override;
  void AutoScrollFaster() override;
  void AutoScrollSlower() override;
  bool ChapterOnShow() const override;
  bool AutoScrolling() const override;
  AutoScroller& Scroller() const { return *autoScroller_; }
  void ToggleListening() override;
  bool Listening() const override;
  ::Listener& Listener() const { return *listener_; }

 signals:
  // A bookmark of the book was written: its id and title.
  void bookmarkSet(int bookId, const QString& title);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend struct FormSeam;  // the window tests read the form

  void ApplyInitialState();
  void BuildActions();
  void PrepareChapterView();
  void ConnectControls();
  void ConnectController();
  void PrepareReadingComfort();
  bool HandleChapterViewEvent(QEvent* event);
  void OpenChapterAt(int index);
  void ShowBookTitle();
  // The book's title as the window shows it: references decoded.
  QString ShownTitle() const;
  void ShowChapterFailure(int index, const QString& failure);
  void ShowSlowChapter(int index);
  void OpenRecentChapter();
  void LeaveFullScreen();
  void ApplyReadingComfort();
  void ToggleBothWindows();

  std::unique_ptr<Ui::ReaderWindow> ui_;
  ReaderController* controller_ = nullptr;
  ReaderLayout* layout_ = nullptr;
  ChapterListView* chapterList_ = nullptr;
  ReadingProgressRecorder* progress_ = nullptr;
  QMenu* menu_ = nullptr;
  QWebEngineView* chapterView_ = nullptr;
  // A hit of the search window to show: its chapter (by number), the query
  // and its match; `index` is the chapter's row once it is being opened.
  struct PendingHit {
    long long number = 0;
    QString query;
    int matchesBefore = 0;
    int index = -1;
  };
  std::optional<PendingHit> pendingHit_;
  void OpenPendingHit();
  TickerDriver* infoTicker_ = nullptr;    // inside InfoView
  TickerDriver* readerTicker_ = nullptr;  // above the chapter panel
  ReadingViewActions* viewActions_ = nullptr;
  AutoScroller* autoScroller_ = nullptr;
  ::Listener* listener_ = nullptr;
  QPointer<QWidget> mainWindow_;
  int hotKeyId_ = 0;
  // The chapter to show from its end (Page Up at the top of a chapter).
  int landAtEndChapter_ = -1;
  // Maximised or not before the whole screen: the state it goes back to.
  Qt::WindowStates stateBeforeFullScreen_;
};
