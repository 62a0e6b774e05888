#include "gui/kit/native_layers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {

// Raises the watched widget's native window each time it shows: a native
// window made or mapped before the view's would otherwise stay under it.
class RaiseOnShow final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) static_cast<QWidget*>(watched)->raise();
    return false;
  }
};

}  // namespace

void GiveNativeWindow(QWidget& view) {
  // Only the view itself: native ancestors and siblings would each be flushed
  // on their own and win nothing. Qt makes every sibling of a new native
  // widget native too unless the application says otherwise at that moment;
  // the setting is put back as it was, the rest of the program unchanged.
  const bool siblingsKept =
      QCoreApplication::testAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
  view.setAttribute(Qt::WA_DontCreateNativeAncestors);
  view.setAttribute(Qt::WA_NativeWindow);
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, siblingsKept);
}

void KeepNativeOverlay(QWidget& overlay) {
  GiveNativeWindow(overlay);
  overlay.installEventFilter(new RaiseOnShow(&overlay));
}
