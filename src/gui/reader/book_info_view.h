#pragma once

// The reader's information view: the book's fields, its cover and the
// chapter its bookmark names, as the controller hands them over.

#include <QString>

namespace Ui {
class ReaderWindow;
}
struct BookInfo;
class QImage;

// Fills the fields from the book's page: the site's texts shown as they
// are (references decoded), the introduction after the form's
// "【内容介绍】", the cover (none for a null image) and the recent chapter.
void ShowBookInfo(Ui::ReaderWindow& ui, const BookInfo& info, const QImage& cover,
                  const QString& recentChapter);

// The window's caption for the book titled `title` as shown.
QString ReaderCaption(const QString& title);
