#include "gui/kit/follow_palette.h"

#include <QPalette>
#include <QWidget>

void FollowParentPalette(QWidget& window) {
  window.setAttribute(Qt::WA_WindowPropagation);
  // An empty palette resolves every colour from the parent's palette (what
  // the attribute allows); later changes of the parent's propagate.
  window.setPalette(QPalette());
}
