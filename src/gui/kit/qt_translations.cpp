/*
 * Picks the Chinese variant of Qt's own translations from the system locale and installs it,
 * replacing the translator an earlier call installed.
 */
#include "gui/kit/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

// A traditional script, or no script with Taiwan, Hong Kong or Macao, gives zh_TW; every other
// locale gives zh_CN.
QString QtTextLanguage(const QLocale& system) {
  if (system.language() == QLocale::Chinese) {
    const bool traditional =
        system.script() == QLocale::TraditionalChineseScript ||
        (system.script() == QLocale::AnyScript &&
         (system.territory() == QLocale::Taiwan || system.territory() == QLocale::HongKong ||
          system.territory() == QLocale::Macao));
    if (traditional) return QStringLiteral("zh_TW");
  }
  return QStringLiteral("zh_CN");
}

bool LoadQtTranslations(const QLocale& system) {
  // The one installed translator; a new call replaces it.
  static std::unique_ptr<QTranslator> installed;
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // On a failed load or install this returns false with the earlier translator already removed, so
  // none stays installed.
  if (!translator->load(QStringLiteral("qt_") + QtTextLanguage(system), folder)) return false;
  if (!QCoreApplication::installTranslator(translator.get())) return false;
  installed = std::move(translator);
  return true;
}
