#pragma once

// The find bar over the reading page: the text to find, the next and the
// previous match, and how many matches the page holds.

#include <QFrame>

class QLabel;
class QLineEdit;
class QWebEngineFindTextResult;
class QWebEngineView;

class PageFindBar final : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PageFindBar)

 public:
  // A bar in `parent` that finds in `view` and keeps to the view's top
  // right corner.
  PageFindBar(QWebEngineView* view, QWidget* parent);

  // Shows the bar with its text chosen, ready to type.
  void Open();
  // Hides the bar, clears the page's marks and gives the page the keys again.
  void Close();

  void FindNext();
  void FindPrevious();
  // Opens the bar on `text` and goes to its match number `ordinal` (from 0)
  // in the page, as pressing Enter that many times does.
  void FindAt(const QString& text, int ordinal);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Find(bool backward, int further = 0);
  void ShowResult(const QWebEngineFindTextResult& result);
  void Place();

  QWebEngineView* view_;
  QLineEdit* edit_;
  QLabel* count_;
};
