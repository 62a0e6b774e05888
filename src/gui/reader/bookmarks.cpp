// The book's bookmark: set from the reader menu, shown as the recent chapter
// when the book opens (book_loaders.cpp), and reopened from that label.
#include <QListWidget>

#include "base/desktop_seam.h"
#include "base/gbk_literal.h"
#include "gui/kit/text_convert.h"
#include "gui/reader/reader_window.h"
#include "store/bookmark_file.h"
#include "store/ini_file.h"
#include "store/known_folders.h"
#include "store/local_files.h"
#include "ui_ReaderWindow.h"

void ReaderWindow::SetBookmark() {
  CreateFolder(BookmarkFolder());
  const GbkText file = BookmarkFile(book_.id);
  // All four keys in one write: the file never holds the title of one save
  // beside the chapter of another.
  const bool written =
      !file.empty() &&
      SaveBookmark(file, {FromQt(ui_->TitleValueLabel->text()), FromQt(ui_->ReadingView->title()),
                          book_.id, ui_->ChapterListBox->currentRow()});
  // Whoever lists bookmarks shows the book at once, not only from the next
  // start.
  if (written) emit bookmarkSet(TextToInteger(book_.id), ui_->TitleValueLabel->text());
  // A bookmark that could not be written is not reported as set.
  Desktop().ShowMessage(written ? "设置成功!"_gbk : "设置书签失败!"_gbk, {}, MessageIcon::kNone);
}

void ReaderWindow::OpenRecentChapter() {
  if (ui_->RecentReadingLabel->text().isEmpty()) return;
  const GbkText file = BookmarkFile(book_.id);
  const int position = file.empty() ? 0 : TextToInteger(ReadIniValue(file, "0", "章节数"_gbk));
  // A position outside the list selects nothing; the load then works with
  // whatever is current.
  if (position >= 0 && position < ui_->ChapterListBox->count())
    ui_->ChapterListBox->setCurrentRow(position);
  OpenSelectedChapter();
}
