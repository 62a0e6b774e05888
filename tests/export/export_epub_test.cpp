// The EPUB export: the container's entries, the package, the navigation,
// the chapter pages, a check by epubcheck, and a stopped export.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <regex>
#include <string>
#include <vector>

#include "base/charset.h"
#include "base/gbk_literal.h"
#include "base/job.h"
#include "export_fixture.h"

namespace {

class ExportEpubTest : public ExportTest {
 protected:
  // catalogue_ is declared before book_, so it is built first and book_ can safely refer to one of
  // its books; FindBook's result is dereferenced without a check, so kLongBookId must exist in a
  // catalogue of this size.
  ExportEpubTest() : catalogue_(Options()), book_(*catalogue_.FindBook(sample_site::kLongBookId)) {}

  static sample_site::CatalogueOptions Options() {
    sample_site::CatalogueOptions options;
    options.chapters = 12;
    return options;
  }

  // On missing text or a parse error this records a test failure but still returns an empty
  // document, so later pugixml lookups yield null nodes and empty strings and the test goes on
  // reporting instead of crashing.
  static pugi::xml_document Parsed(const std::optional<std::string>& text) {
    pugi::xml_document document;
    EXPECT_TRUE(text.has_value());
    if (text) {
      const pugi::xml_parse_result result = document.load_string(text->c_str());
      EXPECT_TRUE(result) << result.description() << "\n" << *text;
    }
    return document;
  }

