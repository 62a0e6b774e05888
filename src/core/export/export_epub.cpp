// The book as an EPUB 3 file.
//
// Every XML file is built as a document with pugixml and serialised by it, so
// that whatever the site sent comes out escaped. The container is written by
// libzip straight into a draft beside the target (DraftSink); each chapter is
// a callback source that asks for its text and renders its page only when
// libzip reads it at zip_close, and lets go of it once read, so one chapter
// at a time is held in memory.

#include <zip.h>

#include <unistd.h>
#include <cerrno>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "base/charset.h"
#include "base/gbk_literal.h"
#include "base/job.h"
#include "export/export_book.h"
#include "export/export_common.h"
#include "export/export_drafts.h"
#include "store/local_files.h"

namespace {

// These namespaces go on every XHTML page: the XHTML one as the default, and the OPS one under the
// epub prefix, which the epub:type attributes need.
constexpr char kXhtmlNamespace[] = "http://www.w3.org/1999/xhtml";
constexpr char kOpsNamespace[] = "http://www.idpf.org/2007/ops";
constexpr char kXhtmlType[] = "application/xhtml+xml";

// GBK text as UTF-8 that XML 1.0 can hold: control characters (C0 but tab
// and line breaks, DEL, C1) and the non-characters U+FFFE and U+FFFF are
// dropped.
std::string XmlText(std::string_view gbk) {
  // The text is converted first and the UTF-8 bytes are filtered afterwards. Every byte of a
  // multi-byte sequence is 0x80 or more, so the single-byte tests below only ever match ASCII
  // characters.
  const std::string utf8 = GbkToUtf8(gbk);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) continue;
    // C1 characters are U+0080 to U+009F, encoded as C2 followed by 80 to 9F. For U+0085 (bytes C2
    // 85), the extra ++i skips the 85 as well, so nothing of the character is copied.
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      ++i;
      continue;
    }
    // U+FFFE is EF BF BE and U+FFFF is EF BF BF; both are skipped whole by i += 2 plus the loop's
    // own step, while U+FFFD (EF BF BD) is copied. With i < size, i + 1 is at most size, so
    // compare does not throw; the i + 2 < size test guards the third byte.
    if (c == 0xEF && utf8.compare(i + 1, 1, "\xBF") == 0 && i + 2 < utf8.size() &&
        (utf8[i + 2] == '\xBE' || utf8[i + 2] == '\xBF')) {
      i += 2;
      continue;
    }
    out += static_cast<char>(c);
  }
  return out;
}

// Appends each chunk that pugixml hands over to a string the caller owns, so a document is
// serialised in memory rather than to a stream.
class StringWriter final : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void write(const void* data, size_t size) override {
    out_.append(static_cast<const char*>(data), size);
  }

 private:
  std::string& out_;
};

std::string Serialised(const pugi::xml_document& document) {
  std::string out;
  StringWriter writer(out);
  // Indents by one space per level and writes UTF-8, which is what the declaration from
  // AddDeclaration states.
  document.save(writer, " ", pugi::format_indent, pugi::encoding_utf8);
  return out;
}

void AddDeclaration(pugi::xml_document& document) {
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
}

// An XHTML page with its head filled in; returns its body.
pugi::xml_node StartPage(pugi::xml_document& document, const std::string& title,
                         const char* styleSheet) {
  // pugixml writes children in the order they were appended, so the XML declaration must come
  // before the doctype, and the doctype before the root element.
  AddDeclaration(document);
  document.append_child(pugi::node_doctype).set_value("html");
  pugi::xml_node html = document.append_child("html");
  html.append_attribute("xmlns") = kXhtmlNamespace;
  html.append_attribute("xmlns:epub") = kOpsNamespace;
  html.append_attribute("xml:lang") = "zh";
  html.append_attribute("lang") = "zh";
  pugi::xml_node head = html.append_child("head");
  head.append_child("title").text() = title.c_str();
  pugi::xml_node link = head.append_child("link");
  link.append_attribute("rel") = "stylesheet";
  link.append_attribute("type") = "text/css";
  // Chapter and volume pages sit in text/ and pass "../style.css"; pages beside the package
  // document pass "style.css".
  link.append_attribute("href") = styleSheet;
  return html.append_child("body");
}

