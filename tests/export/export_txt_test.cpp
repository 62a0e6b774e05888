// The TXT export, compared with the sample book's own plain paragraphs.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/charset.h"
#include "base/gbk_literal.h"
#include "base/job.h"
#include "export_fixture.h"
#include "library/library_store.h"
#include "store/local_files.h"

namespace {

// Fixture over the sample site's long book cut to twelve chapters. Each test exports into root_
// and then checks the bytes written and what the folder holds afterwards.
class ExportTxtTest : public ExportTest {
 protected:
  // book_ refers into catalogue_, so catalogue_ must be built first; the member order below gives
  // that. The long book must exist in a catalogue built with these options, since FindBook's
  // result is dereferenced directly.
  ExportTxtTest() : catalogue_(Options()), book_(*catalogue_.FindBook(sample_site::kLongBookId)) {}

  static sample_site::CatalogueOptions Options() {
    sample_site::CatalogueOptions options;
    options.chapters = 12;
    return options;
  }

  // What the export should write, built from the catalogue's plain
  // paragraphs rather than from the chapter HTML (GBK, "\n" line ends).
  GbkText Expected() const {
    // The header is the title line, then "作者：" plus the author. Every volume or chapter title
    // follows a blank line, and each paragraph is indented by two full-width spaces.
    GbkText text = book_.title + "\n作者："_gbk + book_.author + "\n";
    int volume = -1;
    for (int i = 0; i < book_.chapterCount; ++i) {
      const sample_site::Chapter chapter = catalogue_.ChapterAt(book_, i);
      if (chapter.volume != volume) {
        volume = chapter.volume;
        // A volume heading is written only when the volume number changes, matching the volume
        // entries that SampleBookSource inserts.
        text += "\n" + catalogue_.VolumeTitle(book_, volume) + "\n";
      }
      text += "\n" + chapter.title + "\n";
      for (const GbkText& paragraph : catalogue_.ChapterParagraphs(book_, i)) {
        text += "　　"_gbk + paragraph + "\n";
      }
    }
    return text;
  }

