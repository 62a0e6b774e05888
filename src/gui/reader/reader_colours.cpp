#include "gui/reader/reader_colours.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "gui/kit/click_label.h"
#include "gui/kit/follow_palette.h"
#include "gui/kit/link_label.h"
#include "gui/reader/reader_layout.h"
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

// The window, its links, buttons and pictures in `palette` (dark or not).
void ApplyWindowColours(QWidget& window, Ui::ReaderWindow& ui, ReaderLayout& layout,
                        const QPalette& palette, bool dark) {
  window.setPalette(palette);
  // A control with a style sheet does not take its parent's palette: it is
  // given the reader's (the resume button would stay light).
  for (QWidget* child : window.findChildren<QWidget*>()) {
    if (!child->isWindow() && child->testAttribute(Qt::WA_StyleSheet)) child->setPalette(palette);
  }
  // Links in the light blue of the dark palette on a dark window.
  const QColor link = dark ? palette.color(QPalette::Link) : LinkLabel::DefaultColor();
  for (LinkLabel* label : window.findChildren<LinkLabel*>()) label->SetLinkColor(link);
  const QColor downloadInk = dark ? link : QColor(0x1f, 0x5f, 0xa8);
  for (QPushButton* button : {ui.PictureButton3, ui.PictureButton4, ui.PictureButton5})
    button->setStyleSheet(DownloadButtonStyle(downloadInk));
  // The panel's arrow in the text's colour on a dark window, the pictures'
  // own on a light one.
  layout.SetArrowInk(dark ? palette.color(QPalette::WindowText) : QColor());
}

}  // namespace

void FollowReaderPalette(QMenu& readerMenu, Ui::ReaderWindow& ui) {
  // The reader's menu and the introduction's context menu are windows of
  // their own: they take the reader's palette.
  FollowParentPalette(readerMenu);
  QPlainTextEdit* intro = ui.IntroEdit;
  intro->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(intro, &QWidget::customContextMenuRequested, intro, [intro](const QPoint& at) {
    QMenu* menu = intro->createStandardContextMenu(at);
    menu->setObjectName("IntroContextMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    FollowParentPalette(*menu);
    menu->popup(intro->viewport()->mapToGlobal(at));
  });
}

void ApplyReaderComfort(QWidget& window, Ui::ReaderWindow& ui, ReaderLayout& layout,
                        QWebEngineView& view) {
  ReadingComfort& comfort = ReadingComfort::Instance();
  const ColourScheme& scheme = comfort.Scheme();
  const QPalette palette = ReadingComfort::ReaderPalette(scheme);
  // Every chapter page that loads applies the settings again: the window's
  // colours change only when the scheme turns dark or light.
  const QVariant wasDark = window.property("darkReading");
  window.setProperty("darkReading", scheme.dark);
  if (!wasDark.isValid() || wasDark.toBool() != scheme.dark)
    ApplyWindowColours(window, ui, layout, palette, scheme.dark);
  view.page()->setBackgroundColor(
      QColor(QString::fromUtf8(scheme.background.data(), int(scheme.background.size()))));
  view.page()->runJavaScript(PageComfortCall(comfort.Settings(), scheme));
}
