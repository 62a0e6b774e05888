#include "gui/kit/work_area_fit.h"

#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

#include "gui/kit/window_manager_frame.h"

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

// The frame's share of the window as Qt knows it: none before the window
// system has given it a frame, and on X11 none until the window is next
// configured after that.
QMargins QtFrameMargins(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect inner = window.geometry();
  return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                  frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

// The frame's share of the window once it is known: as the window manager
// says it where it does (X11), else as Qt knows it.
std::optional<QMargins> KnownFrame(const QWidget& window) {
  if (std::optional<QMargins> frame = WindowManagerFrame(window)) return frame;
  const QMargins margins = QtFrameMargins(window);
  if (margins.isNull()) return std::nullopt;
  return margins;
}

// Fits the window now, when it is shown, and once more when its frame is
// known. A window manager frames a window only after it has been shown (it
// reparents the window into its frame and then says how wide the frame
// is), so the fit at showing counts no frame: the title bar would stay above
// the screen's top or the frame's bottom below its bottom. After that fit
// with the frame, the user places the window. The window manager may say
// how wide the frame is after the last event the window gets, so the frame
// is also looked for on a short timer for a while after showing.
class WorkAreaFit final : public QObject {
 public:
  explicit WorkAreaFit(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
    look_.setInterval(kLookEvery);
    connect(&look_, &QTimer::timeout, this, [this] {
      if (++looks_ * kLookEvery >= kLookFor) look_.stop();
      FitWhenFramed();
    });
    Fit(QMargins());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_.windowHandle() && event->type() == QEvent::Expose) {
      FitWhenFramed();
    } else if (watched == &window_) {
      switch (event->type()) {
        case QEvent::Show:
          Fit(QtFrameMargins(window_));
          looks_ = 0;
          if (!done_) look_.start();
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
    if (done_) return;
    const std::optional<QMargins> frame = KnownFrame(window_);
    if (!frame) return;
    done_ = true;
    look_.stop();
    window_.removeEventFilter(this);
    if (QWindow* handle = window_.windowHandle()) handle->removeEventFilter(this);
    // Maximised or full screen, the window system places the frame itself.
    if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    Fit(*frame);
  }

  // Fits the window with a frame of `margins` around it.
  void Fit(const QMargins& margins) {
    if (getenv("NOFIT")) return;
    const QScreen* screen = window_.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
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
    const QPoint inner = window_.geometry().topLeft();
    const QPoint frame = inner - QPoint(margins.left(), margins.top());
    const QSize outer = window_.size().grownBy(margins);
    const int x =
        std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int y =
        std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (x == frame.x() && y == frame.y()) return;
    // move() places the frame as Qt knows it, which may still be none: the
    // inside goes where the frame's corner plus the known frame puts it.
    const QPoint wantedInner = QPoint(x, y) + QPoint(margins.left(), margins.top());
    window_.move(wantedInner - (inner - window_.pos()));
  }

  static constexpr int kLookEvery = 50;   // ms
  static constexpr int kLookFor = 10000;  // ms after showing

  QWidget& window_;
  QTimer look_;
  int looks_ = 0;
  bool done_ = false;  // fitted with the frame
};

}  // namespace

void KeepInsideWorkArea(QWidget& window) {
  new WorkAreaFit(window);
}
