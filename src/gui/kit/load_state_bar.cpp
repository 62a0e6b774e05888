#include "gui/kit/load_state_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// A little air between the bar and the content below it.
constexpr int kGap = 2;
constexpr int kLeastHeight = 26;

}  // namespace

LoadStateBar::LoadStateBar(QWidget* content, const QString& objectName, int captionHeight)
    : QFrame(content->parentWidget()),
      content_(content),
      text_(new QLabel(this)),
      retry_(new QPushButton(this)),
      place_(content->geometry()),
      captionHeight_(captionHeight) {
  setObjectName(objectName);
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  FollowWindowColours();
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
  hide();
}

// Amber, to stand out from what it reports on: light on a light window,
// dark on a dark one (night colours), so that it is never a light island.
void LoadStateBar::FollowWindowColours() {
  const QWidget* window = parentWidget();
  const bool darkNow =
      window != nullptr && window->palette().color(QPalette::Window).lightness() < 128;
  if (colouredDark_.has_value() && *colouredDark_ == darkNow) return;
  colouredDark_ = darkNow;
  setStyleSheet(darkNow ? "LoadStateBar { background: #3d2e12; border: 1px solid #b07a20; }"
                          "LoadStateBar QLabel { color: #ffe2b0; }"
                        : "LoadStateBar { background: #fff4e5; border: 1px solid #e0a040; }"
                          "LoadStateBar QLabel { color: #4a3000; }");
}

void LoadStateBar::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) FollowWindowColours();
}

void LoadStateBar::ShowFailure(const QString& text) {
  ShowState(text);
  retry_->show();
}

void LoadStateBar::ShowState(const QString& text) {
  retry_->hide();
  text_->setText(text);
  text_->setToolTip(text);
  show();
  raise();
  Lay();
}

void LoadStateBar::Clear() {
  hide();
  text_->clear();
  Lay();
}

QString LoadStateBar::Text() const {
  return isHidden() ? QString() : text_->text();
}

void LoadStateBar::SetPlace(const QRect& place) {
  place_ = place;
  Lay();
}

void LoadStateBar::Lay() {
  if (isHidden()) {
    content_->setGeometry(place_);
  } else {
    // Never more than half the place: a very short area keeps some content.
    const int height =
        std::min(std::max(sizeHint().height(), kLeastHeight), std::max(place_.height() / 2, 0));
    setGeometry(place_.left(), place_.top() + captionHeight_, place_.width(), height);
    content_->setGeometry(place_.adjusted(0, height + kGap, 0, 0));
  }
  emit laidOut();
}
