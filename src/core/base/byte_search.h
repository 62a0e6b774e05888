#pragma once

// Searching bytes at the speed of a plain memory scan, with Latin letters
// (A-Z, a-z) compared exactly or without regard to case.
//
// Two bytes of the sought text are chosen as probes, seldom ones where it has
// them, and sixteen starts at a time are tested on just those two bytes (a
// letter probe that ignores case is compared with the 0x20 bit set on both
// sides, which also lets "@" pass for "`" and so on); only the few starts
// that pass are compared in full. The filter never drops a true match, so the
// results are those of the plain comparison. Unlike memmem it prepares
// nothing per call but the two probes, so it is also quick on the short
// texts of a list row.

#include <cstddef>
#include <string_view>

// How a StartFilter treats Latin letters.
enum class LetterCase {
  kExact,                 // every byte exact
  kIgnored,               // letters folded, wherever they are
  kIgnoredInSingleBytes,  // letters folded, except the two halves of a
                          // double-byte character (a byte of 0x80 or above
                          // and the byte after it), as FindText compares
};

// Start offsets in a text at which a sought text may occur: a filter on two
// bytes of it, not a full comparison.
class StartFilter {
 public:
  // `sought` must not be empty.
  StartFilter(std::string_view sought, LetterCase letterCase);

  // The first start in [from, end - size of sought] whose probe bytes match,
  // or npos. Reads only bytes of text[from, end); `end` must not exceed the
  // size of the text.
  size_t Next(std::string_view text, size_t from, size_t end) const;

 private:
  size_t size_;
  size_t firstAt_ = 0;                             // offset of the first probe in the sought text
  size_t secondAt_ = 0;                            // offset of the second probe
  unsigned char firstMask_ = 0, firstByte_ = 0;    // a start passes when
  unsigned char secondMask_ = 0, secondByte_ = 0;  // (byte | mask) == byte_
};

// Byte offset of the first occurrence of `sought` at or after `from`, npos
// when there is none. Raw bytes: double-byte characters are not walked, so a
// match may begin on the second half of one. An empty `sought` is found at
// `from` when `from` is within the text (at its end included).
size_t FindBytes(std::string_view text, std::string_view sought, size_t from = 0);

// The same with every Latin letter of the text and of `sought` folded.
size_t FindBytesIgnoringCase(std::string_view text, std::string_view sought, size_t from = 0);
