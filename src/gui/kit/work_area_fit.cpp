#include "gui/kit/work_area_fit.h"

#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

// Moves the window's own controls into a scroll area that fills it. The
// controls keep their places inside a widget of the form's size.
QScrollArea* PutFormInScrollArea(QWidget& window) {
  auto* content = new QWidget;
  content->setObjectName("FormContent");
  for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow()) continue;
    const QRect place = child->geometry();
    const bool shown = !child->isHidden();
    child->setParent(content);
    child->setGeometry(place);
    if (shown) child->show();
  }
  content->setFixedSize(window.size());
  auto* scroll = new QScrollArea;
  scroll->setObjectName("FormScrollArea");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(content);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  return scroll;
}

class WorkAreaFit final : public QObject {
 public:
  explicit WorkAreaFit(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
    Fit();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Once shown the window has its frame; later the user places it.
    if (watched == &window_ && event->type() == QEvent::Show) {
      window_.removeEventFilter(this);
      Fit();
    }
    return false;
  }

 private:
  void Fit() {
    const QScreen* screen = window_.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame's share of the window (none before it has a frame).
    const QRect frame = window_.frameGeometry();
    const QRect inner = window_.geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QSize room = area.size().shrunkBy(margins);
    const QSize size = window_.size();
    if (size.width() > room.width() || size.height() > room.height()) {
      if (window_.minimumSize() == window_.maximumSize()) {
        // A fixed form: its controls scroll inside a window that fits.
        if (!window_.findChild<QScrollArea*>("FormScrollArea", Qt::FindDirectChildrenOnly))
          PutFormInScrollArea(window_);
        window_.setFixedSize(size.boundedTo(room));
      } else {
        window_.resize(size.boundedTo(room).expandedTo(window_.minimumSize()));
      }
    }
    // The whole frame inside the work area, as near its place as it can.
    const QSize outer = window_.size().grownBy(margins);
    const int x =
        std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int y =
        std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (x != frame.x() || y != frame.y()) window_.move(x, y);
  }

  QWidget& window_;
};

}  // namespace

void KeepInsideWorkArea(QWidget& window) {
  new WorkAreaFit(window);
}
