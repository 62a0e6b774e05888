/*
 * Splits GBK text into sentences in one pass over its characters. Characters first maps each
 * character to its bytes; then the main loop tracks where the current sentence began and hands
 * each finished range to add. add trims blanks and records the place and length in characters
 * along with the bytes. SentenceAt finds the sentence for a character place by binary search over
 * the starts, which rise with the index because sentences are emitted in text order.
 */
#include "listen/sentences.h"

#include <algorithm>
#include <string_view>

#include "base/gbk_literal.h"

namespace {

// One character of the text: where its bytes are.
struct Char {
  std::size_t byte = 0;
  std::size_t size = 1;
};

std::vector<Char> Characters(const GbkText& text) {
  std::vector<Char> chars;
  chars.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // A byte of 0x80 or more leads a two-byte character unless it is the text's last byte.
    const std::size_t size =
        static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size() ? 2 : 1;
    chars.push_back({i, size});
    i += size;
  }
  return chars;
}

bool IsOneOf(std::string_view c, std::initializer_list<const GbkText*> set) {
  return std::any_of(set.begin(), set.end(), [c](const GbkText* s) { return c == *s; });
}

bool IsLineBreak(std::string_view c) {
  return c == "\n" || c == "\r";
}

bool IsBlank(std::string_view c) {
  return c == " " || c == "\t" || IsLineBreak(c) || c == "　"_gbk;
}

bool IsWideEnd(std::string_view c) {
  return IsOneOf(c, {&"。"_gbk, &"！"_gbk, &"？"_gbk, &"…"_gbk, &"．"_gbk});
}

bool IsClosing(std::string_view c) {
  return c == "\"" || c == "'" || c == ")" ||
         IsOneOf(c, {&"」"_gbk, &"』"_gbk, &"”"_gbk, &"’"_gbk, &"）"_gbk, &"》"_gbk});
}

bool IsPause(std::string_view c) {
  return c == "," || c == ";" || c == ":" || IsBlank(c) ||
         IsOneOf(c, {&"，"_gbk, &"、"_gbk, &"；"_gbk, &"："_gbk, &"—"_gbk});
}

}  // namespace

std::vector<Sentence> SplitSentences(const GbkText& plainText, int longest) {
  longest = std::max(longest, 2);
  const std::vector<Char> chars = Characters(plainText);
  const auto at = [&](std::size_t i) {
    return std::string_view(plainText).substr(chars[i].byte, chars[i].size);
  };
  // A Western full stop ends a sentence only before a blank or the end, so
  // "3.14" and "www.example.org" stay whole.
  const auto isEnd = [&](std::size_t i) {
    const std::string_view c = at(i);
    if (IsWideEnd(c) || c == "!" || c == "?") return true;
    if (c != ".") return false;
    std::size_t next = i + 1;
    while (next < chars.size() && (at(next) == "." || IsClosing(at(next)))) ++next;
    return next == chars.size() || IsBlank(at(next));
  };

  std::vector<Sentence> sentences;
  const auto add = [&](std::size_t from, std::size_t to) {  // characters [from, to)
    while (from < to && IsBlank(at(from))) ++from;
    while (to > from && IsBlank(at(to - 1))) --to;
    if (from == to) return;
    const std::size_t firstByte = chars[from].byte;
    const std::size_t endByte = chars[to - 1].byte + chars[to - 1].size;
    sentences.push_back({static_cast<std::int64_t>(from), static_cast<std::int64_t>(to - from),
                         plainText.substr(firstByte, endByte - firstByte)});
  };

  std::size_t start = 0;
  std::size_t i = 0;
  while (i < chars.size()) {
    // Blanks before a sentence are not part of it and do not count towards
    // its bound.
    if (i == start && IsBlank(at(i))) {
      start = ++i;
      continue;
    }
    if (IsLineBreak(at(i))) {
      add(start, i);
      start = ++i;
      continue;
    }
    if (isEnd(i)) {
      std::size_t end = i + 1;
      while (end < chars.size() && (isEnd(end) || at(end) == ".")) ++end;
      while (end < chars.size() && IsClosing(at(end))) ++end;
      add(start, end);
      start = i = end;
      continue;
    }
    // For example, with longest 200 and start 0, a cut is made at i 199 if no end came first.
    if (i + 1 - start >= static_cast<std::size_t>(longest)) {
      // No end for `longest` characters: cut after the last pause in the
      // stretch's second half, else here.
      std::size_t cut = i + 1;
      // Searches from i back to just past the middle: with start 0 and longest 200, that is
      // positions 199 down to 101.
      for (std::size_t j = i; j > start + static_cast<std::size_t>(longest) / 2; --j) {
        if (IsPause(at(j))) {
          cut = j + 1;
          break;
        }
      }
      // Closing marks right after the cut stay with the piece before it.
      while (cut < chars.size() && IsClosing(at(cut))) ++cut;
      add(start, cut);
      // Both start and i jump to the cut, so scanning goes on after it as a new sentence.
      start = i = cut;
      continue;
    }
    ++i;
  }
  // Whatever follows the last end is a sentence too; add drops it if it is blanks only.
  add(start, chars.size());
  return sentences;
}

std::size_t SentenceAt(const std::vector<Sentence>& sentences, std::int64_t offset) {
  if (sentences.empty()) return 0;
  const auto after = std::upper_bound(
      sentences.begin(), sentences.end(), offset,
      [](std::int64_t o, const Sentence& s) { return o < s.start; });  // first starting after
  if (after == sentences.begin()) return 0;
  const auto holding = std::prev(after);
  if (offset < holding->start + holding->length) {
    return static_cast<std::size_t>(holding - sentences.begin());
  }
  // An offset in the blanks after the last sentence belongs to the last sentence.
  if (after == sentences.end()) return sentences.size() - 1;
  return static_cast<std::size_t>(after - sentences.begin());
}
