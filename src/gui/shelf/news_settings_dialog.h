#pragma once

// "新章节提醒" settings: whether new chapters are told of in a desktop
// notification, and quiet hours in which nothing is told. A small window
// over the shelf; it shows the stored settings and stores what OK leaves.

#include <QDialog>

#include "shelf/chapter_news.h"

class QCheckBox;
class QTimeEdit;

class NewsSettingsDialog final : public QDialog {
  Q_OBJECT

 public:
  NewsSettingsDialog(const NewsSettings& settings, QWidget* parent);

  // The settings as the controls show them.
  NewsSettings Settings() const;

 private:
  QCheckBox* notify_;
  QCheckBox* quiet_;
  QTimeEdit* quietStart_;
  QTimeEdit* quietEnd_;
};
