/*
 * Exports one library book to a TXT or EPUB file. It asks for a path on the window thread, then
 * builds and writes the file in a job and reports the result in a message box. The suggested name
 * is the cleaned title in the documents folder. The file kind chosen in the save question decides
 * the TXT encoding, matched against the same strings that TxtFileKind gives the question.
 */
#include "gui/export/export_actions.h"

#include <QDir>

#include "base/charset.h"
#include "base/desktop_seam.h"
#include "base/gbk_literal.h"
#include "base/job.h"
#include "export/export_from_library.h"
#include "gui/kit/dialog_seam.h"
#include "gui/kit/text_convert.h"
#include "shelf/shelf_books.h"
#include "net/http_read_file.h"
#include "shelf/shelf_books.h"
#include "store/known_folders.h"

namespace {

// A file name made of the book's title: the characters a path cannot hold
// replaced.
QString FileNameOf(QString title, const BookKey& key) {
  // An empty title gives way to the book id; then '/', '\\' and any character below 0x20 become
  // '_', so "上/下" gives "上_下".
  if (title.isEmpty()) title = ToQt(key.bookId);
  for (QChar& c : title)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20) c = QLatin1Char('_');
  return title;
}

}  // namespace

void ExportBookFromLibrary(const BookKey& key, const QString& title, ExportFormat format,
                           QWidget* parent) {
  const std::shared_ptr<LibraryStore> store = ProgramLibrary();
  if (!store) {
    Desktop().ShowMessage("书库没有打开，无法导出"_gbk, GbkText(), MessageIcon::kError);
    return;
  }
  const bool epub = format == ExportFormat::kEpub;
  const QString suggested = QDir(ToQt(DocumentsFolder()))
                                .filePath(FileNameOf(title, key) + (epub ? QStringLiteral(".epub")
                                                                         : QStringLiteral(".txt")));
  // A text file is UTF-8 unless GBK is chosen among the file kinds.
  const QString utf8Kind = TxtFileKind(TxtEncoding::kUtf8);
  const QString gbkKind = TxtFileKind(TxtEncoding::kGbk);
  QString chosenKind;
  const QString path = AskSaveFileName(
      parent, epub ? QString::fromUtf8("导出EPUB") : QString::fromUtf8("导出TXT"), suggested,
      epub ? QStringLiteral("EPUB (*.epub)") : utf8Kind + QStringLiteral(";;") + gbkKind,
      &chosenKind);
  if (path.isEmpty()) return;
  TxtOptions txtOptions;
  // The chosen kind is compared as text with the kind offered, so GBK applies only when chosenKind
  // equals gbkKind exactly; any other answer leaves TxtOptions as made.
  if (chosenKind == gbkKind) txtOptions.encoding = TxtEncoding::kGbk;
  const std::string file = path.toStdString();  // file names are UTF-8 on this system
  // The job captures its values by copy and the store by shared pointer, so nothing it uses
  // belongs to the dialog or the asking window.
  StartJob([store, key, epub, txtOptions, file, title = FromQt(title)] {
    ExportSource source;
    LibraryExportCounts counts;
    GbkText error;
    if (!LibraryExportSource(*store, key, source, &counts, &error)) {
      Desktop().ShowMessage("导出失败："_gbk + error, GbkText(), MessageIcon::kError);
      return;
    }
    // A record with no title takes the title the window passed, and failing that the book id.
    if (source.book.title.empty()) source.book.title = title.empty() ? key.bookId : title;
    // The cover the book's page named, fetched again: the library keeps its
    // address, not the picture. Without the site the book has no cover.
    if (epub) {
      const std::optional<BookRecord> book = FindBook(*store, key);
      if (book && !book->coverUrl.empty()) source.book.cover = HttpReadFile(book->coverUrl);
    }
    const bool ok = epub ? ExportBookEpub(source, file, &error)
                         : ExportBookTxt(source, file, txtOptions, &error);
    // A job asked to stop shows no message, even when the file was written.
    if (StopRequested()) return;
    if (!ok) {
      Desktop().ShowMessage("导出失败："_gbk + error, GbkText(), MessageIcon::kError);
      return;
    }
    // The counts come from LibraryExportSource: kept 10 and missing 3 gives the exported line for
    // 10 chapters plus a second line about the 3 not downloaded.
    GbkText text = "已导出 "_gbk + std::to_string(counts.kept) + " 章到 "_gbk + Utf8ToGbk(file);
    if (counts.missing() > 0) {
      text += "\n还有 "_gbk + std::to_string(counts.missing()) +
              " 章没有下载，没有导出；用“下载全书”下载后再导出可得全书。"_gbk;
    }
    Desktop().ShowMessage(text, GbkText(), MessageIcon::kInformation);
  });
}

QString TxtFileKind(TxtEncoding encoding) {
  return encoding == TxtEncoding::kGbk ? QString::fromUtf8("文本文件 GBK (*.txt)")
                                       : QString::fromUtf8("文本文件 UTF-8 (*.txt)");
}
