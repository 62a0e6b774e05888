/*
 * Cleans chapter texts and titles as they leave the library. A chapter's GBK HTML fragment is
 * split into paragraphs, turned into UTF-8 lines joined by newlines, and passed with the rules and
 * the script conversion through CleanText. The cleaned lines are then rebuilt as indented
 * paragraphs separated by double line breaks and converted back through Utf8ToGb18030.
 * CleanChapterForReading reads the rules and the conversion from the store on each call.
 * CleanExportSource wraps an export source's chapter reader so that each chapter is cleaned only
 * when it is read.
 */
#include "clean/clean_export.h"

#include <memory>
#include <utility>

#include "base/charset.h"
#include "clean/rule_store.h"
#include "scrape/chapter_plain_text.h"

namespace {

// `text` as HTML text: the characters that markup gives a meaning escaped.
std::string Escaped(std::string_view text) {
  // Only &, < and > are escaped: the result is placed as element text, never inside an attribute.
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace

GbkText CleanChapterFragment(std::string_view fragment, const std::vector<CleanRule>& rules,
                             const BookKey& book, ScriptConversion conversion) {
  std::string text;
  for (const GbkText& paragraph : ChapterParagraphs(fragment)) {
    if (!text.empty()) text += '\n';
    text += GbkToUtf8(paragraph);
  }
  const CleanResult cleaned = CleanText(text, rules, book, RuleTarget::kText, conversion);
  // In the site's own form: each paragraph indented, an empty line between.
  std::string html;
  std::size_t start = 0;
  // Using <= lets an empty cleaned text still give one empty indented paragraph, and lets a
  // trailing newline give a final empty one. For "a\nb", end=1 adds "a"; start=2, end=3 adds the
  // breaks and "b"; start=4 then ends the loop.
  while (start <= cleaned.text.size()) {
    std::size_t end = cleaned.text.find('\n', start);
    if (end == std::string::npos) end = cleaned.text.size();
    if (!html.empty()) html += "<br />\n<br />\n";
    html += "&nbsp;&nbsp;&nbsp;&nbsp;" +
            Escaped(std::string_view(cleaned.text).substr(start, end - start));
    start = end + 1;
  }
  return Utf8ToGb18030(html);
}

GbkText CleanTitle(std::string_view title, const std::vector<CleanRule>& rules, const BookKey& book,
                   ScriptConversion conversion) {
  const CleanResult cleaned =
      CleanText(GbkToUtf8(PlainTitle(title)), rules, book, RuleTarget::kTitles, conversion);
  // Escaped after cleaning so that anything the rules put in reads as plain text in the HTML
  // title.
  return Utf8ToGb18030(Escaped(cleaned.text));
}

std::optional<GbkText> CleanChapterForReading(LibraryStore& store, const BookKey& book,
                                              std::string_view fragment) {
  const std::optional<std::vector<CleanRule>> rules = LoadCleanRules(store);
  const ScriptConversion conversion = LoadScriptConversion(store);
  if (!rules || !CleaningChangesAnything(*rules, book, RuleTarget::kText, conversion)) {
    return std::nullopt;
  }
  return CleanChapterFragment(fragment, *rules, book, conversion);
}

void CleanExportSource(ExportSource& source, std::vector<CleanRule> rules, const BookKey& book,
                       ScriptConversion conversion) {
  const bool text = CleaningChangesAnything(rules, book, RuleTarget::kText, conversion);
  const bool titles = CleaningChangesAnything(rules, book, RuleTarget::kTitles, conversion);
  if (titles) {
    for (ExportListEntry& entry : source.entries) {
      entry.title = CleanTitle(entry.title, rules, book, conversion);
    }
  }
  if (conversion != ScriptConversion::kOff) {
    // An empty rule list leaves only the conversion to act on the book's title and author.
    source.book.title = CleanTitle(source.book.title, {}, book, conversion);
    source.book.author = CleanTitle(source.book.author, {}, book, conversion);
  }
  // Without a text rule that changes anything, or without a chapter reader, the source's reader is
  // left as it is.
  if (!text || !source.chapterText) return;
  // The closure holds the rules through a shared pointer, so copies of the std::function share one
  // list instead of each copying it.
  auto shared = std::make_shared<const std::vector<CleanRule>>(std::move(rules));
  source.chapterText = [read = std::move(source.chapterText), shared, book,
                        conversion](std::size_t index) -> std::optional<GbkText> {
    std::optional<GbkText> fragment = read(index);
    // A chapter the wrapped reader cannot give stays absent rather than coming out as an empty
    // cleaned text.
    if (!fragment) return std::nullopt;
    return CleanChapterFragment(*fragment, *shared, book, conversion);
  };
}
