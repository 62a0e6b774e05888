// Plain text out of the site's chapter HTML: what the TXT and EPUB exports
// write and what the full-text index holds.

#include "scrape/chapter_plain_text.h"

#include <array>

#include "scrape/character_references.h"

namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text` at `at` begins with `word` (lower case), Latin letters
// compared without regard to case.
bool StartsWithWord(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (AsciiLower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// Where the first case-blind `sought` (lower case, starting with an ASCII
// byte below 0x40, so never the second byte of a double-byte character) at or
// after `from` begins; npos when there is none.
std::size_t FindFolded(std::string_view text, std::string_view sought, std::size_t from) {
  for (std::size_t at = text.find(sought.front(), from); at != std::string_view::npos;
       at = text.find(sought.front(), at + 1)) {
    if (StartsWithWord(text, at, sought)) return at;
  }
  return std::string_view::npos;
}

// Elements whose content is not text: dropped with everything inside.
constexpr std::array<std::string_view, 2> kDroppedElements = {"script", "style"};

// Elements that begin and end a line.
constexpr std::array<std::string_view, 27> kBlockElements = {
    "address", "article", "blockquote", "br",  "center",  "dd",    "div", "dl",     "dt",
    "footer",  "h1",      "h2",         "h3",  "h4",      "h5",    "h6",  "header", "hr",
    "li",      "ol",      "p",          "pre", "section", "table", "td",  "tr",     "ul"};

// The end of the tag that starts at `at` (the position after its ">"), quoted
// attribute values skipped; the text's end when the tag is not closed.
std::size_t TagEnd(std::string_view text, std::size_t at) {
  char quote = 0;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return text.size();
}

// The lower-case name of the tag at `at` ("p" for "<P class=x>", "p" for
// "</p>").
std::string TagName(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  if (i < text.size() && text[i] == '/') ++i;
  std::string name;
  while (i < text.size() && (IsAsciiLetter(text[i]) || (text[i] >= '0' && text[i] <= '9'))) {
    name += AsciiLower(text[i++]);
  }
  return name;
}

// `text` without markup: dropped elements and comments gone, a line feed for
// every block tag, other tags removed. A "<" that begins no tag (not followed
// by a letter, "/", "!" or "?") is text.
GbkText WithoutMarkup(std::string_view text) {
  GbkText out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // A double-byte character is copied whole: its second byte is never
      // taken for markup.
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    const bool tagStart = c == '<' && i + 1 < text.size() &&
                          (IsAsciiLetter(text[i + 1]) || text[i + 1] == '/' || text[i + 1] == '!' ||
                           text[i + 1] == '?');
    if (!tagStart) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (text.substr(i, 4) == "<!--") {
      const std::size_t end = text.find("-->", i + 4);
      i = end == std::string_view::npos ? text.size() : end + 3;
      continue;
    }
    const std::string name = TagName(text, i);
    const std::size_t end = TagEnd(text, i);
    const bool closing = text[i + 1] == '/';
    bool dropped = false;
    for (std::string_view element : kDroppedElements) {
      if (!closing && name == element) {
        const std::size_t close = FindFolded(text, "</" + std::string(element), end);
        i = close == std::string_view::npos ? text.size() : TagEnd(text, close);
        dropped = true;
        break;
      }
    }
    if (dropped) continue;
    for (std::string_view element : kBlockElements) {
      if (name == element) {
        out += '\n';
        break;
      }
    }
    i = end;
  }
  return out;
}

bool IsFullWidthSpace(std::string_view line, std::size_t at) {
  return line.substr(at, 2) == "\xA1\xA1";
}

// `line` without blanks, tabs and full-width spaces at either end, and
// without control bytes (which XML cannot hold either).
GbkText TrimmedLine(std::string_view line) {
  GbkText clean;
  clean.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0x80 && i + 1 < line.size()) {
      clean.append(line.substr(i, 2));
      ++i;
    } else if (c == '\t') {
      clean += ' ';
    } else if (c >= 0x20 && c != 0x7F) {
      clean += static_cast<char>(c);
    }
  }
  // Characters are walked from the front, so a full-width space found at the
  // back is a whole character and not the second half of another one.
  std::size_t begin = 0;
  while (begin < clean.size()) {
    if (clean[begin] == ' ') {
      ++begin;
    } else if (IsFullWidthSpace(clean, begin)) {
      begin += 2;
    } else {
      break;
    }
  }
  std::size_t end = begin;  // the end of the last character that is no space
  for (std::size_t i = begin; i < clean.size();) {
    const std::size_t width = static_cast<unsigned char>(clean[i]) >= 0x80 ? 2 : 1;
    if (clean[i] != ' ' && !IsFullWidthSpace(clean, i)) end = i + width;
    i += width;
  }
  return clean.substr(begin, end - begin);
}

}  // namespace

GbkTextList ChapterParagraphs(std::string_view fragment) {
  const GbkText text = DecodeCharacterReferences(WithoutMarkup(fragment));
  GbkTextList paragraphs;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    GbkText line = TrimmedLine(std::string_view(text).substr(start, end - start));
    if (!line.empty()) paragraphs.push_back(std::move(line));
    start = end + 1;
  }
  return paragraphs;
}

GbkText ChapterBodyText(std::string_view fragment) {
  GbkText body;
  for (const GbkText& paragraph : ChapterParagraphs(fragment)) {
    body += "\xA1\xA1\xA1\xA1";  // two full-width spaces
    body += paragraph;
    body += '\n';
  }
  return body;
}

GbkText PlainTitle(std::string_view title) {
  GbkText line;
  for (const GbkText& part : ChapterParagraphs(title)) {
    if (!line.empty()) line += ' ';
    line += part;
  }
  return line;
}
