/*
 * Builds the reading settings dialog and keeps it in step with ReadingComfort both ways. An edit
 * of any field rebuilds the full settings from all fields and passes them to Change. Every
 * changed() signal, whether it came from this panel or from elsewhere, rewrites the fields with
 * the settings in effect. The fields' signals are blocked while they are rewritten, so showing
 * settings never feeds back into Change. The dialog deletes itself when closed.
 */
#include "gui/reading_settings/reading_settings_panel.h"

#include <QFontDatabase>
#include <QSignalBlocker>

#include "gui/kit/follow_palette.h"
#include "gui/reading_settings/reading_comfort.h"
#include "ui_ReadingSettingsPanel.h"

// Duplicates go before sorting, and a preferred family moves to the front only when removeAll
// found it, so one that is not installed is left out. Example: installed {B, Noto Sans CJK SC, A}
// gives Noto Sans CJK SC, A, B.
QStringList ChineseFontFamilies() {
  QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  families.removeDuplicates();
  families.sort(Qt::CaseInsensitive);
  QStringList first;
  for (const char* preferred : {"Noto Serif CJK SC", "Noto Sans CJK SC"}) {
    if (families.removeAll(QString::fromLatin1(preferred)) > 0) first << preferred;
  }
  return first + families;
}

ReadingSettingsPanel::ReadingSettingsPanel(QWidget* parent)
    : QDialog(parent), ui_(new Ui::ReadingSettingsPanel) {
  // In its reader's colours, night ones too.
  if (parent != nullptr) FollowParentPalette(*this);
  ui_->setupUi(this);
  setAttribute(Qt::WA_DeleteOnClose);
  // "" in the file: the desktop's dark or light preference decides.
  ui_->SchemeBox->addItem(QString::fromUtf8("跟随系统"), QString());
  for (const ColourScheme& scheme : ColourSchemes()) {
    ui_->SchemeBox->addItem(QString::fromUtf8(scheme.caption.data(), int(scheme.caption.size())),
                            QString::fromUtf8(scheme.name.data(), int(scheme.name.size())));
  }
  // This entry stands for no chosen family, and ShowSettings falls back to it.
  ui_->FontBox->addItem(QString::fromUtf8("默认"), QString());
  for (const QString& family : ChineseFontFamilies()) ui_->FontBox->addItem(family, family);
  // The spin boxes take their bounds from the shared limit constants, so they cannot offer values
  // outside them.
  ui_->SizeBox->setRange(kFontSizeMinPx, kFontSizeMaxPx);
  ui_->LineHeightBox->setRange(kLineHeightMinPercent, kLineHeightMaxPercent);
  ui_->LineHeightBox->setSingleStep(10);
  ui_->ParagraphGapBox->setRange(0, kParagraphGapMaxPercent);
  ui_->ParagraphGapBox->setSingleStep(10);
  ui_->ColumnWidthBox->setRange(kColumnWidthMinEm, kColumnWidthMaxEm);
  // Filled before the connections below, so setting the first values does not call Change.
  ShowSettings();

  for (QComboBox* box : {ui_->SchemeBox, ui_->FontBox})
    connect(box, &QComboBox::currentIndexChanged, this, &ReadingSettingsPanel::TakeFields);
  for (QSpinBox* box :
       {ui_->SizeBox, ui_->LineHeightBox, ui_->ParagraphGapBox, ui_->ColumnWidthBox})
    connect(box, &QSpinBox::valueChanged, this, &ReadingSettingsPanel::TakeFields);
  connect(ui_->DefaultsButton, &QPushButton::clicked, this,
          [] { ReadingComfort::Instance().Change(ReadingSettings()); });
  connect(ui_->CloseButton, &QPushButton::clicked, this, &QDialog::close);
  // Connected to the singleton with this dialog as context, so the connection ends when the dialog
  // is deleted on close.
  connect(&ReadingComfort::Instance(), &ReadingComfort::changed, this,
          &ReadingSettingsPanel::ShowSettings);
}

ReadingSettingsPanel::~ReadingSettingsPanel() = default;

void ReadingSettingsPanel::ShowSettings() {
  const ReadingSettings& s = ReadingComfort::Instance().Settings();
  // Without the blockers each setter would call TakeFields with the fields half updated, sending a
  // mix of old and new values to Change.
  const QSignalBlocker b1(ui_->SchemeBox), b2(ui_->FontBox), b3(ui_->SizeBox),
      b4(ui_->LineHeightBox), b5(ui_->ParagraphGapBox), b6(ui_->ColumnWidthBox);
  ui_->SchemeBox->setCurrentIndex(
      std::max(0, ui_->SchemeBox->findData(QString::fromStdString(s.scheme))));
  const QString family = QString::fromStdString(s.fontFamily);
  if (!family.isEmpty() && ui_->FontBox->findData(family) < 0)
    ui_->FontBox->addItem(family, family);  // a font of the file that is not installed
  ui_->FontBox->setCurrentIndex(std::max(0, ui_->FontBox->findData(family)));
  ui_->SizeBox->setValue(s.fontSizePx);
  ui_->LineHeightBox->setValue(s.lineHeightPercent);
  ui_->ParagraphGapBox->setValue(s.paragraphGapPercent);
  ui_->ColumnWidthBox->setValue(s.columnWidthEm);
}

void ReadingSettingsPanel::TakeFields() {
  // Built from every field, not only the one that changed.
  ReadingSettings s;
  s.scheme = ui_->SchemeBox->currentData().toString().toStdString();
  s.fontFamily = ui_->FontBox->currentData().toString().toStdString();
  s.fontSizePx = ui_->SizeBox->value();
  s.lineHeightPercent = ui_->LineHeightBox->value();
  s.paragraphGapPercent = ui_->ParagraphGapBox->value();
  s.columnWidthEm = ui_->ColumnWidthBox->value();
  ReadingComfort::Instance().Change(s);
}