// pugixml takes zero-terminated strings; XmlText never holds a zero byte.
void SetText(pugi::xml_node node, const std::string& text) {
  node.text() = text.c_str();
}

// heading is already XML text (BookPage::heading), while each paragraph is still GBK and goes
// through XmlText here.
std::string ChapterPage(const std::string& heading, const GbkTextList& paragraphs) {
  pugi::xml_document document;
  pugi::xml_node body = StartPage(document, heading, "../style.css");
  pugi::xml_node section = body.append_child("section");
  section.append_attribute("epub:type") = "chapter";
  SetText(section.append_child("h2"), heading);
  for (const GbkText& paragraph : paragraphs) {
    SetText(section.append_child("p"), XmlText(paragraph));
  }
  return Serialised(document);
}

std::string VolumePage(const std::string& heading) {
  pugi::xml_document document;
  pugi::xml_node body = StartPage(document, heading, "../style.css");
  pugi::xml_node section = body.append_child("section");
  section.append_attribute("epub:type") = "part";
  pugi::xml_node h1 = section.append_child("h1");
  h1.append_attribute("class") = "volume";
  SetText(h1, heading);
  return Serialised(document);
}

std::string TitlePage(const std::string& title, const std::string& author) {
  pugi::xml_document document;
  pugi::xml_node body = StartPage(document, title, "style.css");
  pugi::xml_node section = body.append_child("section");
  section.append_attribute("epub:type") = "titlepage";
  pugi::xml_node h1 = section.append_child("h1");
  h1.append_attribute("class") = "book-title";
  SetText(h1, title);
  if (!author.empty()) {
    pugi::xml_node p = section.append_child("p");
    p.append_attribute("class") = "book-author";
    SetText(p, author);
  }
  return Serialised(document);
}

// imageHref is relative to OEBPS, the folder that holds both the cover page and the image, for
// example "images/cover.png".
std::string CoverPage(const std::string& title, const std::string& imageHref) {
  pugi::xml_document document;
  pugi::xml_node body = StartPage(document, title, "style.css");
  pugi::xml_node div = body.append_child("div");
  div.append_attribute("class") = "cover";
  pugi::xml_node image = div.append_child("img");
  image.append_attribute("src") = imageHref.c_str();
  image.append_attribute("alt") = "封面";
  return Serialised(document);
}

// The full-path must name the entry that ExportBookEpub adds as "OEBPS/content.opf"; otherwise
// reading systems cannot find the package document.
std::string ContainerDocument() {
  pugi::xml_document document;
  AddDeclaration(document);
  pugi::xml_node container = document.append_child("container");
  container.append_attribute("version") = "1.0";
  container.append_attribute("xmlns") = "urn:oasis:names:tc:opendocument:xmlns:container";
  pugi::xml_node rootfile = container.append_child("rootfiles").append_child("rootfile");
  rootfile.append_attribute("full-path") = "OEBPS/content.opf";
  rootfile.append_attribute("media-type") = "application/oebps-package+xml";
  return Serialised(document);
}

constexpr char kStyleSheet[] =
    "body { margin: 0 5%; line-height: 1.6; }\n"
    "h1, h2 { text-align: center; }\n"
    "h1.volume { margin-top: 30%; }\n"
    "h1.book-title { margin-top: 25%; }\n"
    "p { margin: 0.4em 0; text-indent: 2em; }\n"
    "p.book-author { text-align: center; text-indent: 0; }\n"
    "div.cover { text-align: center; }\n"
    "div.cover img { max-width: 100%; max-height: 100%; }\n";

