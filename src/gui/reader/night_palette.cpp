// The reading settings on a reader window: its palette follows the colour
// scheme (a dark scheme makes the whole window dark: panels, list, menus,
// the settings panel, the links and the buttons), and its page takes the new
// settings at once.
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "gui/kit/click_label.h"
#include "gui/kit/follow_palette.h"
#include "gui/kit/link_label.h"
#include "gui/reader/panel_pictures.h"
#include "gui/reader/reader_window.h"
#include "gui/reading_settings/page_comfort.h"
#include "gui/reading_settings/reading_comfort.h"
#include "ui_ReaderWindow.h"

namespace {

// The whole-book download buttons look like links: a caption in `ink`
// without a button's frame.
QString DownloadButtonStyle(const QColor& ink) {
  return QStringLiteral(
             "QPushButton { text-align: left; padding-left: 4px; border: none; color: %1; }")
      .arg(ink.name());
}

}  // namespace

void ReaderWindow::PrepareNightColours() {
  // The reader's menu and the introduction's context menu are windows of
  // their own: they take the reader's palette.
  FollowParentPalette(*menu_);
  ui_->IntroEdit->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ui_->IntroEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = ui_->IntroEdit->createStandardContextMenu(at);
    menu->setObjectName("IntroContextMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    FollowParentPalette(*menu);
    menu->popup(ui_->IntroEdit->viewport()->mapToGlobal(at));
  });
}

void ReaderWindow::ApplyReadingComfort() {
  ReadingComfort& comfort = ReadingComfort::Instance();
  const ColourScheme& scheme = comfort.Scheme();
  const QPalette palette = ReadingComfort::ReaderPalette(scheme);
  // Every chapter page that loads applies the settings again: the window's
  // colours change only when the scheme turns dark or light.
  const QVariant wasDark = property("darkReading");
  setProperty("darkReading", scheme.dark);
  if (!wasDark.isValid() || wasDark.toBool() != scheme.dark)
    ApplyWindowColours(palette, scheme.dark);
  chapterView_->page()->setBackgroundColor(
      QColor(QString::fromUtf8(scheme.background.data(), int(scheme.background.size()))));
  chapterView_->page()->runJavaScript(PageComfortCall(comfort.Settings(), scheme));
}

void ReaderWindow::ApplyWindowColours(const QPalette& palette, bool dark) {
  setPalette(palette);
  // A control with a style sheet does not take its parent's palette: it is
  // given the reader's (the resume button would stay light).
  for (QWidget* child : findChildren<QWidget*>()) {
    if (!child->isWindow() && child->testAttribute(Qt::WA_StyleSheet)) child->setPalette(palette);
  }
  // Links in the light blue of the dark palette on a dark window.
  const QColor link = dark ? palette.color(QPalette::Link) : LinkLabel::DefaultColor();
  for (LinkLabel* label : findChildren<LinkLabel*>()) label->SetLinkColor(link);
  const QColor downloadInk = dark ? link : QColor(0x1f, 0x5f, 0xa8);
  for (QPushButton* button : {ui_->PictureButton3, ui_->PictureButton4, ui_->PictureButton5})
    button->setStyleSheet(DownloadButtonStyle(downloadInk));
  // The panel's arrow in the text's colour on a dark window, the pictures'
  // own on a light one.
  const bool hiddenShown =
      ui_->PanelToggleBox->pixmap().cacheKey() == panelHiddenPicture_.cacheKey();
  const QColor arrowInk = dark ? palette.color(QPalette::WindowText) : QColor();
  panelShownPicture_ = PanelPicture(PanelPictureKind::kPanelShown, arrowInk);
  panelHiddenPicture_ = PanelPicture(PanelPictureKind::kPanelHidden, arrowInk);
  ui_->PanelToggleBox->setPixmap(hiddenShown ? panelHiddenPicture_ : panelShownPicture_);
}
