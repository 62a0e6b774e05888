/*
 * Converts between GBK texts and QString through UTF-8; SiteTextToQt first decodes the site's
 * character references, then converts the result.
 */
#include "gui/kit/text_convert.h"

#include "base/charset.h"
#include "scrape/character_references.h"

QString ToQt(const GbkText& text) {
  return QString::fromStdString(GbkToUtf8(text));
}

GbkText FromQt(const QString& text) {
  return Utf8ToGbk(text.toStdString());
}

QString SiteTextToQt(const GbkText& text) {
  return ToQt(DecodeCharacterReferences(text));
}
