#include "gui/notices/about_window.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "gui/kit/text_convert.h"
#include "gui/reader/reader_actions.h"
#include "notices/about_texts.h"
#include "ui_AboutWindow.h"

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent), ui_(new Ui::AboutWindow) {
  ui_->setupUi(this);
  // Beside the form's texts, below them: the reader's keys, one a row.
  auto* keys = new QWidget(this);
  keys->setObjectName("KeysPanel");
  auto* grid = new QGridLayout(keys);
  grid->setContentsMargins(12, 0, 12, 0);
  grid->setVerticalSpacing(2);
  auto* heading = new QLabel(QString::fromUtf8("阅读快捷键："), keys);
  grid->addWidget(heading, 0, 0, 1, 2);
  const QStringList lines = ReaderKeysText().split('\n');
  for (int row = 0; row < lines.size(); ++row) {
    const QStringList parts = lines[row].split('\t');
    for (int column = 0; column < parts.size() && column < 2; ++column) {
      auto* label = new QLabel(parts[column], keys);
      label->setTextFormat(Qt::PlainText);
      grid->addWidget(label, row + 1, column);
    }
  }
  keys->adjustSize();
  grid->setGeometry(keys->rect());  // the rows get their widths before the box shows
  // The list scrolls where the screen is too low for all of it (a small or
  // scaled screen): the box, its frame too, stays inside the work area.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("KeysScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(keys);
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  // Room for a title bar and the lower frame besides the box itself.
  constexpr int kFrameRoom = 56;
  const int room = screen ? screen->availableGeometry().height() - height() - kFrameRoom - 8
                          : keys->height();
  const int shown = std::clamp(room, std::min(keys->height(), 80), keys->height());
  const int scrollBar = shown < keys->height() ? scroll->verticalScrollBar()->sizeHint().width() : 0;
  scroll->setGeometry(0, height(), keys->width() + scrollBar, shown);
  resize(std::max(width(), scroll->width()), height() + shown + 8);
  setFixedSize(size());
  // The created handler: the texts are set whatever the form says.
  ui_->VersionLabel->setText(ToQt(AboutVersionText()));
  ui_->DateLabel->setText(ToQt(AboutDateText()));
  ui_->FeedbackLabel->setText(ToQt(AboutFeedbackText()));
  ui_->FeedbackLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  connect(ui_->OkButton, &QPushButton::clicked, this, &QDialog::accept);
}

AboutWindow::~AboutWindow() = default;

void ShowAboutWindow(QWidget* parent) {
  AboutWindow about(parent);
  about.exec();
}