  sample_site::Catalogue catalogue_;
  const sample_site::Book& book_;
};

TEST_F(ExportEpubTest, ContainerPackageAndNavigation) {
  const std::string path = root_ + "/book.epub";
  std::vector<std::size_t> asked;
  // asked collects the entry index of each chapter text the export requests, in the order it
  // requests them.
  const ExportSource source = SampleBookSource(catalogue_, book_, true, &asked);
  GbkText error;
  ASSERT_TRUE(ExportBookEpub(source, path, &error)) << GbkToUtf8(error);
  EpubReader epub(path);
  ASSERT_TRUE(epub.IsOpen());
  // Each chapter's text asked for once, in order.
  std::vector<std::size_t> chapters;
  // Only kChapter entries carry text, so the expected requests are exactly their indices in list
  // order; volume entries are skipped.
  for (std::size_t i = 0; i < source.entries.size(); ++i) {
    if (source.entries[i].kind == ExportListEntry::Kind::kChapter) chapters.push_back(i);
  }
  EXPECT_EQ(asked, chapters);

  // Plain local headers throughout: no extra fields (no ZIP64 ones, which
  // some reading systems cannot open) and sizes written in the header.
  const std::string bytes = ReadFile(path);
  // Reads a little-endian unsigned field of width bytes at offset at; for example, bytes 0x1E 0x00
  // at at+26 give 0*256 + 0x1E = 30 as the name length.
  const auto number = [&](std::size_t at, int width) {
    unsigned long value = 0;
    for (int i = width - 1; i >= 0; --i)
      value = value * 256 + static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  std::size_t localHeaders = 0;
  // Walks the local file headers from the start of the file and stops at the first block without
  // the local-header signature, which is where the central directory begins.
  for (std::size_t at = 0; at + 30 <= bytes.size() && bytes.compare(at, 4, "PK\x03\x04") == 0;
       ++localHeaders) {
    const std::string name = bytes.substr(at + 30, number(at + 26, 2));
    EXPECT_LE(number(at + 4, 2), 20u) << name;     // version needed to extract
    EXPECT_EQ(number(at + 6, 2) & 8, 0u) << name;  // no data descriptor
    EXPECT_EQ(number(at + 28, 2), 0u) << name;     // extra field length
    // Skips the 30-byte fixed header, the name, the extra field and the compressed data, whose
    // size is read from offset 18; this jump lands on the next header only because no entry uses a
    // data descriptor.
    at += 30 + name.size() + number(at + 28, 2) + number(at + 18, 4);
  }
  // Each archive entry must have been reached by that walk, so no entry hides behind an unexpected
  // layout.
  EXPECT_EQ(localHeaders, epub.Names().size());

  // The mimetype first and stored, so that its bytes sit at a fixed offset.
  const std::vector<std::string> names = epub.Names();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "mimetype");
  EXPECT_EQ(epub.Method("mimetype"), ZIP_CM_STORE);
  EXPECT_EQ(epub.Read("mimetype"), "application/epub+zip");
  // The first header's name starts at byte 30, and the stored, uncompressed content follows it
  // directly because the extra field is empty: 8 bytes of name plus 20 of content make 28.
  EXPECT_EQ(ReadFile(path).substr(30, 28), "mimetypeapplication/epub+zip");
  EXPECT_EQ(epub.Method("OEBPS/images/cover.png"), ZIP_CM_STORE);
  EXPECT_EQ(epub.Read("OEBPS/images/cover.png"), sample_site::BookCover(book_));
  EXPECT_EQ(epub.Method("OEBPS/text/c00001.xhtml"), ZIP_CM_DEFLATE);

  const pugi::xml_document container = Parsed(epub.Read("META-INF/container.xml"));
  EXPECT_STREQ(container.select_node("//rootfile").node().attribute("full-path").value(),
               "OEBPS/content.opf");

  const pugi::xml_document opf = Parsed(epub.Read("OEBPS/content.opf"));
  const pugi::xml_node metadata = opf.child("package").child("metadata");
  EXPECT_STREQ(opf.child("package").attribute("version").value(), "3.0");
  EXPECT_EQ(metadata.child_value("dc:title"), GbkToUtf8(book_.title));
  EXPECT_EQ(metadata.child_value("dc:creator"), GbkToUtf8(book_.author));
  EXPECT_STREQ(metadata.child_value("dc:language"), "zh");
  EXPECT_EQ(metadata.child_value("dc:identifier"), ExportBookIdentifier(source.book));
  EXPECT_TRUE(std::regex_match(
      metadata.find_child_by_attribute("meta", "property", "dcterms:modified").child_value(),
      std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  const pugi::xml_node cover = opf.select_node("//item[@properties='cover-image']").node();
  EXPECT_STREQ(cover.attribute("href").value(), "images/cover.png");
  EXPECT_STREQ(cover.attribute("media-type").value(), "image/png");

  // Every manifest item is in the container, and the spine reads the cover,
  // the title page, then the volumes and chapters in list order.
  std::vector<std::string> spine;
  // For each spine itemref, find the manifest item with the same id and keep its href; an itemref
  // without a matching item yields an empty href, which makes the spine comparison fail.
  for (const auto& ref : opf.select_nodes("//itemref")) {
    const std::string id = ref.node().attribute("idref").value();
    spine.push_back(opf.find_node([&](pugi::xml_node n) {
                         return std::string(n.name()) == "item" && id == n.attribute("id").value();
                       })
                        .attribute("href")
                        .value());
  }
  // The optional returned by Read is false when the container lacks the named entry.
  for (const auto& item : opf.select_nodes("//item")) {
    EXPECT_TRUE(epub.Read("OEBPS/" + std::string(item.node().attribute("href").value())))
        << item.node().attribute("href").value();
  }
  // Volume and chapter page names are one-based and zero-padded: chapter index 0 maps to
  // text/c00001.xhtml and volume 0 to text/v0001.xhtml. A volume page is inserted just before the
  // first chapter of each new volume.
  std::vector<std::string> expectedSpine = {"cover.xhtml", "title.xhtml"};
  const int volumes = sample_site::Catalogue::VolumeCount(book_);
  // With a single volume, the two-level navigation checks below would say little, so the catalogue
  // must produce more than one.
  ASSERT_GT(volumes, 1);
  int volume = -1;
  for (int i = 0; i < book_.chapterCount; ++i) {
    const sample_site::Chapter chapter = catalogue_.ChapterAt(book_, i);
    if (chapter.volume != volume) {
      volume = chapter.volume;
      char name[32];
      std::snprintf(name, sizeof name, "text/v%04d.xhtml", volume + 1);
      expectedSpine.push_back(name);
    }
    char name[32];
    std::snprintf(name, sizeof name, "text/c%05d.xhtml", i + 1);
    expectedSpine.push_back(name);
  }
  EXPECT_EQ(spine, expectedSpine);

  // The volumes are the navigation's first level, their chapters the second,
  // in the navigation document and in the NCX alike.
  const pugi::xml_document nav = Parsed(epub.Read("OEBPS/nav.xhtml"));
  // Matching by local-name() finds the XHTML elements whatever namespace prefix the document uses.
  const pugi::xml_node list =
      nav.select_node("//*[local-name()='nav']/*[local-name()='ol']").node();
  const pugi::xml_document ncx = Parsed(epub.Read("OEBPS/toc.ncx"));
  const pugi::xml_node map = ncx.child("ncx").child("navMap");
  EXPECT_EQ(ncx.child("ncx")
                .child("head")
                .find_child_by_attribute("meta", "name", "dtb:uid")
                .attribute("content")
                .value(),
            ExportBookIdentifier(source.book));
  std::vector<pugi::xml_node> navVolumes, ncxVolumes;
  for (pugi::xml_node li : list.children("li")) navVolumes.push_back(li);
  for (pugi::xml_node point : map.children("navPoint")) ncxVolumes.push_back(point);
  ASSERT_EQ(navVolumes.size(), static_cast<std::size_t>(volumes));
  ASSERT_EQ(ncxVolumes.size(), static_cast<std::size_t>(volumes));
  // chapterIndex keeps counting across volumes, so the final equality shows that every chapter
  // appears exactly once, in list order, under the volume it belongs to.
  int chapterIndex = 0;
  for (int v = 0; v < volumes; ++v) {
    const std::string title = GbkToUtf8(catalogue_.VolumeTitle(book_, v));
    EXPECT_EQ(navVolumes[v].child("a").child_value(), title);
    EXPECT_EQ(ncxVolumes[v].child("navLabel").child_value("text"), title);
    std::vector<pugi::xml_node> navChapters, ncxChapters;
    for (pugi::xml_node li : navVolumes[v].child("ol").children("li")) navChapters.push_back(li);
    for (pugi::xml_node p : ncxVolumes[v].children("navPoint")) ncxChapters.push_back(p);
    ASSERT_EQ(navChapters.size(), ncxChapters.size());
    for (std::size_t c = 0; c < navChapters.size(); ++c, ++chapterIndex) {
      const sample_site::Chapter chapter = catalogue_.ChapterAt(book_, chapterIndex);
      EXPECT_EQ(chapter.volume, v);
      EXPECT_EQ(navChapters[c].child("a").child_value(), GbkToUtf8(chapter.title));
      EXPECT_EQ(ncxChapters[c].child("navLabel").child_value("text"), GbkToUtf8(chapter.title));
      // The navigation document and the NCX must point each chapter at the same target.
      EXPECT_STREQ(navChapters[c].child("a").attribute("href").value(),
                   ncxChapters[c].child("content").attribute("src").value());
    }
  }
  EXPECT_EQ(chapterIndex, book_.chapterCount);

  // A chapter page: its title and the catalogue's own paragraphs.
  const pugi::xml_document page = Parsed(epub.Read("OEBPS/text/c00003.xhtml"));
  const pugi::xml_node section = page.select_node("//*[local-name()='section']").node();
  EXPECT_EQ(section.child_value("h2"), GbkToUtf8(catalogue_.ChapterAt(book_, 2).title));
  std::vector<std::string> paragraphs, expected;
  for (pugi::xml_node p : section.children("p")) paragraphs.push_back(p.child_value());
  for (const GbkText& p : catalogue_.ChapterParagraphs(book_, 2)) expected.push_back(GbkToUtf8(p));
  EXPECT_EQ(paragraphs, expected);

  // Exported again, the book keeps its identifier and replaces the file.
  ASSERT_TRUE(ExportBookEpub(source, path));
  EpubReader again(path);
  EXPECT_EQ(Parsed(again.Read("OEBPS/content.opf"))
                .child("package")
                .child("metadata")
                .child_value("dc:identifier"),
            ExportBookIdentifier(source.book));
  // Only the new book.epub sits beside the fixture's folders, so replacing the file leaves no
  // draft or temporary file behind.
  EXPECT_EQ(FolderEntries(root_), (std::vector<std::string>{"book.epub", "home", "tmp"}));
}

// Text that tries to break out of the page comes out as escaped text.
TEST_F(ExportEpubTest, HostileTextIsEscaped) {
  ExportSource source = SampleBookSource(catalogue_, book_, false);
  source.book.title = "<b>书</b>&amp; ]]> \x01"_gbk;
  source.book.author = "]]><script>x</script>";
  // entries[1] is the entry whose page is c00001, as the check on the h2 below relies on.
  source.entries[1].title = "&lt;script&gt;alert(1)&lt;/script&gt; ]]> &amp; \x02";
  const GbkText hostile =
      "&lt;script&gt;alert(1)&lt;/script&gt;<br />]]> &amp;&amp; &lt;![CDATA[x]]&gt;<br />"
      "\x01\x08\x0b\x0c\x1f\x7f&#1;&#xB;控制<br /><script>evil()</script><p onclick=\"x\">点</p>"_gbk;
  // Every chapter receives the same hostile text, so each chapter page is checked against it.
  source.chapterText = [hostile](std::size_t) { return hostile; };
  const std::string path = root_ + "/book.epub";
  ASSERT_TRUE(ExportBookEpub(source, path));
  EpubReader epub(path);
  for (const std::string& name : epub.Names()) {
    // mimetype and the CSS are not XML, so they are skipped.
    if (name == "mimetype" || name.ends_with(".css")) continue;
    const std::optional<std::string> text = epub.Read(name);
    ASSERT_TRUE(text) << name;
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(text->c_str())) << name;
    for (char c : *text) {
      const unsigned char byte = static_cast<unsigned char>(c);
      // Control bytes other than tab, newline and carriage return must be removed from every XML
      // file, because XML 1.0 forbids them.
      EXPECT_TRUE(byte >= 0x20 || c == '\n' || c == '\t' || c == '\r') << name << " " << int(byte);
    }
    EXPECT_EQ(document.select_node("//*[local-name()='script']"), pugi::xpath_node()) << name;
    EXPECT_EQ(document.select_node("//@onclick"), pugi::xpath_node()) << name;
    EXPECT_EQ(text->find("]]>"), std::string::npos) << name;
  }
  const pugi::xml_document page = Parsed(epub.Read("OEBPS/text/c00001.xhtml"));
  const pugi::xml_node section = page.select_node("//*[local-name()='section']").node();
  // Entities in the stored title come out decoded once and appear as plain text, not as markup,
  // and the trailing control byte is gone.
  EXPECT_STREQ(section.child_value("h2"), "<script>alert(1)</script> ]]> &");
  std::vector<std::string> paragraphs;
  for (pugi::xml_node p : section.children("p")) paragraphs.push_back(p.child_value());
  // Each <br /> starts a new paragraph. The real <script> element is dropped entirely, and <p
  // onclick> keeps only its text. Control characters are removed, including those written as
  // numeric references such as &#1;, leaving just 控制. &amp;&amp; becomes &&.
  EXPECT_EQ(paragraphs, (std::vector<std::string>{"<script>alert(1)</script>",
                                                  "]]> && <![CDATA[x]]>", "控制", "点"}));
  const pugi::xml_document opf = Parsed(epub.Read("OEBPS/content.opf"));
  // Markup tags in the title are dropped with only their text kept, &amp; becomes &, and the
  // control byte is removed.
  EXPECT_STREQ(opf.child("package").child("metadata").child_value("dc:title"), "书& ]]>");
}

// How to run epubcheck: the program on the PATH, or, where it is installed as
// a bare jar that the system cannot run by itself, that jar through java;
// "" when it is not installed.
std::string EpubcheckCommand() {
  std::string found;
  // command -v prints the path of epubcheck when it is on the PATH; only the first line of its
  // output is read.
  if (FILE* pipe = ::popen("command -v epubcheck", "r")) {
    char line[4096];
    if (std::fgets(line, sizeof line, pipe) != nullptr) found = line;
    ::pclose(pipe);
  }
  while (!found.empty() && (found.back() == '\n' || found.back() == '\r')) found.pop_back();
  if (found.empty()) return {};
  std::error_code error;
  // canonical resolves symlinks, so a PATH entry that links to a jar is recognised by the
  // extension of its target.
  const std::filesystem::path target = std::filesystem::canonical(found, error);
  if (!error && target.extension() == ".jar") return "java -jar '" + target.string() + "'";
  // The single quotes let a path that contains spaces through the shell as one word.
  return "'" + found + "'";
}

// epubcheck finds no error and no warning in a book with a cover, volumes
// and a hostile chapter. It is a Java program: it gets the test's generous
// time-out, and its absence fails the test.
TEST_F(ExportEpubTest, EpubcheckAcceptsTheBook) {
  sample_site::CatalogueOptions options;
  options.chapters = 12;
  const sample_site::Book& hostileBook = *catalogue_.FindBook(sample_site::kHostileBookId);
  // A negative hostileChapter would mean that this book has no hostile chapter, which would leave
  // nothing hostile for epubcheck to judge.
  ASSERT_GE(hostileBook.hostileChapter, 0);
  ExportSource source = SampleBookSource(catalogue_, hostileBook, true);
  // The new front entry shifts every later entry down by one, so the wrapper below answers index 0
  // itself and maps each other index back to the original source with index - 1.
  source.entries.insert(source.entries.begin(), ExportListEntry{});  // before any volume
  source.entries.front().title = "序章 ]]> &amp; <i>楔子</i>";
  const auto all = source.chapterText;
  source.chapterText = [all](std::size_t index) -> std::optional<GbkText> {
    if (index == 0) return "<script>alert(1)</script>]]>&amp;\x01\x02控制"_gbk;
    return all(index - 1);
  };
  const std::string path = root_ + "/book.epub";
  ASSERT_TRUE(ExportBookEpub(source, path));

  const std::string report = root_ + "/report.json";
  const std::string program = EpubcheckCommand();
  ASSERT_FALSE(program.empty()) << "epubcheck is not installed";
  // The report goes to JSON, and stdout and stderr go to a log that is shown when a check fails.
  const std::string command =
      program + " --json '" + report + "' '" + path + "' > '" + root_ + "/epubcheck.log' 2>&1";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, so WIFEXITED is checked before WEXITSTATUS is read.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  const std::string log = ReadFile(root_ + "/epubcheck.log");
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  // With exceptions turned off, a missing or malformed report parses to a discarded value rather
  // than throwing.
  const nlohmann::json json = nlohmann::json::parse(ReadFile(report), nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << log;
  ASSERT_TRUE(json.contains("messages")) << log;
  for (const auto& message : json["messages"]) {
    const std::string severity = message.value("severity", "");
    EXPECT_TRUE(severity != "FATAL" && severity != "ERROR" && severity != "WARNING")
        << message.dump();
  }
  // A default of -1 makes a missing count fail the check instead of passing as zero.
  EXPECT_EQ(json["checker"].value("nFatal", -1), 0);
  EXPECT_EQ(json["checker"].value("nError", -1), 0);
  EXPECT_EQ(json["checker"].value("nWarning", -1), 0);
}

// A stop request ends either export part-way: no file, no draft, an older
// file as it was.
TEST_F(ExportEpubTest, StoppedExportLeavesNothing) {
  struct Case {
    const char* what;
    // Both exporters fit this pointer type because captureless lambdas convert to plain function
    // pointers.
    bool (*exportBook)(const ExportSource&, const std::string&, GbkText*);
  } cases[] = {
      {"TXT", [](const ExportSource& s, const std::string& p,
                 GbkText* e) { return ExportBookTxt(s, p, {}, e); }},
      {"EPUB", [](const ExportSource& s, const std::string& p,
                  GbkText* e) { return ExportBookEpub(s, p, e); }},
  };
  // Both formats write to the same path, which has no extension, so each case must leave the one
  // older file untouched.
  const std::string path = root_ + "/book";
  WriteFile(path, "older export");
  for (const Case& c : cases) {
    JobHandle handle;
    // The counter is atomic because the job thread increments it, and the test thread reads it
    // afterwards.
    std::atomic<int> asked = 0;
    ExportSource source = SampleBookSource(catalogue_, book_, true);
    const auto all = source.chapterText;
    // The lambda uses handle by reference, so handle must be assigned before the job asks for its
    // first chapter.
    source.chapterText = [&, all](std::size_t index) {
      // The job stops itself once a few chapters are done, as a click on
      // a stop button would.
      if (++asked == 4) handle.RequestStop();
      return all(index);
    };
    // The result starts true, so an export that never returns false fails the check below.
    std::atomic<bool> result = true;
    GbkText error;
    std::atomic<bool> started = false;
    handle = StartJob([&] {
      // The job spins until started is set, which happens only after StartJob's handle has been
      // stored in handle; without this gate the fourth request could call RequestStop on an empty
      // handle.
      while (!started) {
      }
      result = c.exportBook(source, path, &error);
    });
    started = true;
    ASSERT_TRUE(handle.WaitFinished(60000)) << c.what;
    EXPECT_FALSE(result) << c.what;
    EXPECT_EQ(GbkToUtf8(error), "导出已停止。") << c.what;
    // Exactly four requests mean the export stopped right after the stop was requested and asked
    // for no further chapter.
    EXPECT_EQ(asked, 4) << c.what;
    EXPECT_TRUE(ReadFile(path) == "older export") << c.what;
    // Only the older file and the fixture's folders remain, so the stopped export left no draft.
    EXPECT_EQ(FolderEntries(root_), (std::vector<std::string>{"book", "home", "tmp"})) << c.what;
  }
}

}  // namespace
