#include "app/app_setup.h"

#include <QApplication>

#include "base/version.h"
#include "gui/kit/app_font.h"
#include "gui/kit/qt_translations.h"

void SetUpApplication() {
  QApplication::setApplicationName("tavelin");
  QApplication::setApplicationVersion(
      QString::fromUtf8(kProgramVersion.data(), static_cast<qsizetype>(kProgramVersion.size())));
  ApplyAppFont();
  // Without the translations installed Qt's texts stay English; the program
  // works all the same.
  LoadQtTranslations();
}
