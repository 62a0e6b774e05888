#pragma once

// The reading settings panel: colours, font, size, line and paragraph
// spacing and the width of the text column. Every change shows at once on
// every open reader and is kept for later runs.

#include <QDialog>

#include <memory>

namespace Ui {
class ReadingSettingsPanel;
}

class ReadingSettingsPanel final : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReadingSettingsPanel)

 public:
  explicit ReadingSettingsPanel(QWidget* parent = nullptr);
  ~ReadingSettingsPanel() override;

 private:
  friend struct FormSeam;  // the window tests read the form

  // The fields show the settings in effect.
  void ShowSettings();
  // The settings take the fields' values.
  void TakeFields();

  std::unique_ptr<Ui::ReadingSettingsPanel> ui_;
};

// The installed font families that write Chinese, best first: the default
// families (Noto Serif CJK SC, Noto Sans CJK SC) when present, then the
// others in alphabetical order.
QStringList ChineseFontFamilies();
