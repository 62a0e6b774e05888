/*
 * Keeps a find bar over the chapter page and drives the page's own find from it. Typing, Enter or
 * the arrow buttons call Find, which asks the page for the text and gets its answer later through
 * a callback; ShowResult then writes the count. FindAt sets the text with signals held back and
 * chains finds through those callbacks to reach a given match. The filter on the view calls Place
 * whenever the view is resized or moved, so the bar stays at its top right corner.
 */
#include "gui/reader/page_find.h"

#include <QSignalBlocker>

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

PageFindBar::PageFindBar(QWebEngineView* view, QWidget* parent)
    : QFrame(parent), view_(view), edit_(new QLineEdit(this)), count_(new QLabel(this)) {
  setObjectName("PageFindBar");
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  edit_->setObjectName("FindEdit");
  edit_->setPlaceholderText(QString::fromUtf8("查找本章"));
  edit_->setClearButtonEnabled(true);
  count_->setObjectName("FindCount");
  count_->setMinimumWidth(64);
  auto* previous = new QToolButton(this);
  previous->setObjectName("FindPreviousButton");
  previous->setText(QString::fromUtf8("↑"));
  previous->setToolTip(QString::fromUtf8("上一处 (Shift+Enter)"));
  auto* next = new QToolButton(this);
  next->setObjectName("FindNextButton");
  next->setText(QString::fromUtf8("↓"));
  next->setToolTip(QString::fromUtf8("下一处 (Enter)"));
  auto* close = new QToolButton(this);
  close->setObjectName("FindCloseButton");
  close->setText(QString::fromUtf8("×"));
  close->setToolTip(QString::fromUtf8("关闭 (Esc)"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(4);
  row->addWidget(edit_, 1);
  row->addWidget(count_);
  row->addWidget(previous);
  row->addWidget(next);
  row->addWidget(close);
  setFixedWidth(340);
  // Each change of the text starts a new forward find, so the marks and the count follow what is
  // typed; FindAt holds this signal back.
  connect(edit_, &QLineEdit::textChanged, this, [this] { Find(false); });
  connect(previous, &QToolButton::clicked, this, &PageFindBar::FindPrevious);
  connect(next, &QToolButton::clicked, this, &PageFindBar::FindNext);
  connect(close, &QToolButton::clicked, this, &PageFindBar::Close);
  view_->installEventFilter(this);
  // The bar stays hidden until Open or FindAt shows it.
  hide();
}

void PageFindBar::Open() {
  Place();
  show();
  raise();
  edit_->setFocus();
  edit_->selectAll();
  // When the bar opens again on text kept from before, the find runs at once so the marks and the
  // count come back; empty text leaves the page unmarked.
  if (!edit_->text().isEmpty()) Find(false);
}

void PageFindBar::Close() {
  hide();
  view_->page()->findText(QString());  // clears the marks
  count_->clear();
  // Focus goes back to the page, so the reader's keys work on it again.
  view_->setFocus();
}

void PageFindBar::FindNext() {
  Find(false);
}

void PageFindBar::FindPrevious() {
  Find(true);
}

void PageFindBar::FindAt(const QString& text, int ordinal) {
  Place();
  show();
  raise();
  {
    // Without the blocker, textChanged would run a find of its own before the counted ones, and
    // the bar would land one match past `ordinal`.
    const QSignalBlocker quiet(edit_);
    edit_->setText(text);
  }
  // A negative ordinal counts as 0. With ordinal 2: Find(false, 2) finds, its answer calls
  // Find(false, 1), whose answer calls Find(false, 0), so three finds in all, ending on match
  // number 2.
  Find(false, std::max(0, ordinal));
}

void PageFindBar::Find(bool backward, int further) {
  const QString text = edit_->text();
  // Empty text clears the page's marks and the count; no answer comes back for it.
  if (text.isEmpty()) {
    view_->page()->findText(QString());
    count_->clear();
    return;
  }
  const QWebEnginePage::FindFlags flags =
      backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags();
  // The answer comes later. The QPointer makes an answer that arrives after the bar is deleted do
  // nothing.
  view_->page()->findText(
      text, flags,
      [bar = QPointer<PageFindBar>(this), backward, further](const QWebEngineFindTextResult& r) {
        if (!bar) return;
        bar->ShowResult(r);
        // Each further find steps to the next match.
        if (further > 0 && r.numberOfMatches() > 0) bar->Find(backward, further - 1);
      });
}

void PageFindBar::ShowResult(const QWebEngineFindTextResult& result) {
  // The label shows the active match over the total, for example "3/12".
  if (result.numberOfMatches() == 0) {
    count_->setText(QString::fromUtf8("无匹配"));
  } else {
    count_->setText(QString("%1/%2").arg(result.activeMatch()).arg(result.numberOfMatches()));
  }
  // The count is also kept as the "matches" property, 0 when nothing matched, so it can be read
  // without parsing the label's text.
  count_->setProperty("matches", result.numberOfMatches());
}

void PageFindBar::keyPressEvent(QKeyEvent* event) {
  // Enter and Escape end here: they never reach the reader behind the bar.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      (event->modifiers() & Qt::ShiftModifier) ? FindPrevious() : FindNext();
      return event->accept();
    case Qt::Key_Escape:
      Close();
      return event->accept();
    default:
      // Every other key gets QFrame's usual handling, which passes keys it does not use on to the
      // parent.
      QFrame::keyPressEvent(event);
  }
}

bool PageFindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    Place();
  // The filter only watches: it never takes the event, so the view handles its resize and move as
  // usual.
  return QFrame::eventFilter(watched, event);
}

void PageFindBar::Place() {
  // adjustSize comes first so that width() is current. The bar's right edge then sits 16 px inside
  // the view's right edge and 6 px below its top; with the view's right at 799 and a width of 340,
  // x is 799 - 340 - 16 = 443.
  adjustSize();
  const QRect area = view_->geometry();
  move(area.right() - width() - 16, area.top() + 6);
}
