#pragma once

// The reader's layout: where the form's views, panels and labels stand at
// every size, the bars that say what failed to load, the button that pushes
// the chapter panel out of view, the information view in its scroll area
// and the whole screen given to the page.

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QSize>

namespace Ui {
class ReaderWindow;
}
class LoadStateBar;
class QScrollArea;
class QWidget;

class ReaderLayout final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReaderLayout)

 public:
  // Moves the information view's controls into a scroll area and puts up the
  // state bars; a child of `window`, whose form `ui` is.
  ReaderLayout(QWidget& window, Ui::ReaderWindow& ui);

  // Places everything for the window's size now.
  void Lay();
  // The reading view hidden and the chapter panel in view, whatever
  // PanelHidden says; the next size change applies it again.
  void ShowInfoView();
  void TogglePanel();
  // The page alone on the whole window, or everything back in its place.
  void SetFullScreen(bool on);
  bool FullScreen() const { return fullScreen_; }
  // The panel button's arrow in `ink` (an invalid colour: the pictures' own).
  void SetArrowInk(const QColor& ink);

  // Whether the chapter panel is pushed out of view: program-wide, kept from
  // one reader window to the next.
  static bool PanelHidden();
  // The window's outer size as the layout counts it: the client size plus
  // the frame of the form (769x583 outside, 764x557 inside).
  QSize OuterSize() const;

  QScrollArea& InfoScroll() const { return *infoScroll_; }
  // What failed to load, over the area it failed in.
  LoadStateBar& InfoState() const { return *infoState_; }        // the book's page
  LoadStateBar& ListState() const { return *listState_; }        // the chapter list
  LoadStateBar& ChapterState() const { return *chapterState_; }  // a chapter

 private:
  void PutInfoInScrollArea();
  void PlaceStateBars();
  void WriteMainTable(int reservedWidth);
  void LayInfoContent();

  QWidget& window_;
  Ui::ReaderWindow& ui_;
  QScrollArea* infoScroll_ = nullptr;  // over InfoView, holding its controls
  LoadStateBar* infoState_ = nullptr;  // above InfoView's controls
  LoadStateBar* listState_ = nullptr;  // above ChapterListBox
  LoadStateBar* chapterState_ = nullptr;  // above ChapterView
  QPixmap panelShownPicture_;
  QPixmap panelHiddenPicture_;
  bool fullScreen_ = false;
};
