#pragma once

#include <QColor>
#include <QLabel>

#include "base/gbk_text.h"

// A hyperlink label: a text and a target address; a click opens the target
// in the default browser (through the desktop seam). An empty target opens
// nothing. The text is always plain text.
class LinkLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(QWidget* parent = nullptr);

  // The links' own blue, on a light window.
  static QColor DefaultColor() { return QColor(0x1a, 0x4f, 0xa8); }
  // The text's colour (a dark window needs a lighter one).
  void SetLinkColor(const QColor& color);

  void SetTarget(const GbkText& target) { target_ = target; }
  const GbkText& Target() const { return target_; }

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  GbkText target_;
};
