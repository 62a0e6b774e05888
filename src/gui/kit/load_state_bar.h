#pragma once

// A one-line state over the top of an area that failed to load: what went
// wrong, in words, and "重试". Hidden while there is nothing to say.

#include <QFrame>

class QLabel;
class QPushButton;

class LoadStateBar final : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LoadStateBar)

 public:
  // Placed across the top of `area` (its parent), above the area's children.
  explicit LoadStateBar(QWidget* area, const QString& objectName);

  // Shows `text` (plain text) with the retry button.
  void ShowFailure(const QString& text);
  // Shows `text` (plain text) without the retry button: a state, not a
  // failure ("没有找到…", "正在读取…").
  void ShowState(const QString& text);
  // Hides the bar (the next load of the area has started).
  void Clear();
  QString Text() const;
  QPushButton* RetryButton() const { return retry_; }

 signals:
  void retryClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitToArea();

  QLabel* text_;
  QPushButton* retry_;
};
