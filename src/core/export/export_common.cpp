/*
 * Builds the failure messages and fallback headings that the TXT and EPUB exports share. A failure
 * is reported by storing its reason and returning false, so callers can end with "return
 * ExportFailed(...)".
 */
#include "export/export_common.h"

#include "base/gbk_literal.h"

bool ExportFailed(GbkText* error, const GbkText& reason) {
  if (error != nullptr) *error = reason;
  return false;
}

GbkText ExportNoChaptersReason() {
  return "这本书没有可导出的章节。"_gbk;
}

GbkText ExportStoppedReason() {
  return "导出已停止。"_gbk;
}

GbkText ExportCannotWriteReason(std::string_view path) {
  return "无法写入文件："_gbk + GbkText(path);
}

GbkText ExportMissingChapterReason(const GbkText& heading) {
  return "缺少章节内容："_gbk + heading;
}

bool HasChapters(const std::vector<ExportListEntry>& entries) {
  for (const ExportListEntry& entry : entries) {
    if (entry.kind == ExportListEntry::Kind::kChapter) return true;
  }
  return false;
}

GbkText EntryHeading(const ExportListEntry& entry, std::size_t ordinal) {
  GbkText heading = PlainTitle(entry.title);
  if (!heading.empty()) return heading;
  // A chapter with a place of 37 and an ordinal of 5 is headed 第37章. A volume always uses its
  // ordinal, because place is read only for chapters.
  const std::size_t number =
      entry.kind == ExportListEntry::Kind::kChapter && entry.place > 0 ? entry.place : ordinal;
  return "第"_gbk + NumberToText(static_cast<long long>(number)) +
         (entry.kind == ExportListEntry::Kind::kVolume ? "卷"_gbk : "章"_gbk);
}

GbkText BookTitle(const ExportBookFacts& book) {
  GbkText title = PlainTitle(book.title);
  return title.empty() ? "未命名"_gbk : title;
}
