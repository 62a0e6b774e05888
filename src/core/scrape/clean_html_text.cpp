#include "scrape/clean_html_text.h"

#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/byte_search.h"

// The steps run one after another over the whole text, each copying what it
// keeps into one of two buffers that take turns, so that a call allocates
// twice however many steps there are; a step that finds nothing to remove
// copies nothing. The busy steps (tags, references, line breaks) copy sixteen
// bytes at a time up to the next byte that can start a removal.

namespace {

constexpr size_t kBlock = 16;

// Memory a step writes into: room for its input and one block more, so that
// a block may be stored whole past the last byte kept. Grows, never shrinks;
// the steps' inputs only shrink, so it is allocated once.
class StepBuffer {
 public:
  char* Room(size_t size) {
    if (capacity_ < size + kBlock) {
      data_ = std::make_unique_for_overwrite<char[]>(size + kBlock);
      capacity_ = size + kBlock;
    }
    return data_.get();
  }

 private:
  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
};

// Appends the bytes a step keeps. It never holds more bytes than the step has
// read of its input, which is what makes the block stores safe.
class KeptBytes {
 public:
  explicit KeptBytes(char* out) : out_(out) {}

  void Append(std::string_view bytes) {
    std::memcpy(out_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  void Put(char byte) { out_[size_++] = byte; }

  // Appends text[from, stop) where stop is the offset of the first `wanted`
  // byte at or after `from` (the size of the text when there is none), and
  // returns stop.
  size_t CopyUntil(std::string_view text, size_t from, char wanted) {
#if defined(__SSE2__)
    const __m128i sought = _mm_set1_epi8(wanted);
    while (text.size() - from >= kBlock) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out_ + size_), block);
      const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, sought)));
      if (hits) {
        const size_t k = static_cast<size_t>(__builtin_ctz(hits));
        size_ += k;
        return from + k;
      }
      size_ += kBlock;
      from += kBlock;
    }
#endif
    const size_t at = text.find(wanted, from);
    const size_t stop = at == std::string_view::npos ? text.size() : at;
    Append(text.substr(from, stop - from));
    return stop;
  }

  size_t size() const {
    return size_;
  }

 private:
  char* out_;
  size_t size_ = 0;
};

// Remembers its last answer, so that asking again from a later place that
// does not pass that answer costs nothing. Asked with growing offsets, it
// reads every byte of the text about once.
class ForwardFinder {
 public:
  ForwardFinder(std::string_view text, std::string_view sought, bool ignoreCase)
      : text_(text), sought_(sought), ignoreCase_(ignoreCase) {}

  size_t From(size_t from) {
    if (asked_ && from >= lastFrom_ && (hit_ == std::string_view::npos || from <= hit_))
      return hit_;
    asked_ = true;
    lastFrom_ = from;
    hit_ =
        ignoreCase_ ? FindBytesIgnoringCase(text_, sought_, from) : FindBytes(text_, sought_, from);
    return hit_;
  }

 private:
  std::string_view text_;
  std::string_view sought_;
  bool ignoreCase_;
  bool asked_ = false;
  size_t lastFrom_ = 0;
  size_t hit_ = std::string_view::npos;
};

// Removes every match of open[^\f]*?close, letter case ignored. Each step
// below tells whether it removed anything; when it did not, what it kept is
// incomplete and the caller goes on with its input.
bool RemoveBlocks(std::string_view text, std::string_view open, std::string_view close,
                  KeptBytes& out) {
  ForwardFinder opens(text, open, true);
  ForwardFinder closes(text, close, true);
  ForwardFinder formFeeds(text, "\f", false);
  bool removed = false;
  size_t copied = 0;
  size_t search = 0;
  for (;;) {
    const size_t a = opens.From(search);
    if (a == std::string_view::npos) break;
    const size_t innerStart = a + open.size();
    const size_t b = closes.From(innerStart);
    // No closing after this opening: none after any later opening either.
    if (b == std::string_view::npos) break;
    const size_t f = formFeeds.From(innerStart);
    if (f != std::string_view::npos && f < b) {
      // Every opening before the form feed would have to cross it.
      search = f + 1;
      continue;
    }
    out.Append(text.substr(copied, a - copied));
    removed = true;
    copied = b + close.size();
    search = copied;
  }
  if (removed) out.Append(text.substr(copied));
  return removed;
}

