#include "gui/notices/about_window.h"

#include <QLabel>

#include "gui/kit/text_convert.h"
#include "gui/reader/reader_keys.h"
#include "notices/about_texts.h"
#include "ui_AboutWindow.h"

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent), ui_(new Ui::AboutWindow) {
  ui_->setupUi(this);
  // Beside the form's texts, below them: the reader's keys.
  auto* keys = new QLabel(this);
  keys->setObjectName("KeysLabel");
  keys->setTextFormat(Qt::PlainText);
  keys->setText(QString::fromUtf8("阅读快捷键：\n") + ReaderKeysText().replace('\t', "  "));
  keys->adjustSize();
  keys->move(12, height());
  resize(std::max(width(), keys->width() + 24), height() + keys->height() + 12);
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