  sample_site::Catalogue catalogue_;
  const sample_site::Book& book_;
};

TEST_F(ExportTxtTest, WritesTheBookInEachEncodingAndLineEnd) {
  // At least two volumes are needed so that a volume heading between chapters is exercised.
  ASSERT_GT(sample_site::Catalogue::VolumeCount(book_), 1);
  const GbkText expected = Expected();
  struct Case {
    const char* what;
    TxtOptions options;
    std::string bytes;
  } cases[] = {
      {"UTF-8", {TxtEncoding::kUtf8, false}, GbkToUtf8(expected)},
      {"GBK", {TxtEncoding::kGbk, false}, expected},
      {"GBK, CR LF",
       {TxtEncoding::kGbk, true},
       ReplaceSubtext(expected, "\n", "\r\n", 1, -1, true)},
      {"UTF-8, CR LF",
       {TxtEncoding::kUtf8, true},
       GbkToUtf8(ReplaceSubtext(expected, "\n", "\r\n", 1, -1, true))},
  };
  // asked is cleared before each case, so every export's requests are checked on their own.
  std::vector<std::size_t> asked;
  const ExportSource source = SampleBookSource(catalogue_, book_, false, &asked);
  for (const Case& c : cases) {
    asked.clear();
    const std::string path = root_ + "/book.txt";
    GbkText error;
    ASSERT_TRUE(ExportBookTxt(source, path, c.options, &error)) << c.what << GbkToUtf8(error);
    const std::string written = ReadFile(path);
    // mismatch gives the offset of the first differing byte, so a failure says where the output
    // diverges instead of printing two whole books.
    const auto difference =
        std::mismatch(written.begin(), written.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_TRUE(written == c.bytes)
        << c.what << ": the first difference at byte " << difference.first - written.begin();
    // Each chapter once, in order, and nothing else.
    std::vector<std::size_t> chapters;
    // The chapter indices are the entries of kind kChapter, with volumes left out. The export must
    // request exactly these, each once, in ascending order.
    for (std::size_t i = 0; i < source.entries.size(); ++i) {
      if (source.entries[i].kind == ExportListEntry::Kind::kChapter) chapters.push_back(i);
    }
    EXPECT_EQ(asked, chapters) << c.what;
  }
  // Only the export and the fixture's home and tmp folders remain, so no draft was left beside
  // book.txt.
  EXPECT_EQ(FolderEntries(root_), (std::vector<std::string>{"book.txt", "home", "tmp"}));
}

// With hostile set, the chapter HTML carries script markup. The export must drop the script's text
// and every '<' while keeping the visible text.
TEST_F(ExportTxtTest, HostileChapterComesOutAsPlainText) {
  const ExportSource source = SampleBookSource(catalogue_, book_, false, nullptr, true);
  const std::string path = root_ + "/book.txt";
  ASSERT_TRUE(ExportBookTxt(source, path, {}));
  const std::string text = ReadFile(path);
  EXPECT_EQ(text.find("alert"), std::string::npos);
  EXPECT_EQ(text.find('<'), std::string::npos);
  EXPECT_NE(text.find("点我有惊喜"), std::string::npos);
}

// A failed export leaves an older file at the target as it was and no draft.
TEST_F(ExportTxtTest, FailuresLeaveNoFileAndNoDraft) {
  const std::string path = root_ + "/book.txt";
  // The older file lets every case check that a failed export leaves the target as it was.
  WriteFile(path, "older export");
  struct Case {
    const char* what;
    std::function<void(ExportSource&)> change;
    std::string path;
    std::string reason;  // UTF-8, the start of the reason
  } cases[] = {
      {"a chapter's text is missing",
       [](ExportSource& s) {
         auto all = s.chapterText;
         // The last entry is always a chapter, because each volume entry comes before a chapter.
         // Failing only there makes the export fail after all other chapters were fetched.
         const std::size_t last = s.entries.size() - 1;
         s.chapterText = [all, last](std::size_t i) { return i == last ? std::nullopt : all(i); };
       },
       path, "缺少章节内容："},
      {"no text source at all", [](ExportSource& s) { s.chapterText = nullptr; }, path,
       "缺少章节内容："},
      {"no chapters", [](ExportSource& s) { s.entries.resize(1); }, path, "这本书没有可导出的章节"},
      {"the folder is missing", [](ExportSource&) {}, root_ + "/missing/book.txt",
       "无法写入文件："},
      {"the target is a folder", [](ExportSource&) {}, home_, "无法写入文件："},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh source, so one case's change never reaches the next. resize(1)
    // in "no chapters" keeps only the leading volume entry.
    ExportSource source = SampleBookSource(catalogue_, book_, false);
    c.change(source);
    GbkText error;
    EXPECT_FALSE(ExportBookTxt(source, c.path, {}, &error)) << c.what;
    // Only the start of the reason is compared, because the rest names the chapter or the path.
    EXPECT_TRUE(GbkToUtf8(error).starts_with(c.reason)) << c.what << ": " << GbkToUtf8(error);
    // root_/book.txt is checked even when the case writes elsewhere.
    EXPECT_TRUE(ReadFile(path) == "older export") << c.what;
    EXPECT_EQ(FolderEntries(root_), (std::vector<std::string>{"book.txt", "home", "tmp"}))
        << c.what;
  }
  // The "target is a folder" case must not leave anything inside home_ either.
  EXPECT_TRUE(FolderEntries(home_).empty());
}

}  // namespace

// An export killed in the middle leaves its draft beside the target; the
// next export into the folder removes it, and never a user's file that only
// looks like a draft.
TEST_F(ExportTxtTest, TheDraftOfAKilledExportGoesWithTheNextExportAndNoUserFileDoes) {
  // The record of drafts is kept in the library's folder.
  ASSERT_TRUE(CreateFolderPath(LibraryFolder()));
  for (const bool epub : {false, true}) {
    SCOPED_TRACE(epub ? "EPUB" : "TXT");
    const std::string folder = root_ + (epub ? "/epub" : "/txt");
    std::filesystem::create_directories(folder);
    // A user's file whose name looks like a draft; it must survive every export.
    const std::string mine = ".tv-abc123";
    WriteFile(folder + "/" + mine, "mine");
    const std::string target = folder + (epub ? "/book.epub" : "/book.txt");
    auto exportBook = [&](const ExportSource& source) {
      return epub ? ExportBookEpub(source, target) : ExportBookTxt(source, target, TxtOptions{});
    };
    // The child dies mid-export through _exit, running no destructors or cleanup, much like a
    // killed process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ExportSource source = SampleBookSource(catalogue_, book_, false);
      const auto text = source.chapterText;
      source.chapterText = [text](std::size_t index) -> std::optional<GbkText> {
        // Stopping at the fifth entry leaves a partly written draft. Exit status 0 tells this
        // apart from status 1, which means the export returned.
        if (index >= 4) ::_exit(0);  // killed halfway through
        return text(index);
      };
      exportBook(source);
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::vector<std::string> left = FolderEntries(folder);
    // The target does not exist yet; the folder holds only the user's file and the abandoned
    // draft.
    ASSERT_EQ(left.size(), 2u) << "the user's file and the killed export's draft";

    // This next export must remove the leftover draft and keep the user's file.
    ASSERT_TRUE(exportBook(SampleBookSource(catalogue_, book_, false)));
    EXPECT_EQ(FolderEntries(folder),
              (std::vector<std::string>{mine, epub ? "book.epub" : "book.txt"}));
    EXPECT_EQ(ReadFile(folder + "/" + mine), "mine");
  }
}
