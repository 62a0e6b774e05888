#pragma once

// Listening: a chapter read aloud by the speech service, sentence by
// sentence, on into the next chapters. This decides what the service is
// given and when, which sentence is being read (from the marks the service
// reports as its voice reaches them: never from a timer), when the next
// chapter is asked for, where the sleep timer stops and where the book ends.
// It has no timers and no service of its own: every call that needs the time
// takes it (ms), and what the service must do is collected as orders the
// caller takes (TakeOrders) and carries out in order, so a test drives it
// with a clock and marks of its own.
//
// Marks: every sentence given to the service is preceded by a mark whose name
// is a number, and each chapter's speech ends with one more mark. Numbers are
// never given twice: each time speech is given anew (after a cancel) the
// chapters get fresh numbers, so a mark of cancelled speech that still
// arrives is recognised and ignored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/gbk_text.h"
#include "listen/sentences.h"

class Listening final {
 public:
  // The next chapter is asked for when this many sentences or fewer of the
  // current one are left, so it is there before the voice reaches the end.
  static constexpr std::size_t kAskAheadSentences = 8;

  enum class State {
    kOff,
    kSpeaking,
    kPaused,             // the user paused (or the window was hidden)
    kWaitingForChapter,  // the chapter is read; the next one is not here yet
  };
  // Why listening is off.
  enum class Ending { kNone, kStopped, kSleep, kEndOfBook, kFailed };
  enum class Sleep { kNone, kAfterMinutes, kAfterChapters, kEndOfChapter };

  // What the service and the caller must do, in this order: silence what the
  // service is saying, give it `speak` (SSML documents, queued one after the
  // other), ask for the chapter after the current one; `chapterEntered` says
  // the voice went on into the next chapter (the caller shows it).
  struct Orders {
    bool cancel = false;
    std::vector<std::string> speak;
    bool askNextChapter = false;
    bool chapterEntered = false;
  };
  Orders TakeOrders();

  // Starts reading chapter `chapter` (the caller's number for it; the reader
  // uses the chapter's index) whose plain text is `plainText`, at the
  // sentence holding character `offset`. A chapter with no sentences is read
  // as at once done.
  void Start(std::int64_t nowMs, std::int64_t chapter, const GbkText& plainText,
             std::int64_t offset);
  // Stops: the service is silenced; the place stays where it was.
  void Stop();
  void Pause();
  // Goes on from the start of the sentence that was being read.
  void Resume(std::int64_t nowMs);
  // The sentence before or after the current one (the next chapter's first
  // after the last, once it is here); paused, only the place moves.
  void PreviousSentence();
  void NextSentence();

  // The sleep timer: stop after `amount` minutes (from now), after `amount`
  // chapters are read to their end, or at the end of the current chapter;
  // kNone turns it off. It always stops at the end of a sentence: when the
  // next sentence's mark arrives, before its voice.
  void SetSleep(std::int64_t nowMs, Sleep rule, int amount = 0);
  Sleep SleepRule() const { return sleep_; }

  // The service reached the mark named `name`.
  void MarkReached(std::int64_t nowMs, std::string_view name);
  // The answer to askNextChapter: the next chapter, or that the book ends.
  void NextChapter(std::int64_t chapter, const GbkText& plainText);
  void NoNextChapter();
  // The service failed (it is gone, or refused the speech): listening is off
  // and `message` says what to do.
  void Failed(std::string message);

  State CurrentState() const { return state_; }
  bool On() const { return state_ != State::kOff; }
  Ending WhyOff() const { return ending_; }
  const std::string& FailureMessage() const { return failure_; }

  // Where the voice is: the chapter, the sentence being read (none once the
  // chapter is read) and its place; the chapter's length once it is read.
  std::int64_t Chapter() const { return current_.chapter; }
  std::optional<Sentence> CurrentSentence() const;
  std::size_t SentenceIndex() const { return sentence_; }
  std::int64_t Offset() const;

 private:
  struct Part {
    std::int64_t chapter = -1;
    std::vector<Sentence> sentences;
    std::int64_t length = 0;      // characters of the plain text
    std::int64_t firstMark = -1;  // the mark before sentence 0; + size(): the end
  };
  static Part MakePart(std::int64_t chapter, const GbkText& plainText);

  void Cancel();
  // Gives the service the current chapter from sentence `from`, then the
  // next chapter if it is here.
  void SpeakFrom(std::size_t from);
  void Queue(Part& part, std::size_t from);
  void EnterNextChapter();
  void ChapterDone(std::int64_t nowMs);
  void AskAheadIfNear();
  void TurnOff(Ending why);
  bool SleepDue(std::int64_t nowMs) const;

  State state_ = State::kOff;
  Ending ending_ = Ending::kNone;
  std::string failure_;
  Orders orders_;
  Part current_;
  std::optional<Part> next_;
  bool asked_ = false;     // the next chapter was asked for and not yet given
  bool bookEnds_ = false;  // the current chapter is the book's last
  std::size_t sentence_ = 0;
  std::int64_t nextMark_ = 0;
  Sleep sleep_ = Sleep::kNone;
  std::int64_t sleepAtMs_ = 0;
  int chaptersLeft_ = 0;  // chapters to read to their end before sleeping
};
