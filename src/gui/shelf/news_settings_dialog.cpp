/*
 * Shows a NewsSettings value in a small dialog and turns the controls back into one with Settings.
 * Quiet-hour times are held as minutes from midnight and shown as HH:mm. The dialog stores nothing
 * itself; whoever opens it reads Settings.
 */
#include "gui/shelf/news_settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Minutes from midnight to a time of day: 570 gives 9:30. An hour above 23 makes the QTime
// invalid, so the input is expected in 0..1439.
QTime TimeOf(int minute) {
  return QTime(minute / 60, minute % 60);
}

// The inverse of TimeOf. Seconds are dropped, and the HH:mm format never sets them.
int MinuteOf(const QTime& time) {
  return time.hour() * 60 + time.minute();
}

}  // namespace

NewsSettingsDialog::NewsSettingsDialog(const NewsSettings& settings, QWidget* parent)
    : QDialog(parent),
      notify_(new QCheckBox(QString::fromUtf8("书架上的书有新章节时，发桌面通知"), this)),
      quiet_(new QCheckBox(QString::fromUtf8("免打扰时段"), this)),
      quietStart_(new QTimeEdit(TimeOf(settings.quiet.startMinute), this)),
      quietEnd_(new QTimeEdit(TimeOf(settings.quiet.endMinute), this)) {
  setObjectName("NewsSettingsDialog");
  setWindowTitle(QString::fromUtf8("新章节提醒"));
  setAttribute(Qt::WA_DeleteOnClose);
  notify_->setObjectName("NotifyBox");
  quiet_->setObjectName("QuietBox");
  quietStart_->setObjectName("QuietStart");
  quietEnd_->setObjectName("QuietEnd");
  for (QTimeEdit* edit : {quietStart_, quietEnd_}) edit->setDisplayFormat("HH:mm");
  notify_->setChecked(settings.notify);
  quiet_->setChecked(settings.quiet.on);

  auto* quietRow = new QHBoxLayout;
  quietRow->addWidget(quiet_);
  quietRow->addWidget(quietStart_);
  quietRow->addWidget(new QLabel(QString::fromUtf8("至"), this));
  quietRow->addWidget(quietEnd_);
  quietRow->addStretch();
  auto* note = new QLabel(
      QString::fromUtf8("每本书每小时最多检查一次；不想提醒的书，在书架上右击它，取消“新章节提醒”。"),
      this);
  note->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("NewsButtons");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(notify_);
  layout->addLayout(quietRow);
  layout->addWidget(note);
  layout->addWidget(buttons);

  // The quiet hours matter only while notifications are on.
  const auto enable = [this] {
    quiet_->setEnabled(notify_->isChecked());
    quietStart_->setEnabled(notify_->isChecked() && quiet_->isChecked());
    quietEnd_->setEnabled(notify_->isChecked() && quiet_->isChecked());
  };
  connect(notify_, &QCheckBox::toggled, this, enable);
  connect(quiet_, &QCheckBox::toggled, this, enable);
  // Called once so the first enabled state matches the loaded settings, since toggled fires only
  // on a change.
  enable();
}

NewsSettings NewsSettingsDialog::Settings() const {
  NewsSettings settings;
  settings.notify = notify_->isChecked();
  settings.quiet.on = quiet_->isChecked();
  // Read even when disabled, so turning quiet hours off and on keeps the chosen times. An end
  // earlier than the start is kept as is: 22:00 to 07:00 gives 1320 and 420.
  settings.quiet.startMinute = MinuteOf(quietStart_->time());
  settings.quiet.endMinute = MinuteOf(quietEnd_->time());
  return settings;
}
