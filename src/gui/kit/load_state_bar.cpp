#include "gui/kit/load_state_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

LoadStateBar::LoadStateBar(QWidget* area, const QString& objectName)
    : QFrame(area), text_(new QLabel(this)), retry_(new QPushButton(this)) {
  setObjectName(objectName);
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  // Its own light colours, whatever the window's palette (a dark reader too).
  setStyleSheet(
      "LoadStateBar { background: #fff4e5; border: 1px solid #e0a040; }"
      "LoadStateBar QLabel { color: #4a3000; }");
  text_->setObjectName(objectName + "Text");
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(false);
  retry_->setObjectName(objectName + "Retry");
  retry_->setText(QString::fromUtf8("重试"));
  retry_->setToolTip(QString::fromUtf8("重试 (F5)"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 2, 2, 2);
  layout->addWidget(text_, 1);
  layout->addWidget(retry_);
  connect(retry_, &QPushButton::clicked, this, &LoadStateBar::retryClicked);
  area->installEventFilter(this);
  hide();
}

void LoadStateBar::ShowFailure(const QString& text) {
  ShowState(text);
  retry_->show();
}

void LoadStateBar::ShowState(const QString& text) {
  retry_->hide();
  text_->setText(text);
  text_->setToolTip(text);
  FitToArea();
  show();
  raise();
}

void LoadStateBar::Clear() {
  hide();
  text_->clear();
}

QString LoadStateBar::Text() const {
  return isHidden() ? QString() : text_->text();
}

bool LoadStateBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) FitToArea();
  return QFrame::eventFilter(watched, event);
}

void LoadStateBar::FitToArea() {
  auto* area = parentWidget();
  const int height = std::max(sizeHint().height(), 26);
  setGeometry(0, 0, area->width(), height);
}
