#pragma once

// Qt's own texts (the buttons of message boxes, the file dialog, the context
// menus of text fields) in the language of the program's captions: every
// caption of ours is Chinese, so a system whose language is not Chinese gets
// Simplified Chinese, and a Chinese system gets its own script.

#include <QLocale>
#include <QString>

// The language of Qt's texts for a system whose locale is `system`: "zh_TW"
// for Traditional Chinese (the Traditional script, or Taiwan, Hong Kong or
// Macau), "zh_CN" for anything else.
QString QtTextLanguage(const QLocale& system);

// Installs Qt's translations (the "qt" catalogue of the system's Qt
// translations folder) for QtTextLanguage(system) in the application,
// replacing those an earlier call installed. False, with Qt's English texts
// left in place, when the catalogue is not on this machine. Window thread,
// after the application object is made.
bool LoadQtTranslations(const QLocale& system = QLocale::system());
