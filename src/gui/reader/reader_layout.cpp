#include "gui/reader/reader_layout.h"

#include <QGroupBox>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QWebEngineView>

#include <algorithm>

#include "gui/kit/load_state_bar.h"
#include "gui/reader/panel_pictures.h"
#include "ui_ReaderWindow.h"

namespace {

// Program-wide: a reader opened after the panel was hidden opens without it.
bool panelHidden = false;

// The width kept free on the right of the two views: the chapter panel's, or
// a sliver when the panel is out of view.
constexpr int kPanelShownReserve = 245;
constexpr int kPanelHiddenReserve = 2;
// Where the form places the two views, the page and the chapter list in
// their frames, below each frame's caption.
constexpr int kViewLeft = 8;
constexpr int kViewTop = 8;
constexpr int kPageLeft = 8;
constexpr int kViewCaptionHeight = 16;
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

// The height of a frame's caption band, as its style draws it (at least the
// form's), so that what stands below it hides none of it.
int CaptionHeight(const QGroupBox& box) {
  QStyleOptionGroupBox option;
  option.initFrom(&box);
  // The reading view's caption is the chapter's title, still empty here.
  option.text = box.title().isEmpty() ? QString::fromUtf8("章") : box.title();
  option.lineWidth = 1;
  option.textAlignment = box.alignment();
  option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  const QRect label =
      box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
  return std::max(kViewCaptionHeight, label.bottom() + 2);
}

// The view's height at the form's size.
constexpr int kInfoFormHeight = 557 - 17;

// A control of the information view, where the form places it, and how it
// follows a view of another size.
struct InfoPlace {
  QWidget* widget;
  QRect form;
  bool belowIntro;  // rises with a shorter view and goes down with a taller one
  bool widens;      // takes the width a wider view adds
  bool atRight;     // keeps its distance to the view's right edge
};

}  // namespace

ReaderLayout::ReaderLayout(QWidget& window, Ui::ReaderWindow& ui)
    : QObject(&window), window_(window), ui_(ui) {
  panelShownPicture_ = PanelPicture(PanelPictureKind::kPanelShown);
  panelHiddenPicture_ = PanelPicture(PanelPictureKind::kPanelHidden);
  // The form's picture, whatever PanelHidden says.
  ui_.PanelToggleBox->setPixmap(panelShownPicture_);
  PutInfoInScrollArea();
  PlaceStateBars();
}

void ReaderLayout::LayInfoContent() {
  // A view shorter than the form: the introduction is shortened (it scrolls
  // itself) and the rows below it rise by as much, so that they stay in view.
  // A view larger than the form (a maximised reader): the introduction takes
  // the room it adds, across and down, the rows below it go down with it and
  // the texts beside them widen, so that the view is filled, not its corner.
  Ui::ReaderWindow& ui = ui_;
  const QSize view = infoScroll_->size();
  const int lift =
      std::clamp(kInfoContentBottom - view.height(), 0, kIntroFormHeight - kIntroShortest);
  const int grow = std::max(view.height() - kInfoFormHeight, 0);
  const int widen = std::max(view.width() - kInfoContentWidth, 0);
  ui.IntroEdit->resize(480 + widen, kIntroFormHeight - lift + grow);
  const InfoPlace places[] = {{ui.TitleValueLabel, {288, 24, 208, 16}, false, true, false},
                              {ui.lastUpdateCaption, {29, 416, 60, 16}, true, false, false},
                              {ui.LastUpdateValueLabel, {90, 416, 262, 16}, true, true, false},
                              {ui.latestChapterCaption, {28, 448, 60, 16}, true, false, false},
                              {ui.LatestChapterValueLabel, {89, 448, 415, 16}, true, true, false},
                              {ui.recentCaption, {27, 480, 60, 16}, true, false, false},
                              {ui.RecentReadingLabel, {88, 480, 415, 16}, true, true, false},
                              {ui.PictureButton2, {-96, 432, 106, 45}, true, false, false},
                              {ui.PictureButton3, {296, 480, 106, 45}, true, false, true},
                              {ui.PictureButton4, {352, 480, 106, 45}, true, false, true},
                              {ui.PictureButton5, {416, 480, 106, 45}, true, false, true}};
  for (const InfoPlace& place : places) {
    QWidget* widget = place.widget;
    const int x = place.form.x() + (place.atRight ? widen : 0);
    const int y = place.form.y() + (place.belowIntro ? grow - lift : 0);
    const int width = place.widens ? place.form.width() + widen : widget->width();
    widget->setGeometry(x, y, width, widget->height());
  }
}

bool ReaderLayout::PanelHidden() {
  return panelHidden;
}

