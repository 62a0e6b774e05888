// The book as one plain text file.

#include "base/charset.h"
#include "base/gbk_literal.h"
#include "base/job.h"
#include "export/export_book.h"
#include "export/export_common.h"
#include "export/export_drafts.h"
#include "store/local_files.h"

namespace {

// `text` (GBK, "\n" line ends) in the file's encoding and line ends. The
// line ends are changed while the text is GBK, where a line feed is never
// part of a character.
std::string InFileForm(const GbkText& text, const TxtOptions& options) {
  const GbkText lines =
      options.crlfLineEnds ? ReplaceSubtext(text, "\n", "\r\n", 1, -1, true) : text;
  return options.encoding == TxtEncoding::kUtf8 ? GbkToUtf8(lines) : lines;
}

}  // namespace

bool ExportBookTxt(const ExportSource& source, std::string_view path, const TxtOptions& options,
                   GbkText* error) {
  if (!HasChapters(source.entries)) return ExportFailed(error, ExportNoChaptersReason());
  // Drafts that an export killed earlier left behind go first.
  SweepExportDrafts();
  WholeFileDraft draft(path);
  if (!draft.IsOpen()) return ExportFailed(error, ExportCannotWriteReason(path));
  const ExportDraftRecord recorded(draft.DraftPath());

  GbkText head = BookTitle(source.book) + "\n";
  const GbkText author = PlainTitle(source.book.author);
  if (!author.empty()) head += "作者："_gbk + author + "\n";
  if (!draft.Write(InFileForm(head, options))) {
    return ExportFailed(error, ExportCannotWriteReason(path));
  }

  std::size_t chapters = 0;
  std::size_t volumes = 0;
  for (std::size_t index = 0; index < source.entries.size(); ++index) {
    if (StopRequested()) return ExportFailed(error, ExportStoppedReason());
    const ExportListEntry& entry = source.entries[index];
    const bool isChapter = entry.kind == ExportListEntry::Kind::kChapter;
    GbkText block = "\n" + EntryHeading(entry, isChapter ? ++chapters : ++volumes) + "\n";
    if (isChapter) {
      const std::optional<GbkText> text =
          source.chapterText ? source.chapterText(index) : std::nullopt;
      if (!text)
        return ExportFailed(error, ExportMissingChapterReason(EntryHeading(entry, chapters)));
      block += ChapterBodyText(*text);
    }
    if (!draft.Write(InFileForm(block, options))) {
      return ExportFailed(error, ExportCannotWriteReason(path));
    }
  }
  if (!draft.Commit()) return ExportFailed(error, ExportCannotWriteReason(path));
  return true;
}
