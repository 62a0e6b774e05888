#pragma once

// A one-line state at the top of an area that failed to load: what went
// wrong, in words, and "重试". Hidden while there is nothing to say.
//
// The bar takes its own room: it stands at the top of the place of the
// control it reports on (a list, a page), and while it shows, that control
// stands below it, shortened by as much; hidden, the control has its whole
// place again. Nothing the bar reports on is ever under it.

#include <QFrame>
#include <QRect>

#include <optional>

class QLabel;
class QPushButton;

class LoadStateBar final : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LoadStateBar)

 public:
  // Reports on `content` and shares its place in `content`'s parent, which
  // is the bar's parent too; the place is the content's place now. When the
  // place begins with the area's own caption (`captionHeight` pixels), the
  // bar stands below the caption, and the content moves down by the bar's
  // height, its caption strip under the bar.
  LoadStateBar(QWidget* content, const QString& objectName, int captionHeight = 0);

  // Shows `text` (plain text) with the retry button.
  void ShowFailure(const QString& text);
  // Shows `text` (plain text) without the retry button: a state, not a
  // failure ("没有找到…", "正在读取…").
  void ShowState(const QString& text);
  // Hides the bar (the next load of the area has started).
  void Clear();
  QString Text() const;
  QPushButton* RetryButton() const { return retry_; }

  // The place shared by the bar and its content, in the parent's
  // coordinates: the layout of the window sets it on every size change
  // instead of the content's geometry.
  void SetPlace(const QRect& place);
  QRect Place() const { return place_; }

 signals:
  void retryClicked();
  // The bar and its content have been placed again (shown, hidden or a new
  // place): a content whose own layout follows its size lays it out.
  void laidOut();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void FollowWindowColours();
  // The bar across the top of the place, the content below it (or the
  // content over the whole place while the bar is hidden).
  void Lay();

  QWidget* content_;
  QLabel* text_;
  QPushButton* retry_;
  QRect place_;
  int captionHeight_;
  std::optional<bool> colouredDark_;  // the colours set last: dark or light
};
