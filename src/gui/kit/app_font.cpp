/*
 * Builds the application font from the first preferred CJK family the system has, matched without
 * regard to case, and always sets the fixed pixel size, whether a family was found or not.
 */
#include "gui/kit/app_font.h"

#include <QApplication>
#include <QFontDatabase>

QStringList AppFontFamilies() {
  return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
          QStringLiteral("Source Han Sans CN"), QStringLiteral("WenQuanYi Micro Hei"),
          QStringLiteral("WenQuanYi Zen Hei")};
}

QFont AppFontFor(const QFont& base, const QStringList& installed) {
  QFont font = base;
  for (const QString& family : AppFontFamilies()) {
    if (installed.contains(family, Qt::CaseInsensitive)) {
      font.setFamilies({family});
      break;
    }
  }
  font.setPixelSize(kAppFontPixelSize);
  return font;
}

void ApplyAppFont() {
  QApplication::setFont(AppFontFor(QApplication::font(), QFontDatabase::families()));
}
