/*
 * Gives the panel toggle its picture. The file from the reading assets is used only when the asset
 * base is a local folder and the PNG loads at exactly 16x13; otherwise the picture is drawn here.
 * A valid ink then recolours it.
 */
#include "gui/reader/panel_pictures.h"

#include <QPainter>
#include <QPolygon>
#include <QUrl>

#include "base/shared_state.h"
#include "gui/kit/text_convert.h"

namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 13;

QPixmap DrawnPicture(PanelPictureKind kind) {
  QPixmap picture(kWidth, kHeight);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x40, 0x40, 0x40));
  const bool right = kind == PanelPictureKind::kPanelShown;
  // There are two chevrons, at x 2 and x 8, each 6 px wide, so together they cover x 2 to 14 and y
  // 1 to 11 of the 16x13 picture.
  for (int x0 : {2, 8}) {
    QPolygon chevron;
    if (right) {
      // The six points trace a ">" that is 3 px thick; the else branch mirrors it into a "<".
      chevron << QPoint(x0, 1) << QPoint(x0 + 3, 1) << QPoint(x0 + 6, 6) << QPoint(x0 + 3, 11)
              << QPoint(x0, 11) << QPoint(x0 + 3, 6);
    } else {
      chevron << QPoint(x0 + 6, 1) << QPoint(x0 + 3, 1) << QPoint(x0, 6) << QPoint(x0 + 3, 11)
              << QPoint(x0 + 6, 11) << QPoint(x0 + 3, 6);
    }
    painter.drawPolygon(chevron);
  }
  return picture;
}

// The picture's shape (its opaque pixels, edges as they are) in `ink`.
QPixmap Inked(const QPixmap& picture, const QColor& ink) {
  QPixmap inked = picture;
  QPainter painter(&inked);
  // SourceIn keeps each pixel's alpha and takes only the colour from `ink`, so the transparent
  // background stays clear and the antialiased edges keep their partial alpha.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(inked.rect(), ink);
  return inked;
}

QPixmap PictureOf(PanelPictureKind kind) {
  const QUrl base(ToQt(Shared().ReadingAssetBaseUrl.Get()));
  if (base.isLocalFile()) {
    const QString name =
        kind == PanelPictureKind::kPanelShown ? "panel_shown.png" : "panel_hidden.png";
    QPixmap picture;
    // A file that fails to load, or that has another size, falls back to the drawn picture, so the
    // toggle's size never depends on the assets.
    if (picture.load(base.toLocalFile() + "/pictures/" + name) && picture.width() == kWidth &&
        picture.height() == kHeight)
      return picture;
  }
  return DrawnPicture(kind);
}

}  // namespace

QPixmap PanelPicture(PanelPictureKind kind, const QColor& ink) {
  const QPixmap picture = PictureOf(kind);
  return ink.isValid() ? Inked(picture, ink) : picture;
}
