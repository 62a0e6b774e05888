#include "gui/kit/work_area_fit.h"

#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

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

// The frame's share of the window: none before the window system has given
// it a frame.
QMargins FrameMargins(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect inner = window.geometry();
  return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                  frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

// Fits the window now, when it is shown, and once more when its frame is
// known. A window manager frames a window only after it has been shown (it
// reparents the window into its frame and then says how wide the frame
// is), so the fit at showing counts no frame: the title bar would stay above
// the screen's top or the frame's bottom below its bottom. After that fit
// with the frame, the user places the window.
class WorkAreaFit final : public QObject {
 public:
  explicit WorkAreaFit(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
    Fit();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_.windowHandle() && event->type() == QEvent::Expose) {
      FitWhenFramed();
    } else if (watched == &window_) {
      switch (event->type()) {
        case QEvent::Show:
          Fit();
          // The frame comes with the window's first exposure or the window
          // manager's first placing of it.
          if (QWindow* handle = window_.windowHandle()) handle->installEventFilter(this);
          FitWhenFramed();
          break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
          if (window_.isVisible()) FitWhenFramed();
          break;
        default:
          break;
      }
    }
    return false;
  }

 private:
  // Fits again once the window has a frame, then lets the window be.
  void FitWhenFramed() {
    if (done_ || FrameMargins(window_).isNull()) return;
    done_ = true;
    window_.removeEventFilter(this);
    if (QWindow* handle = window_.windowHandle()) handle->removeEventFilter(this);
    // Maximised or full screen, the window system places the frame itself.
    if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    Fit();
  }

  void Fit() {
    const QScreen* screen = window_.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window_.frameGeometry();
    const QMargins margins = FrameMargins(window_);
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
  bool done_ = false;  // fitted with the frame
};

}  // namespace

void KeepInsideWorkArea(QWidget& window) {
  new WorkAreaFit(window);
}
