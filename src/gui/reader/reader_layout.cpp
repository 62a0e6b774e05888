// The reader's layout on every size change, the button that pushes the
// chapter panel out of view, and the way back to the information view.
#include <QScrollArea>
#include <QWebEngineView>

#include <algorithm>

#include "gui/reader/reader_window.h"
#include "ui_ReaderWindow.h"

namespace {

// Program-wide: a reader opened after the panel was hidden opens without it.
bool panelHidden = false;

// The width kept free on the right of the two views: the chapter panel's, or
// a sliver when the panel is out of view.
constexpr int kPanelShownReserve = 245;
constexpr int kPanelHiddenReserve = 2;
// The form's outer size, 769x583, around its client area of 764x557. The
// outer size of the layout is the client size plus this frame, whatever the
// window manager draws around the window, so that the form's own size is the
// one at which the bottom labels stand closer together.
constexpr int kFormOuterWidth = 769;
constexpr int kFrameWidth = kFormOuterWidth - 764;
constexpr int kFrameHeight = 583 - 557;
// The information view's rows below the introduction end here in the form,
// and the introduction may give this much of its height to let them rise
// when the view is shorter (a small or scaled screen).
constexpr int kInfoContentBottom = 529;
constexpr int kIntroFormHeight = 199;
constexpr int kIntroShortest = 32;
// The information view's controls stand at fixed places across the view's
// width at the form's own size; its rows need this height once they have
// risen as far as they can.
constexpr int kInfoContentWidth = 764 - kPanelShownReserve;
constexpr int kInfoContentHeight = kInfoContentBottom - (kIntroFormHeight - kIntroShortest);

void LiftInfoRows(Ui::ReaderWindow& ui) {
  // A view shorter than the form: the introduction is shortened (it scrolls
  // itself) and the rows below it rise by as much, so that they stay in view.
  const int lift =
      std::clamp(kInfoContentBottom - ui.InfoView->height(), 0, kIntroFormHeight - kIntroShortest);
  ui.IntroEdit->resize(ui.IntroEdit->width(), kIntroFormHeight - lift);
  const struct {
    QWidget* widget;
    int formTop;
  } rows[] = {{ui.lastUpdateCaption, 416},    {ui.LastUpdateValueLabel, 416},
              {ui.latestChapterCaption, 448}, {ui.LatestChapterValueLabel, 448},
              {ui.recentCaption, 480},        {ui.RecentReadingLabel, 480},
              {ui.PictureButton2, 432},       {ui.PictureButton3, 480},
              {ui.PictureButton4, 480},       {ui.PictureButton5, 480}};
  for (const auto& row : rows) row.widget->move(row.widget->x(), row.formTop - lift);
}

}  // namespace

bool ReaderWindow::PanelHidden() {
  return panelHidden;
}

void ReaderWindow::PutInfoInScrollArea() {
  // The information view's controls move, places kept, onto a page in a
  // scroll area that covers the whole view. A view narrower or shorter than
  // the page (a small or scaled screen) gets scroll bars that reach every
  // control; otherwise the page is the view's size and nothing shows of the
  // area, which lets the view's frame and caption show through.
  auto* content = new QWidget;
  content->setObjectName("InfoContent");
  for (QWidget* child : ui_->InfoView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QRect place = child->geometry();
    const bool shown = !child->isHidden();
    child->setParent(content);
    // The last download button reaches a little past the view's edge at the
    // form's size, where it has always been cut: it ends there.
    if (place.left() < kInfoContentWidth && place.right() >= kInfoContentWidth)
      child->setGeometry(place.adjusted(0, 0, kInfoContentWidth - 1 - place.right(), 0));
    else
      child->setGeometry(place);
    if (shown) child->show();
  }
  content->setMinimumSize(kInfoContentWidth, kInfoContentHeight);
  infoScroll_ = new QScrollArea(ui_->InfoView);
  infoScroll_->setObjectName("InfoScrollArea");
  infoScroll_->setFrameShape(QFrame::NoFrame);
  infoScroll_->setWidgetResizable(true);
  infoScroll_->setWidget(content);
  infoScroll_->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  infoScroll_->setGeometry(ui_->InfoView->rect());
}

QSize ReaderWindow::OuterSize() const {
  return size() + QSize(kFrameWidth, kFrameHeight);
}

void ReaderWindow::WriteMainTable(int reserve) {
  Ui::ReaderWindow& ui = *ui_;
  const int cw = width();
  const int ch = height();
  ui.ReadingView->resize(ui.ReadingView->width(), ch - 17);
  ui.ReadingView->resize(cw - reserve, ui.ReadingView->height());
  ui.InfoView->resize(ui.InfoView->width(), ch - 17);
  ui.InfoView->resize(cw - reserve, ui.InfoView->height());
  infoScroll_->setGeometry(ui.InfoView->rect());
  ui.ChapterView->resize(ui.ReadingView->width() - 16, ui.ChapterView->height());
  ui.ChapterView->resize(ui.ChapterView->width(), ui.ReadingView->height() - 41);
  ui.ReaderTickerCanvas->move(ui.ReadingView->width() + 19, ui.ReaderTickerCanvas->y());
  ui.ChapterPanel->setGeometry(ui.ReadingView->width() + 19, ui.ChapterPanel->y(),
                               ui.ChapterPanel->width(), ch - 41);
  ui.ChapterListBox->resize(ui.ChapterPanel->width() - 16, ui.ChapterListBox->height());
  ui.ChapterListBox->resize(ui.ChapterListBox->width(), ui.ChapterPanel->height() - 40);
  ui.RedownloadLabel->move(ui.RedownloadLabel->x(), ch - 63);
  ui.UpdateChaptersLabel->move(ui.UpdateChaptersLabel->x(), ch - 63);
  LiftInfoRows(ui);
}

void ReaderWindow::LayoutReaderWindow() {
  if (fullScreen_) return LayoutFullScreen();
  WriteMainTable(panelHidden ? kPanelHiddenReserve : kPanelShownReserve);

  // The bottom row of the reading view. Away from the form's width the three
  // labels' offsets are twice as large.
  Ui::ReaderWindow& ui = *ui_;
  const int w = ui.ReadingView->width();
  const QSize outer = OuterSize();
  const int scale = outer.width() == kFormOuterWidth ? 1 : 2;
  const int labelTop = outer.height() - 64;
  ui.PrevChapterLabel->move(w - 414 * scale, labelTop);
  ui.BackToInfoLabel->move(w - 330 * scale, labelTop);
  ui.NextChapterLabel->move(w - 222 * scale, labelTop);
  ui.PanelToggleBox->move(w - 25, outer.height() - 62);
  ui.HideHintLabel->move(w - 147, labelTop);
}

void ReaderWindow::TogglePanel() {
  panelHidden = !panelHidden;
  ui_->PanelToggleBox->setPixmap(panelHidden ? panelHiddenPicture_ : panelShownPicture_);
  LayoutReaderWindow();
}

void ReaderWindow::ShowInfoView() {
  // The chapter panel comes into view with the information, whatever
  // PanelHidden says; the next size change applies it again.
  if (fullScreen_) LeaveFullScreen();
  ui_->ReadingView->hide();
  WriteMainTable(kPanelShownReserve);
}
