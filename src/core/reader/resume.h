#pragma once

// Where the reader goes back to, and when its place is recorded, as
// decisions on plain inputs. The window shows and scrolls, owns the timer
// and runs the library writes; these say what to do.

#include <cstdint>
#include <optional>

#include "library/reading_progress.h"
#include "reader/reader_book.h"

struct ResumeDecision {
  enum class Kind {
    kWait,     // the list is still coming and does not hold the chapter yet
    kOpen,     // open chapters[index] and scroll to `fraction`
    kNothing,  // the list is whole and has no such chapter, nor that many rows
  };
  Kind kind = Kind::kNothing;
  int index = -1;
  // Where in the chapter: the stored place when the chapter opened is the
  // stored one, its top (0, -1) when the stored chapter is gone from the
  // list and the one at its row opens instead.
  double fraction = 0;
  std::int64_t textOffset = -1;

  // The fraction to scroll to once the chapter's text length (in
  // characters, ChapterTextLength) is known: from the text offset when
  // both are known, otherwise `fraction`.
  double FractionFor(std::int64_t textLength) const;
};

// The chapter of `stored` is looked for by its number, at its stored row
// first. Gone from a whole list, the chapter at the same row opens, if the
// list is that long.
ResumeDecision DecideResume(const ReadingProgress& stored, const ReaderBook& book,
                            bool listComplete);

// What to record of the reader's place, and when.
class ProgressRecording {
 public:
  enum class Action {
    kNone,         // nothing to record
    kRecordNow,    // record Place() now
    kRecordLater,  // record Place() after a pause (the window's timer)
  };

  // Chapter `index` of `book` is shown, its plain text `textLength`
  // characters long (-1: not known); it scrolled to `restoreFraction` when
  // it was opened to go back to a place. Records at once. An index outside
  // the list, or a book without id, records nothing (and shows nothing).
  Action ChapterShown(const ReaderBook& book, int index, std::int64_t textLength,
                      std::optional<double> restoreFraction = std::nullopt);
  // The chapter shown scrolled to `fraction` of its page. Records after a
  // pause: once for any number of scrolls until the record is made
  // (Recorded), and never before a chapter is shown.
  Action Scrolled(double fraction);
  // The window closes (or the program ends): records at once when a
  // chapter was shown.
  Action Closing();
  // The record asked for was made; a scroll after it asks for another.
  void Recorded();

  // The place to record: the chapter shown (id, title, row), how far down
  // its page, and the text offset that makes, when the text length is
  // known. Nothing before a chapter is shown.
  std::optional<ReadingProgress> Place() const;
  // How far down its page the chapter shown is read (0 before any).
  double Fraction() const { return place_.fraction; }

 private:
  bool shown_ = false;
  bool later_ = false;  // a record after a pause is asked for and not made
  std::int64_t textLength_ = -1;
  ReadingProgress place_;
};
