/*
 * Exports the library's books and reading progress as a versioned UTF-8 JSON document, and merges
 * such a document back in. Export joins books with progress and writes one object per book. Import
 * first parses the whole text into ShelfEntry values, checking every field, and only then writes
 * them all in one transaction, so a bad entry writes nothing. Merging keeps non-empty stored
 * texts, the earliest added time and the latest read time, and replaces progress only with newer
 * progress. Version 1 sites are addresses mapped to identities on reading.
 */
#include "shelf/shelf_json.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "base/charset.h"
#include "base/gbk_literal.h"
#include "library/book_id.h"
#include "library/site_identity.h"
#include "store/local_files.h"

namespace {

using Json = nlohmann::ordered_json;

// The exact format name an import requires. Together with the version and the 32 MiB size cap (32u
// << 20), it decides what counts as a shelf file.
constexpr std::string_view kFormatName = "tavelin-shelf";
// Version 2 names each book's site by its identity (site_identity.h);
// version 1 by the address the site had when the file was written.
constexpr int kFormatVersion = 2;
// A shelf file is small; anything far larger is not one.
constexpr std::size_t kMaxShelfFileBytes = 32u << 20;
// Times are seconds since 1970; anything past 2100-01-01 is not a real one.
constexpr std::int64_t kLatestTime = 4'102'444'800;

// The text as GBK, or nothing when GBK cannot hold it as it is (a character
// outside GBK, a zero byte): stored changed, two different ids could become
// one.
std::optional<GbkText> ExactGbk(const std::string& utf8) {
  if (utf8.find('\0') != std::string::npos) return std::nullopt;
  GbkText gbk = Utf8ToGbk(utf8);
  // The round trip must give back the same UTF-8. If a character was replaced or dropped on the
  // way, the text is refused.
  if (GbkToUtf8(gbk) != utf8) return std::nullopt;
  return gbk;
}

// One book as read from the file, already in GBK. onShelf defaults to true when the file omits it,
// and the progress fields are used only when hasProgress is set.
struct ShelfEntry {
  GbkText site, bookId, title, author, cover;
  bool onShelf = true;
  std::int64_t addedAt = 0, lastReadAt = 0;
  bool hasProgress = false;
  GbkText chapterId, chapterTitle;
  std::int64_t chapterIndex = 0;
  double fraction = 0;
  std::int64_t updatedAt = 0;
};

// Reads one book of the file; false with `problem` (UTF-8) when a field is
// missing or of the wrong type.
bool ReadEntry(const Json& book, ShelfEntry& entry, std::string& problem) {
  if (!book.is_object()) {
    problem = "不是对象";
    return false;
  }
  // A missing optional text leaves its field untouched (empty). A present field must be a string
  // that survives the GBK round trip, and a required one must also be non-empty.
  auto text = [&](const Json& object, const char* name, GbkText& out, bool required) {
    const auto found = object.find(name);
    if (found == object.end()) {
      if (required) problem = std::string("缺少 ") + name;
      return !required;
    }
    if (!found->is_string()) {
      problem = std::string(name) + " 应为文字";
      return false;
    }
    const std::string& value = found->get_ref<const std::string&>();
    if (required && value.empty()) {
      problem = std::string(name) + " 不能为空";
      return false;
    }
    const std::optional<GbkText> gbk = ExactGbk(value);
    if (!gbk) {
      problem = std::string(name) + " 含有无法原样保存的字符（GBK 以外的字符或零字节）";
      return false;
    }
    out = *gbk;
    return true;
  };
  // Fields whose names end in "At" are times and must lie in 0..kLatestTime. For example, addedAt
  // -1 or 5000000000 is refused. chapterIndex has its own range check further down.
  auto integer = [&](const Json& object, const char* name, std::int64_t& out, bool required) {
    const auto found = object.find(name);
    if (found == object.end()) {
      if (required) problem = std::string("缺少 ") + name;
      return !required;
    }
    if (!found->is_number_integer()) {
      problem = std::string(name) + " 应为整数";
      return false;
    }
    out = found->get<std::int64_t>();
    if (std::string_view(name).ends_with("At") && (out < 0 || out > kLatestTime)) {
      problem = std::string(name) + " 不是有效的时间";
      return false;
    }
    return true;
  };
  if (!text(book, "site", entry.site, true) || !text(book, "id", entry.bookId, true) ||
      !text(book, "title", entry.title, false) || !text(book, "author", entry.author, false) ||
      !text(book, "cover", entry.cover, false) || !integer(book, "addedAt", entry.addedAt, false) ||
      !integer(book, "lastReadAt", entry.lastReadAt, false))
    return false;
  // A well-formed string is still refused unless IsBookId accepts it.
  if (!IsBookId(entry.bookId)) {
    problem = "id 应为书号（只含数字）";
    return false;
  }
  if (const auto shelf = book.find("onShelf"); shelf != book.end()) {
    if (!shelf->is_boolean()) {
      problem = "onShelf 应为 true 或 false";
      return false;
    }
    entry.onShelf = shelf->get<bool>();
  }
  const auto progress = book.find("progress");
  // A missing or null progress means no progress. Anything else must be a complete object.
  if (progress == book.end() || progress->is_null()) return true;
  if (!progress->is_object()) {
    problem = "progress 应为对象";
    return false;
  }
  entry.hasProgress = true;
  if (!text(*progress, "chapterId", entry.chapterId, true) ||
      !text(*progress, "chapterTitle", entry.chapterTitle, false) ||
      !integer(*progress, "chapterIndex", entry.chapterIndex, true) ||
      !integer(*progress, "updatedAt", entry.updatedAt, true))
    return false;
  const auto fraction = progress->find("fraction");
  // fraction must be present, numeric, finite and within 0..1. For example, 0.5 is taken, while
  // 1.2 and NaN are refused.
  if (fraction == progress->end() || !fraction->is_number() ||
      !std::isfinite(fraction->get<double>()) || fraction->get<double>() < 0 ||
      fraction->get<double>() > 1) {
    problem = "fraction 应为 0 到 1 之间的数";
    return false;
  }
  entry.fraction = fraction->get<double>();
  // The index may range from 0 to 10,000,000.
  if (entry.chapterIndex < 0 || entry.chapterIndex > 10'000'000) {
    problem = "chapterIndex 超出范围";
    return false;
  }
  return true;
}

// The whole file read into entries, or a reason (GBK) why it is not a shelf file.
std::optional<std::vector<ShelfEntry>> ParseShelf(std::string_view text, GbkText* error) {
  // Every refusal puts the same GBK heading before the converted UTF-8 reason and gives nullopt.
  auto refuse = [&](const std::string& reasonUtf8) {
    if (error != nullptr) *error = "不是有效的书架文件: "_gbk + Utf8ToGbk(reasonUtf8);
    return std::nullopt;
  };
  // Parsing without exceptions yields a discarded value on malformed input, which is tested next.
  const Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return refuse("不是 JSON");
  if (!document.is_object()) return refuse("顶层应为对象");
  const auto format = document.find("format");
  if (format == document.end() || *format != kFormatName)
    return refuse("format 不是 tavelin-shelf");
  const auto version = document.find("version");
  // The version must be a whole number of at least 1, compared as a double. So 2 and 2.0 pass,
  // while 1.5 or 0 is refused.
  if (version == document.end()) return refuse("缺少 version");
  // 1 and 1.0 are the same number.
  if (!version->is_number() || version->get<double>() != std::floor(version->get<double>()) ||
      version->get<double>() < 1)
    return refuse("version 应为正整数");
  // A newer version is refused outright, and the message quotes it as written.
  if (version->get<double>() > kFormatVersion)
    return refuse("version " + version->dump() + " 比本程序的新");
  const auto books = document.find("books");
  if (books == document.end() || !books->is_array()) return refuse("books 应为数组");
  // Below version 2, each site field is an address of its moment and is mapped through
  // StoredSiteIdentity. Version 2 sites go through SiteIdentity.
  const bool addressesOfTheMoment = version->get<double>() < 2;
  std::vector<ShelfEntry> entries;
  entries.reserve(books->size());
  for (std::size_t i = 0; i < books->size(); ++i) {
    ShelfEntry entry;
    std::string problem;
    // The first bad book stops the whole parse. The message numbers books from 1.
    if (!ReadEntry((*books)[i], entry, problem))
      return refuse("第 " + std::to_string(i + 1) + " 本书: " + problem);
    entry.site =
        addressesOfTheMoment ? StoredSiteIdentity(entry.site) : SiteIdentity(entry.site, false);
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool MergeEntry(SqliteDb& db, const ShelfEntry& entry) {
  // Unlike SaveBook, non-empty stored texts win over the file. on_shelf takes the larger value, so
  // an import never takes a book off the shelf. added_at takes the file's time only when the
  // stored one is 0, or the file's is non-zero and earlier: stored 500 with file 300 gives 300,
  // and file 0 keeps 500.
  Statement book(db, R"sql(
INSERT INTO books (site, book_id, title, author, cover_url, on_shelf, added_at, last_read_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
ON CONFLICT (site, book_id) DO UPDATE SET
  title = CASE WHEN length(title) = 0 THEN excluded.title ELSE title END,
  author = CASE WHEN length(author) = 0 THEN excluded.author ELSE author END,
  cover_url = CASE WHEN length(cover_url) = 0 THEN excluded.cover_url ELSE cover_url END,
  on_shelf = max(on_shelf, excluded.on_shelf),
  added_at = CASE WHEN added_at = 0 OR (excluded.added_at > 0 AND excluded.added_at < added_at)
                  THEN excluded.added_at ELSE added_at END,
  last_read_at = max(last_read_at, excluded.last_read_at))sql");
  book.Bind(1, entry.site)
      .Bind(2, entry.bookId)
      .Bind(3, entry.title)
      .Bind(4, entry.author)
      .Bind(5, entry.cover)
      .Bind(6, entry.onShelf)
      .Bind(7, entry.addedAt)
      .Bind(8, entry.lastReadAt);
  // A failed book write returns before progress is touched, and the caller then skips the commit.
  if (!book.Run()) return false;
  if (!entry.hasProgress) return true;
  // Progress is replaced only when the file's updatedAt is strictly newer; an equal time keeps the
  // stored row.
  Statement progress(db, R"sql(
INSERT INTO progress (site, book_id, chapter_id, chapter_title, chapter_index, fraction, updated_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)
ON CONFLICT (site, book_id) DO UPDATE SET
  chapter_id = excluded.chapter_id, chapter_title = excluded.chapter_title,
  chapter_index = excluded.chapter_index, fraction = excluded.fraction,
  text_offset = excluded.text_offset, updated_at = excluded.updated_at
WHERE excluded.updated_at > progress.updated_at)sql");
  progress.Bind(1, entry.site)
      .Bind(2, entry.bookId)
      .Bind(3, entry.chapterId)
      .Bind(4, entry.chapterTitle)
      .Bind(5, entry.chapterIndex)
      .Bind(6, entry.fraction)
      .Bind(7, entry.updatedAt);
  return progress.Run();
}

}  // namespace

std::string ExportShelfJson(LibraryStore& store, GbkText* error) {
  return store.WithDb([&](SqliteDb& db) -> std::string {
    Json books = Json::array();
    // The LEFT JOIN keeps books without progress. Their progress columns are null, and the
    // chapter_id null test below uses that to leave the progress object out.
    Statement statement(db, R"sql(
SELECT b.site, b.book_id, b.title, b.author, b.cover_url, b.on_shelf, b.added_at, b.last_read_at,
       p.chapter_id, p.chapter_title, p.chapter_index, p.fraction, p.updated_at
FROM books b LEFT JOIN progress p ON p.site = b.site AND p.book_id = b.book_id
ORDER BY b.site, b.book_id)sql");
    while (statement.Step()) {
      // Every text column is converted from GBK to UTF-8 for the file.
      Json book = {
          {"site", GbkToUtf8(statement.Bytes(0))},  {"id", GbkToUtf8(statement.Bytes(1))},
          {"title", GbkToUtf8(statement.Bytes(2))}, {"author", GbkToUtf8(statement.Bytes(3))},
          {"cover", GbkToUtf8(statement.Bytes(4))}, {"onShelf", statement.Integer(5) != 0},
          {"addedAt", statement.Integer(6)},        {"lastReadAt", statement.Integer(7)}};
      if (!statement.IsNull(8)) {
        book["progress"] = {{"chapterId", GbkToUtf8(statement.Bytes(8))},
                            {"chapterTitle", GbkToUtf8(statement.Bytes(9))},
                            {"chapterIndex", statement.Integer(10)},
                            {"fraction", statement.Real(11)},
                            {"updatedAt", statement.Integer(12)}};
      }
      books.push_back(std::move(book));
    }
    // A failure part-way gives an empty string. ExportShelfFile reads that as the failure sign,
    // since a successful export is never empty.
    if (statement.Failed()) {
      NoteLibraryError(db, error);
      return std::string();
    }
    // Dumped with a two-space indent, non-ASCII kept as is, and a final line end.
    const Json document = {
        {"format", kFormatName}, {"version", kFormatVersion}, {"books", std::move(books)}};
    // Invalid sequences were already replaced while converting.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  });
}

bool ImportShelfJson(LibraryStore& store, std::string_view json, int* imported, GbkText* error) {
  const std::optional<std::vector<ShelfEntry>> entries = ParseShelf(json, error);
  if (!entries) return false;
  const bool ok = store.WithDb([&](SqliteDb& db) {
    Transaction transaction(db);
    // A transaction that did not begin counts as the first failed write.
    bool written = transaction.ok();
    for (const ShelfEntry& entry : *entries) {
      // Merging stops at the first failed entry, and the transaction is then not committed.
      if (!written) break;
      written = MergeEntry(db, entry);
    }
    if (!written || !transaction.Commit()) {
      NoteLibraryError(db, error);
      return false;
    }
    return true;
  });
  // On success, imported is the number of entries in the file, whether or not each one changed
  // anything.
  if (ok && imported != nullptr) *imported = static_cast<int>(entries->size());
  return ok;
}

bool ExportShelfFile(LibraryStore& store, const GbkText& path, GbkText* error) {
  GbkText storeError;
  const std::string json = ExportShelfJson(store, &storeError);
  // Empty JSON means the store failed, and its error is passed on.
  if (json.empty()) {
    if (error != nullptr) *error = storeError;
    return false;
  }
  if (!WriteWholeFile(path, json)) {
    if (error != nullptr) *error = "无法写入文件 "_gbk + path;
    return false;
  }
  return true;
}

bool ImportShelfFile(LibraryStore& store, const GbkText& path, int* imported, GbkText* error) {
  // The file is read with the size cap. Any failure to get its bytes is reported as an unreadable
  // file.
  const std::optional<ByteString> bytes = ReadWholeFile(path, kMaxShelfFileBytes);
  if (!bytes) {
    if (error != nullptr) *error = "无法读取文件 "_gbk + path;
    return false;
  }
  // Parse and merge errors come back from ImportShelfJson unchanged.
  return ImportShelfJson(store, *bytes, imported, error);
}
