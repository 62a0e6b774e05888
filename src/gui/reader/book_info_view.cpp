#include "gui/reader/book_info_view.h"

#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "gui/kit/text_convert.h"
#include "scrape/book_info_page.h"
#include "ui_ReaderWindow.h"

namespace {

// A page text as the edit box shows it: references decoded, CR LF as the
// box wants its line breaks.
QString ToEditText(const GbkText& text) {
  QString result = SiteTextToQt(text);
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  result.remove(QLatin1Char('\r'));
  return result;
}

}  // namespace

void ShowBookInfo(Ui::ReaderWindow& ui, const BookInfo& info, const QImage& cover,
                  const QString& recentChapter) {
  if (cover.isNull()) {
    ui.CoverBox->clear();
  } else {
    ui.CoverBox->setPixmap(QPixmap::fromImage(cover));
  }
  ui.TitleValueLabel->setText(SiteTextToQt(info.title));
  const std::pair<QLabel*, const GbkText*> fields[] = {
      {ui.CategoryValueLabel, &info.category},
      {ui.AuthorValueLabel, &info.author},
      {ui.LengthValueLabel, &info.length},
      {ui.StateValueLabel, &info.state},
      {ui.FirstPublishValueLabel, &info.firstPublish},
      {ui.AuthorisationValueLabel, &info.authorisation},
      {ui.LastUpdateValueLabel, &info.lastUpdate},
      {ui.LatestChapterValueLabel, &info.latestChapter},
  };
  for (const auto& [label, value] : fields) label->setText(SiteTextToQt(*value));
  // Appended after the form's own "【内容介绍】" text.
  ui.IntroEdit->moveCursor(QTextCursor::End);
  ui.IntroEdit->insertPlainText(ToEditText(info.intro));
  ui.IntroEdit->moveCursor(QTextCursor::Start);
  // Reading history: the bookmarked chapter's title, when the book has a
  // bookmark.
  if (!recentChapter.isEmpty()) ui.RecentReadingLabel->setText(recentChapter);
}

QString ReaderCaption(const QString& title) {
  return QString::fromUtf8("您正在阅读：《") + title + QString::fromUtf8("》");
}