void ReaderLayout::PutInfoInScrollArea() {
  // The information view's controls move, places kept, onto a page in a
  // scroll area that covers the whole view. A view narrower or shorter than
  // the page (a small or scaled screen) gets scroll bars that reach every
  // control; otherwise the page is the view's size and nothing shows of the
  // area, which lets the view's frame and caption show through.
  auto* content = new QWidget;
  content->setObjectName("InfoContent");
  for (QWidget* child : ui_.InfoView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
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
  infoScroll_ = new QScrollArea(ui_.InfoView);
  infoScroll_->setObjectName("InfoScrollArea");
  infoScroll_->setFrameShape(QFrame::NoFrame);
  infoScroll_->setWidgetResizable(true);
  infoScroll_->setWidget(content);
  infoScroll_->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  infoScroll_->setGeometry(ui_.InfoView->rect());
}

void ReaderLayout::PlaceStateBars() {
  // Each bar stands below its frame's caption (the chapter's title on the
  // reading view) and above the controls it reports on. The information
  // view's controls start at its top, the list and the page below the form's
  // caption band.
  infoState_ = new LoadStateBar(infoScroll_, "InfoLoadState", CaptionHeight(*ui_.InfoView));
  connect(infoState_, &LoadStateBar::laidOut, this, &ReaderLayout::LayInfoContent);
  listState_ = new LoadStateBar(ui_.ChapterListBox, "ChapterListLoadState",
                                CaptionHeight(*ui_.ChapterPanel) - kViewCaptionHeight);
  chapterState_ = new LoadStateBar(ui_.ChapterView, "ChapterLoadState",
                                   CaptionHeight(*ui_.ReadingView) - kViewCaptionHeight);
}

QSize ReaderLayout::OuterSize() const {
  return window_.size() + QSize(kFrameWidth, kFrameHeight);
}

void ReaderLayout::WriteMainTable(int reserve) {
  Ui::ReaderWindow& ui = ui_;
  const int cw = window_.width();
  const int ch = window_.height();
  // Places as well as sizes: the whole screen moves the reading view and the
  // page, and they come back here.
  ui.ReadingView->setGeometry(kViewLeft, kViewTop, cw - reserve, ch - 17);
  ui.InfoView->setGeometry(kViewLeft, kViewTop, cw - reserve, ch - 17);
  infoState_->SetPlace(ui.InfoView->rect());
  chapterState_->SetPlace(QRect(kPageLeft, kViewCaptionHeight, ui.ReadingView->width() - 16,
                                ui.ReadingView->height() - 41));
  ui.ReaderTickerCanvas->move(ui.ReadingView->width() + 19, ui.ReaderTickerCanvas->y());
  ui.ChapterPanel->setGeometry(ui.ReadingView->width() + 19, ui.ChapterPanel->y(),
                               ui.ChapterPanel->width(), ch - 41);
  listState_->SetPlace(QRect(kPageLeft, kViewCaptionHeight, ui.ChapterPanel->width() - 16,
                             ui.ChapterPanel->height() - 40));
  ui.RedownloadLabel->move(ui.RedownloadLabel->x(), ch - 63);
  ui.UpdateChaptersLabel->move(ui.UpdateChaptersLabel->x(), ch - 63);
}

void ReaderLayout::Lay() {
  if (fullScreen_) {
    // The reading view covers the window and the page the reading view; the
    // page's own column stays centred in it.
    ui_.ReadingView->setGeometry(window_.rect());
    chapterState_->SetPlace(ui_.ReadingView->rect());
    return;
  }
  WriteMainTable(panelHidden ? kPanelHiddenReserve : kPanelShownReserve);

  // The bottom row of the reading view. Away from the form's width the three
  // labels' offsets are twice as large.
  Ui::ReaderWindow& ui = ui_;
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

void ReaderLayout::TogglePanel() {
  panelHidden = !panelHidden;
  ui_.PanelToggleBox->setPixmap(panelHidden ? panelHiddenPicture_ : panelShownPicture_);
  Lay();
}

void ReaderLayout::ShowInfoView() {
  // The chapter panel comes into view with the information, whatever
  // PanelHidden says; the next size change applies it again.
  ui_.ReadingView->hide();
  WriteMainTable(kPanelShownReserve);
}

void ReaderLayout::SetFullScreen(bool on) {
  fullScreen_ = on;
  for (QWidget* aside :
       {static_cast<QWidget*>(ui_.ChapterPanel), static_cast<QWidget*>(ui_.ReaderTickerCanvas),
        static_cast<QWidget*>(ui_.PrevChapterLabel), static_cast<QWidget*>(ui_.BackToInfoLabel),
        static_cast<QWidget*>(ui_.NextChapterLabel), static_cast<QWidget*>(ui_.HideHintLabel),
        static_cast<QWidget*>(ui_.PanelToggleBox)})
    aside->setVisible(!on);
  Lay();
}

void ReaderLayout::SetArrowInk(const QColor& ink) {
  const bool hiddenShown =
      ui_.PanelToggleBox->pixmap().cacheKey() == panelHiddenPicture_.cacheKey();
  panelShownPicture_ = PanelPicture(PanelPictureKind::kPanelShown, ink);
  panelHiddenPicture_ = PanelPicture(PanelPictureKind::kPanelHidden, ink);
  ui_.PanelToggleBox->setPixmap(hiddenShown ? panelHiddenPicture_ : panelShownPicture_);
}