// "2024-05-01T12:00:00Z" for now.
std::string ModifiedTime() {
  // gmtime_r gives UTC, which matches the "Z" suffix; the 20 characters of the result fit the
  // 32-byte buffer.
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// One page of the book after the title page: a volume or a chapter.
struct BookPage {
  std::size_t entry = 0;  // index in ExportSource::entries
  bool isVolume = false;
  std::string id;                     // manifest id, "v0001" or "c00001"
  std::string href;                   // relative to the package document
  GbkText headingGbk;                 // for failure reasons
  std::string heading;                // as XML text
  // Filled by BookPages only for volumes that have chapters after them. Chapters never get
  // children, so the contents nest at most two levels deep.
  std::vector<std::size_t> children;  // volumes: their chapters (indices into the pages)
  // False for every chapter that comes after some volume; only top-level pages start entries in
  // the navigation and NCX lists.
  bool topLevel = true;
};

// Left-pads with zeros to at least width digits and never truncates: Padded(7, 4) is "0007", and
// Padded(123456, 5) stays "123456".
std::string Padded(std::size_t number, std::size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// Makes one page per entry, so page i is entry i. For [chapter A, volume X, chapter B, chapter C]
// it gives c00001 at top level, v0001 with children {2, 3}, then c00002 and c00003 nested under
// it.
std::vector<BookPage> BookPages(const std::vector<ExportListEntry>& entries) {
  std::vector<BookPage> pages;
  pages.reserve(entries.size());
  std::size_t chapters = 0;
  std::size_t volumes = 0;
  std::optional<std::size_t> volume;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    BookPage page;
    page.entry = index;
    page.isVolume = entries[index].kind == ExportListEntry::Kind::kVolume;
    // Volumes and chapters are counted separately, so the ordinal used in the id and passed to
    // EntryHeading is the entry's number among its own kind.
    const std::size_t ordinal = page.isVolume ? ++volumes : ++chapters;
    page.id = (page.isVolume ? "v" : "c") + Padded(ordinal, page.isVolume ? 4 : 5);
    page.href = "text/" + page.id + ".xhtml";
    page.headingGbk = EntryHeading(entries[index], ordinal);
    page.heading = XmlText(page.headingGbk);
    if (page.isVolume) {
      // This is the index the volume gets once pushed; later chapters attach to it until the next
      // volume replaces it.
      volume = pages.size();
    } else if (volume) {
      page.topLevel = false;
      pages[*volume].children.push_back(pages.size());
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

struct BookFiles {
  std::string identifier;
  std::string title;
  std::string author;
  std::string coverType;  // media type, "" without a cover
  std::string coverHref;  // "images/cover.png"
};

// Builds the package document: metadata, a manifest of every file beside it, and a spine that sets
// the reading order. That order is the cover page when there is a cover, then the title page, then
// every volume and chapter in list order. The "v…" and "c…" ids cannot clash with the fixed ids
// nav, ncx, style, cover, cover-image and title-page.
std::string PackageDocument(const BookFiles& files, const std::vector<BookPage>& pages) {
  pugi::xml_document document;
  AddDeclaration(document);
  pugi::xml_node package = document.append_child("package");
  package.append_attribute("xmlns") = "http://www.idpf.org/2007/opf";
  package.append_attribute("version") = "3.0";
  package.append_attribute("unique-identifier") = "book-id";
  package.append_attribute("xml:lang") = "zh";

  pugi::xml_node metadata = package.append_child("metadata");
  metadata.append_attribute("xmlns:dc") = "http://purl.org/dc/elements/1.1/";
  // This id must stay equal to the package's unique-identifier attribute, "book-id".
  pugi::xml_node identifier = metadata.append_child("dc:identifier");
  identifier.append_attribute("id") = "book-id";
  SetText(identifier, files.identifier);
  SetText(metadata.append_child("dc:title"), files.title);
  if (!files.author.empty()) SetText(metadata.append_child("dc:creator"), files.author);
  SetText(metadata.append_child("dc:language"), "zh");
  // EPUB 3 requires this meta. Its value is the time of the export, so two exports of the same
  // book differ here even though their identifier is the same.
  pugi::xml_node modified = metadata.append_child("meta");
  modified.append_attribute("property") = "dcterms:modified";
  SetText(modified, ModifiedTime());
  if (!files.coverType.empty()) {
    // Older reading systems find the cover through this.
    pugi::xml_node cover = metadata.append_child("meta");
    cover.append_attribute("name") = "cover";
    cover.append_attribute("content") = "cover-image";
  }

  pugi::xml_node manifest = package.append_child("manifest");
  // Returns the new item node so that callers can add a properties attribute, as the navigation
  // document and the cover image entries do.
  const auto item = [&](const char* id, const std::string& href, const char* type) {
    pugi::xml_node node = manifest.append_child("item");
    node.append_attribute("id") = id;
    node.append_attribute("href") = href.c_str();
    node.append_attribute("media-type") = type;
    return node;
  };
  item("nav", "nav.xhtml", kXhtmlType).append_attribute("properties") = "nav";
  item("ncx", "toc.ncx", "application/x-dtbncx+xml");
  item("style", "style.css", "text/css");
  if (!files.coverType.empty()) {
    item("cover-image", files.coverHref, files.coverType.c_str()).append_attribute("properties") =
        "cover-image";
    item("cover", "cover.xhtml", kXhtmlType);
  }
  item("title-page", "title.xhtml", kXhtmlType);
  // Manifest hrefs are relative to OEBPS, where content.opf sits; the archive entry names add the
  // "OEBPS/" prefix.
  for (const BookPage& page : pages) item(page.id.c_str(), page.href, kXhtmlType);

  pugi::xml_node spine = package.append_child("spine");
  // toc names the manifest id "ncx", the NCX table of contents used by reading systems older than
  // EPUB 3.
  spine.append_attribute("toc") = "ncx";
  const auto itemref = [&](const char* id) {
    spine.append_child("itemref").append_attribute("idref") = id;
  };
  if (!files.coverType.empty()) itemref("cover");
  itemref("title-page");
  for (const BookPage& page : pages) itemref(page.id.c_str());
  return Serialised(document);
}

// A volume lists its chapters in a nested ol, and chapters have no children, so the recursion goes
// at most one level deep.
void AddNavEntry(pugi::xml_node list, const std::vector<BookPage>& pages, const BookPage& page) {
  pugi::xml_node li = list.append_child("li");
  pugi::xml_node a = li.append_child("a");
  a.append_attribute("href") = page.href.c_str();
  SetText(a, page.heading);
  if (page.children.empty()) return;
  pugi::xml_node sublist = li.append_child("ol");
  for (const std::size_t child : page.children) AddNavEntry(sublist, pages, pages[child]);
}

// Only top-level pages start list items, so a chapter under a volume appears once, inside its
// volume's list.
std::string NavDocument(const BookFiles& files, const std::vector<BookPage>& pages) {
  pugi::xml_document document;
  pugi::xml_node body = StartPage(document, files.title, "style.css");
  pugi::xml_node nav = body.append_child("nav");
  nav.append_attribute("epub:type") = "toc";
  nav.append_attribute("id") = "toc";
  SetText(nav.append_child("h1"), "目录");
  pugi::xml_node list = nav.append_child("ol");
  for (const BookPage& page : pages) {
    if (page.topLevel) AddNavEntry(list, pages, page);
  }
  return Serialised(document);
}

// playOrder is shared across the recursion and incremented before use, so it numbers navPoints
// from 1 in document order. A volume's chapters follow it in the list, so this is reading order:
// for [chapter A, volume X, chapter B], A gets 1, X gets 2 and B gets 3.
void AddNavPoint(pugi::xml_node parent, const std::vector<BookPage>& pages, const BookPage& page,
                 int& playOrder) {
  pugi::xml_node point = parent.append_child("navPoint");
  point.append_attribute("id") = ("nav-" + page.id).c_str();
  point.append_attribute("playOrder") = ++playOrder;
  SetText(point.append_child("navLabel").append_child("text"), page.heading);
  point.append_child("content").append_attribute("src") = page.href.c_str();
  for (const std::size_t child : page.children) AddNavPoint(point, pages, pages[child], playOrder);
}

std::string NcxDocument(const BookFiles& files, const std::vector<BookPage>& pages) {
  bool nested = false;
  // nested is true when any volume holds a chapter; dtb:depth then reports two levels in the
  // navMap.
  for (const BookPage& page : pages) nested = nested || !page.children.empty();
  pugi::xml_document document;
  AddDeclaration(document);
  pugi::xml_node ncx = document.append_child("ncx");
  ncx.append_attribute("xmlns") = "http://www.daisy.org/z3986/2005/ncx/";
  ncx.append_attribute("version") = "2005-1";
  ncx.append_attribute("xml:lang") = "zh";
  pugi::xml_node head = ncx.append_child("head");
  const auto meta = [&](const char* name, const std::string& content) {
    pugi::xml_node node = head.append_child("meta");
    node.append_attribute("name") = name;
    node.append_attribute("content") = content.c_str();
  };
  meta("dtb:uid", files.identifier);
  meta("dtb:depth", nested ? "2" : "1");
  meta("dtb:totalPageCount", "0");
  meta("dtb:maxPageNumber", "0");
  SetText(ncx.append_child("docTitle").append_child("text"), files.title);
  if (!files.author.empty()) {
    SetText(ncx.append_child("docAuthor").append_child("text"), files.author);
  }
  pugi::xml_node map = ncx.append_child("navMap");
  int playOrder = 0;
  for (const BookPage& page : pages) {
    if (page.topLevel) AddNavPoint(map, pages, page, playOrder);
  }
  return Serialised(document);
}

// Why the chapter sources failed, for the message after zip_close.
struct ExportState {
  const ExportSource* source = nullptr;
  // Each failing chapter source writes its reason here, because zip_close itself reports only a
  // generic failure.
  GbkText reason;
};

// The archive's output: libzip writes into the draft's descriptor. Nothing
// is read back: the archive is new, so the source says the file is missing.
struct DraftSink {
  // The draft's descriptor. The sink never closes it, since ZIP_SOURCE_FREE does nothing.
  int fd = -1;
  zip_error_t error{};
};

// Answers libzip's commands for the archive output. Each failure stores its code in sink.error,
// which ZIP_SOURCE_ERROR then copies out to libzip.
zip_int64_t DraftSinkCall(void* userdata, void* data, zip_uint64_t length,
                          zip_source_cmd_t command) {
  DraftSink& sink = *static_cast<DraftSink*>(userdata);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT:
      zip_error_set(&sink.error, ZIP_ER_READ, ENOENT);
      return -1;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&sink.error, data, length);
    case ZIP_SOURCE_BEGIN_WRITE:
      // The archive is written from its first byte, so anything already in the draft is cut off
      // and the file position is rewound.
      if (::ftruncate(sink.fd, 0) != 0 || ::lseek(sink.fd, 0, SEEK_SET) != 0) {
        zip_error_set(&sink.error, ZIP_ER_WRITE, errno);
        return -1;
      }
      return 0;
    case ZIP_SOURCE_WRITE: {
      const char* bytes = static_cast<const char*>(data);
      zip_uint64_t left = length;
      // write may take fewer bytes than asked, so the loop continues until all length bytes are
      // out. It retries when a signal interrupts the call, and a zero or failing write ends it
      // with ZIP_ER_WRITE.
      while (left > 0) {
        const ssize_t written = ::write(sink.fd, bytes, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
          zip_error_set(&sink.error, ZIP_ER_WRITE, errno);
          return -1;
        }
        bytes += written;
        left -= static_cast<zip_uint64_t>(written);
      }
      return static_cast<zip_int64_t>(length);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      // ZIP_SOURCE_GET_ARGS checks that length matches the argument struct; when it does not, it
      // sets sink.error and gives null.
      const auto* seek = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &sink.error);
      if (seek == nullptr) return -1;
      if (::lseek(sink.fd, static_cast<off_t>(seek->offset), seek->whence) < 0) {
        zip_error_set(&sink.error, ZIP_ER_SEEK, errno);
        return -1;
      }
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
      // Returns the current offset; on failure it returns -1 with the error kept for
      // ZIP_SOURCE_ERROR.
      const off_t at = ::lseek(sink.fd, 0, SEEK_CUR);
      if (at < 0) zip_error_set(&sink.error, ZIP_ER_TELL, errno);
      return at;
    }
    // The draft is put in place, or removed, after zip_close.
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_FREE:
      return 0;
    default:
      zip_error_set(&sink.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// A chapter page as a libzip source: asked for its size or opened by libzip
// when it writes the chapter, it asks for the text and renders the page;
// closed, it lets go.
struct ChapterEntry {
  ExportState* state = nullptr;
  const BookPage* page = nullptr;
  bool ready = false;  // `rendered` holds the page
  std::string rendered;
  // Unlike rendered, this is kept after ZIP_SOURCE_CLOSE, so a later STAT answers without
  // rendering the page again.
  std::optional<std::size_t> size;  // the page's size, once rendered
  // The read position within rendered, reset to 0 by each rendering.
  std::size_t offset = 0;
  zip_error_t error{};
};

// Renders the page of `entry`; false with the state's reason set when the
// export was stopped or the text is missing.
bool RenderChapter(ChapterEntry& entry) {
  ExportState& state = *entry.state;
  // The stop check sits here because chapter texts are fetched only while zip_close runs. A stop
  // request makes this chapter's source fail, which makes zip_close fail, and the export then ends
  // with the stopped reason.
  if (StopRequested()) {
    state.reason = ExportStoppedReason();
    return false;
  }
  const ExportSource& source = *state.source;
  // A source without a chapterText callback counts every chapter as missing.
  const std::optional<GbkText> text =
      source.chapterText ? source.chapterText(entry.page->entry) : std::nullopt;
  if (!text) {
    state.reason = ExportMissingChapterReason(entry.page->headingGbk);
    return false;
  }
  // The GBK text is reduced to plain paragraphs, so the site's markup never reaches the page.
  entry.rendered = ChapterPage(entry.page->heading, ChapterParagraphs(*text));
  entry.offset = 0;
  entry.ready = true;
  // Set last, from the finished page; STAT hands this size to libzip.
  entry.size = entry.rendered.size();
  return true;
}

zip_int64_t ChapterEntryCall(void* userdata, void* data, zip_uint64_t length,
                             zip_source_cmd_t command) {
  ChapterEntry& entry = *static_cast<ChapterEntry*>(userdata);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    case ZIP_SOURCE_OPEN:
      // When STAT has just rendered the page, ready is still set and the page is reused; OPEN
      // renders again only after a CLOSE.
      if (!entry.ready && !RenderChapter(entry)) {
        zip_error_set(&entry.error, ZIP_ER_READ, 0);
        return -1;
      }
      return 0;
    case ZIP_SOURCE_READ: {
      // Copies at most what is left; once offset reaches the end the count is 0, which libzip
      // reads as the end of the entry. For example, with a 10000-byte page and 8192-byte reads,
      // the reads return 8192, then 1808, then 0.
      const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(length),
                                                      entry.rendered.size() - entry.offset);
      std::copy_n(entry.rendered.data() + entry.offset, count, static_cast<char*>(data));
      entry.offset += count;
      return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
      // Swapping with an empty string releases the buffer, which clear() would keep, so a finished
      // chapter holds no memory.
      std::string().swap(entry.rendered);
      entry.ready = false;
      return 0;
    case ZIP_SOURCE_STAT: {
      // libzip asks just before it opens the entry to write it, and again
      // after closing it. With the size known it writes a plain local
      // header; an unknown size would make it a ZIP64 one, which some
      // reading systems cannot open. After the close the size is remembered,
      // so the page is rendered once.
      auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &entry.error);
      if (stat == nullptr) return -1;
      // A STAT before the first OPEN renders the page and leaves it ready; later STATs only read
      // the remembered size.
      if (!entry.size && !RenderChapter(entry)) {
        zip_error_set(&entry.error, ZIP_ER_READ, 0);
        return -1;
      }
      zip_stat_init(stat);
      stat->size = *entry.size;
      stat->valid |= ZIP_STAT_SIZE;
      // Returns the size of the filled struct, as libzip expects from STAT.
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&entry.error, data, length);
    case ZIP_SOURCE_FREE:
      return 0;
    default:
      zip_error_set(&entry.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// Adds `source` as `name`, stored or compressed; the archive owns the
// source afterwards, also when adding fails.
bool AddEntry(zip_t* archive, const char* name, zip_source_t* source, bool stored) {
  // A failed zip_source_buffer or zip_source_function gives null, and nothing is added then.
  if (source == nullptr) return false;
  const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // zip_file_add leaves a source it could not add with the caller, so it is freed here.
    zip_source_free(source);
    return false;
  }
  // Entries not marked stored keep libzip's default compression. If setting store mode fails,
  // AddEntry returns false even though the entry is already in the archive, which zip_discard
  // later drops.
  return !stored ||
         zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) == 0;
}

// Adds a text file held whole (small files only: the chapter pages are
// sources of their own). The archive copies nothing: `texts` keeps the bytes
// until zip_close (a deque, so that adding a text moves none of the others).
bool AddText(zip_t* archive, const char* name, std::deque<std::string>& texts, std::string text,
             bool stored = false) {
  // The deque's back element keeps its address as later texts are pushed, so the pointer given to
  // zip_source_buffer stays valid until zip_close. The final 0 tells libzip not to free the bytes.
  texts.push_back(std::move(text));
  const std::string& kept = texts.back();
  return AddEntry(archive, name, zip_source_buffer(archive, kept.data(), kept.size(), 0), stored);
}

}  // namespace

// Builds all the small documents up front, then lets zip_close pull each chapter through its own
// source. Any failure returns false with a reason, and Commit runs only after a successful close.
bool ExportBookEpub(const ExportSource& source, std::string_view path, GbkText* error) {
  if (!HasChapters(source.entries)) return ExportFailed(error, ExportNoChaptersReason());
  // Drafts that an export killed earlier left behind go first.
  SweepExportDrafts();
  WholeFileDraft draft(path);
  if (!draft.IsOpen()) return ExportFailed(error, ExportCannotWriteReason(path));
  // The draft stays recorded for the whole call. A sweep in this process therefore treats it as
  // live until the function returns, while a sweep after a crash finds the pid gone and removes
  // the draft.
  const ExportDraftRecord recorded(draft.DraftPath());

  BookFiles files;
  files.identifier = ExportBookIdentifier(source.book);
  files.title = XmlText(BookTitle(source.book));
  files.author = XmlText(PlainTitle(source.book.author));
  const std::string_view coverType = ImageMediaType(source.book.cover);
  if (!coverType.empty()) {
    files.coverType = coverType;
    // The subtype after "/" becomes the file extension: "image/jpeg" gives "images/cover.jpeg",
    // and "image/gif" gives "images/cover.gif".
    files.coverHref = "images/cover." + std::string(coverType.substr(coverType.find('/') + 1));
  }
  // Built once and never changed afterwards, because each ChapterEntry keeps a pointer into this
  // vector.
  const std::vector<BookPage> pages = BookPages(source.entries);

  DraftSink sink;
  sink.fd = draft.Descriptor();
  zip_error_init(&sink.error);
  zip_error_t openError;
  zip_error_init(&openError);
  // sink lives in this frame until the end, and libzip keeps calling DraftSinkCall on it until
  // zip_close or zip_discard returns.
  zip_source_t* output = zip_source_function_create(DraftSinkCall, &sink, &openError);
  // Because the output source's STAT reports the file as missing, ZIP_CREATE | ZIP_TRUNCATE starts
  // an empty new archive.
  zip_t* archive = output == nullptr
                       ? nullptr
                       : zip_open_from_source(output, ZIP_CREATE | ZIP_TRUNCATE, &openError);
  zip_error_fini(&openError);
  if (archive == nullptr) {
    // An archive that failed to open has not taken the source, so it is freed here.
    if (output != nullptr) zip_source_free(output);
    zip_error_fini(&sink.error);
    return ExportFailed(error, ExportCannotWriteReason(path));
  }

  ExportState state;
  state.source = &source;
  // Declared after the archive's inputs they hold, freed after zip_close.
  std::deque<std::string> texts;
  std::vector<std::unique_ptr<ChapterEntry>> chapters;
  // Each ChapterEntry sits on the heap, so the pointer given to zip_source_function stays fixed;
  // the vector keeps them alive until after zip_close.
  chapters.reserve(pages.size());

  // mimetype is added first and stored uncompressed, as EPUB containers require; the && chain
  // stops at the first addition that fails.
  bool added = AddText(archive, "mimetype", texts, "application/epub+zip", true) &&
               AddText(archive, "META-INF/container.xml", texts, ContainerDocument()) &&
               AddText(archive, "OEBPS/content.opf", texts, PackageDocument(files, pages)) &&
               AddText(archive, "OEBPS/nav.xhtml", texts, NavDocument(files, pages)) &&
               AddText(archive, "OEBPS/toc.ncx", texts, NcxDocument(files, pages)) &&
               AddText(archive, "OEBPS/style.css", texts, kStyleSheet) &&
               AddText(archive, "OEBPS/title.xhtml", texts, TitlePage(files.title, files.author));
  if (added && !files.coverType.empty()) {
    const std::string& cover = source.book.cover;
    // The cover bytes are used in place from source.book.cover, which outlives the archive, and
    // are stored uncompressed.
    added = AddEntry(archive, ("OEBPS/" + files.coverHref).c_str(),
                     zip_source_buffer(archive, cover.data(), cover.size(), 0), true) &&
            AddText(archive, "OEBPS/cover.xhtml", texts, CoverPage(files.title, files.coverHref));
  }
  // Volume pages are small and are rendered now; chapter pages become function sources that are
  // rendered only inside zip_close.
  for (std::size_t i = 0; added && i < pages.size(); ++i) {
    const std::string name = "OEBPS/" + pages[i].href;
    if (pages[i].isVolume) {
      added = AddText(archive, name.c_str(), texts, VolumePage(pages[i].heading));
      continue;
    }
    auto entry = std::make_unique<ChapterEntry>();
    entry->state = &state;
    entry->page = &pages[i];
    zip_error_init(&entry->error);
    // zip_source_function may return null, and AddEntry then fails. The entry is kept in chapters
    // anyway, so its error is still finalised below.
    zip_source_t* chapterSource = zip_source_function(archive, ChapterEntryCall, entry.get());
    chapters.push_back(std::move(entry));
    added = AddEntry(archive, name.c_str(), chapterSource, false);
  }

  // zip_close writes every entry, calling the chapter sources one after another; when added is
  // false the close is skipped and nothing is written.
  const bool written = added && zip_close(archive) == 0;
  // After a failed or skipped close the archive still exists, so it is freed here without writing.
  if (!written) zip_discard(archive);
  // This runs only after the close or the discard, when no source can still set these errors.
  for (const auto& entry : chapters) zip_error_fini(&entry->error);
  zip_error_fini(&sink.error);
  if (!written) {
    // A chapter's own reason (stopped, or missing text) takes precedence over the generic write
    // failure.
    return ExportFailed(error, state.reason.empty() ? ExportCannotWriteReason(path) : state.reason);
  }
  // Commit puts the draft in place of the target; up to this point an older file at path is left
  // untouched.
  if (!draft.Commit()) return ExportFailed(error, ExportCannotWriteReason(path));
  return true;
}