// Removes every match of <.*?>: each "<" up to the first ">" after it. A "<"
// without a ">" after it ends the step, as no later "<" has one either.
bool RemoveTags(std::string_view text, KeptBytes& out) {
  bool removed = false;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = out.CopyUntil(text, at, '<');
    if (open == text.size()) break;
    const size_t close = text.find('>', open + 1);
    if (close == std::string_view::npos) {
      out.Append(text.substr(open));
      break;
    }
    removed = true;
    at = close + 1;
  }
  return removed;
}

bool IsReferenceLetter(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '|';
}

// Removes every match of &[a-z|A-Z]{2,5};  As ";" is not in the class, a
// match is an "&", a run of two to five class bytes and a ";" right after it.
bool RemoveNamedReferences(std::string_view text, KeptBytes& out) {
  bool removed = false;
  size_t at = 0;
  while (at < text.size()) {
    const size_t amp = out.CopyUntil(text, at, '&');
    if (amp == text.size()) break;
    size_t run = 0;
    while (run < 6 && amp + 1 + run < text.size() && IsReferenceLetter(text[amp + 1 + run])) ++run;
    const size_t semicolon = amp + 1 + run;
    if (run >= 2 && run <= 5 && semicolon < text.size() && text[semicolon] == ';') {
      removed = true;
      at = semicolon + 1;
    } else {
      out.Put('&');
      at = amp + 1;
    }
  }
  return removed;
}

// Removes every occurrence of `sought` that FindText finds, left to right
// without overlap, as ReplaceSubtext replaces them with nothing: each search
// starts where the last occurrence ended, counting characters from there.
bool RemoveText(std::string_view text, std::string_view sought, bool ignoreCase, KeptBytes& out) {
  bool removed = false;
  size_t copied = 0;
  for (;;) {
    const int at = FindText(text.substr(copied), sought, 1, ignoreCase);
    if (at == -1) break;
    out.Append(text.substr(copied, static_cast<size_t>(at) - 1));
    removed = true;
    copied += static_cast<size_t>(at) - 1 + sought.size();
  }
  if (removed) out.Append(text.substr(copied));
  return removed;
}

bool IsRegexSpace(unsigned char b) {
  return b == ' ' || (b >= '\t' && b <= '\r');
}

// Removes every match of \n\s*\r: at a line feed, the white space run that
// follows is taken back to its last carriage return. A run without one
// cannot match from any line feed inside it either, so the scan skips it.
bool RemoveBlankLineRuns(std::string_view text, KeptBytes& out) {
  bool removed = false;
  size_t at = 0;
  while (at < text.size()) {
    const size_t lineFeed = out.CopyUntil(text, at, '\n');
    if (lineFeed == text.size()) break;
    size_t runEnd = lineFeed + 1;
    size_t lastCr = std::string_view::npos;
    while (runEnd < text.size() && IsRegexSpace(text[runEnd])) {
      if (text[runEnd] == '\r') lastCr = runEnd;
      ++runEnd;
    }
    if (lastCr != std::string_view::npos) {
      removed = true;
      at = lastCr + 1;
    } else {
      out.Append(text.substr(lineFeed, runEnd - lineFeed));
      at = runEnd;
    }
  }
  return removed;
}

}  // namespace

GbkText CleanHtmlText(std::string_view text) {
  if (text.size() < 100) return GbkText(text);
  StepBuffer buffers[2];
  size_t free = 0;  // the buffer that does not hold `current`
  std::string_view current = text;
  auto step = [&](auto remove) {
    KeptBytes kept(buffers[free].Room(current.size()));
    if (remove(current, kept)) {
      current = std::string_view(buffers[free].Room(current.size()), kept.size());
      free = 1 - free;
    }
  };
  step([](std::string_view t, KeptBytes& out) {
    return RemoveBlocks(t, "<script", "/script>", out);
  });
  step([](std::string_view t, KeptBytes& out) { return RemoveBlocks(t, "<!--", "-->", out); });
  step(
      [](std::string_view t, KeptBytes& out) { return RemoveBlocks(t, "<STYLE", "/STYLE>", out); });
  step(RemoveTags);
  step(RemoveNamedReferences);
  step([](std::string_view t, KeptBytes& out) {
    return RemoveText(t, "<td style=\"border-color:Silver;border-width:1px;border-style:so", true,
                      out);
  });
  step([](std::string_view t, KeptBytes& out) { return RemoveText(t, "\t", false, out); });
  step(RemoveBlankLineRuns);
  return GbkText(current);
}
