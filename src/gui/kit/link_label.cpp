#include "gui/kit/link_label.h"

#include <QMouseEvent>

#include "base/desktop_seam.h"

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
  // The texts come from the notice server: shown as they are, never as markup.
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  SetLinkColor(DefaultColor());
}

void LinkLabel::SetLinkColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  emit clicked();
  if (!target_.empty()) OpenWebAddress(target_);
}
