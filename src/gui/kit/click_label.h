#pragma once

#include <QLabel>

// A transparent label that reports a release of the left mouse button over
// it, and whose text colour is written as a BGR value (255 red, 0 black).
// The text is always plain text. A label given a focus policy is chosen with
// Enter, the keypad's Enter or Space as with the mouse, and shows a focus
// frame while it has the keyboard focus.
class ClickLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit ClickLabel(QWidget* parent = nullptr);

  void SetTextColor(int bgr);
  int TextColor() const { return bgr_; }

 signals:
  void released();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int bgr_ = 0;
};
