#pragma once

// Searching bytes with Latin letters (A-Z, a-z) compared without regard to
// case, at the speed of a plain memory scan.
//
// A byte-by-byte comparison of every start costs a few nanoseconds a byte.
// Instead, two bytes of the sought text are chosen as probes and sixteen
// starts at a time are tested on just those two bytes (a letter probe is
// compared with the 0x20 bit set on both sides, which also lets "@" pass for
// "`" and so on); only the few starts that pass are compared in full. The
// filter never drops a true match, so the results are those of the plain
// comparison.

#include <cstddef>
#include <string_view>

// Start offsets in a text at which a sought text may occur ignoring case: a
// filter on two bytes of it, not a full comparison.
class CaselessCandidates {
 public:
  // `sought` must not be empty. With `exactHalves`, the two bytes of each
  // double-byte character of `sought` (a byte of 0x80 or above and the byte
  // after it) are taken to compare exactly, as FindText compares them; the
  // filter then holds a letter-like trail byte to its own case.
  CaselessCandidates(std::string_view sought, bool exactHalves);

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

// Byte offset of the first occurrence of `sought` at or after `from`, every
// Latin letter of the text and of `sought` folded, every other byte exact;
// npos when there is none. Raw bytes: double-byte characters are not walked,
// so a match may begin on the second half of one. An empty `sought` is found
// at `from` when `from` is within the text (at its end included).
size_t FindBytesIgnoringCase(std::string_view text, std::string_view sought, size_t from = 0);
