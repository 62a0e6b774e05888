/*
 * Drives reading a chapter aloud as a state machine over kOff, kSpeaking, kPaused and
 * kWaitingForChapter, moved on by the caller's calls and by the marks the service reports.
 * SpeakFrom cancels, numbers the current chapter (and the next, if held) afresh through Queue, and
 * appends SSML documents to orders_. MarkReached maps a mark number back to a sentence through
 * each Part's firstMark, and ChapterDone either moves next_ into current_ or waits for it.
 * AskAheadIfNear raises askNextChapter once, with asked_ blocking repeats until NextChapter or
 * NoNextChapter answers; orders pile up across calls until TakeOrders empties them.
 */
#include "listen/listening.h"

#include <algorithm>
#include <utility>

#include "listen/speech_markup.h"

Listening::Orders Listening::TakeOrders() {
  // Hands over everything collected since the last take and leaves empty orders behind, so each
  // order reaches the caller once.
  return std::exchange(orders_, {});
}

Listening::Part Listening::MakePart(std::int64_t chapter, const GbkText& plainText) {
  Part part;
  part.chapter = chapter;
  part.sentences = SplitSentences(plainText);
  // Counts characters the way SplitSentences does: a byte of 0x80 or more with a byte after it
  // starts a two-byte character, and a lone high byte at the end counts one. For example, "A"
  // followed by one two-byte character is 3 bytes and length 2.
  for (std::size_t i = 0; i < plainText.size(); ++part.length) {
    i += static_cast<unsigned char>(plainText[i]) >= 0x80 && i + 1 < plainText.size() ? 2 : 1;
  }
  return part;
}

void Listening::Start(std::int64_t nowMs, std::int64_t chapter, const GbkText& plainText,
                      std::int64_t offset) {
  (void)nowMs;
  Cancel();
  current_ = MakePart(chapter, plainText);
  next_.reset();
  asked_ = false;
  bookEnds_ = false;
  ending_ = Ending::kNone;
  failure_.clear();
  // An offset past every sentence lands on the last one. An empty chapter gives index 0, and Queue
  // then sends the end mark alone, so the first mark reached finishes the chapter.
  SpeakFrom(SentenceAt(current_.sentences, offset));
}

void Listening::Stop() {
  if (state_ == State::kOff) return;
  Cancel();
  TurnOff(Ending::kStopped);
}

void Listening::Pause() {
  // Pausing while waiting leaves sentence_ at the chapter's size, which is how Resume tells the
  // two cases apart.
  if (state_ != State::kSpeaking && state_ != State::kWaitingForChapter) return;
  Cancel();
  state_ = State::kPaused;
}

void Listening::Resume(std::int64_t nowMs) {
  (void)nowMs;
  if (state_ != State::kPaused) return;
  if (sentence_ >= current_.sentences.size()) {
    // Paused while the next chapter was awaited: into it if it came
    // meanwhile, else go on waiting for it.
    if (next_) {
      EnterNextChapter();
      SpeakFrom(0);
    } else {
      state_ = State::kWaitingForChapter;
    }
    return;
  }
  SpeakFrom(sentence_);
}

void Listening::PreviousSentence() {
  if (state_ == State::kOff) return;
  // Clamps first so that the place past the end of a read chapter steps back to its last sentence:
  // with 12 sentences and sentence_ 12, the result is 11.
  const std::size_t to = sentence_ == 0 ? 0 : std::min(sentence_, current_.sentences.size()) - 1;
  if (state_ == State::kPaused) {
    sentence_ = to;
    return;
  }
  SpeakFrom(to);
}

void Listening::NextSentence() {
  if (state_ == State::kOff) return;
  if (sentence_ + 1 < current_.sentences.size()) {
    if (state_ == State::kPaused) {
      ++sentence_;
    } else {
      SpeakFrom(sentence_ + 1);
    }
    return;
  }
  if (!next_) return;  // the last sentence: on only once the next chapter is here
  // Paused, the place moves into the next chapter without speech, and Resume later speaks it from
  // its start.
  EnterNextChapter();
  if (state_ != State::kPaused) SpeakFrom(0);
}

void Listening::SetSleep(std::int64_t nowMs, Sleep rule, int amount) {
  sleep_ = rule;
  switch (rule) {
    case Sleep::kNone:
      break;
    case Sleep::kAfterMinutes:
      // Negative amounts count as zero, which makes the timer due at the next mark. For example,
      // amount 30 at nowMs 1000 gives 1'801'000.
      sleepAtMs_ = nowMs + static_cast<std::int64_t>(std::max(amount, 0)) * 60'000;
      break;
    case Sleep::kAfterChapters:
      // ChapterDone lowers this at each chapter end and sleeps once it reaches zero.
      chaptersLeft_ = std::max(amount, 1);
      break;
    case Sleep::kEndOfChapter:
      chaptersLeft_ = 1;
      break;
  }
}

bool Listening::SleepDue(std::int64_t nowMs) const {
  // Only the minutes rule is checked here; the chapter rules are checked in ChapterDone.
  return sleep_ == Sleep::kAfterMinutes && nowMs >= sleepAtMs_;
}

void Listening::MarkReached(std::int64_t nowMs, std::string_view name) {
  if (state_ != State::kSpeaking) return;
  const std::optional<std::int64_t> mark = MarkNumber(name);
  if (!mark) return;
  const auto holds = [&](const Part& part) {
    // A part holds the marks firstMark through firstMark + size, the last being its end mark: with
    // firstMark 40 and 10 sentences, that is 40 to 50. A cancelled part has firstMark -1 and holds
    // none.
    return part.firstMark >= 0 && *mark >= part.firstMark &&
           *mark <= part.firstMark + static_cast<std::int64_t>(part.sentences.size());
  };
  if (next_ && holds(*next_) && *mark >= next_->firstMark) {
    // The current chapter's end mark went missing: its end is here anyway.
    ChapterDone(nowMs);
    if (state_ != State::kSpeaking || !holds(current_)) return;
  }
  if (!holds(current_)) return;  // a mark of cancelled speech
  // For example, mark 47 with firstMark 40 is sentence 7; mark 50 with 10 sentences is the end
  // mark.
  const auto index = static_cast<std::size_t>(*mark - current_.firstMark);
  if (index == current_.sentences.size()) {
    ChapterDone(nowMs);
    return;
  }
  if (SleepDue(nowMs)) {
    // The sentence before this one is read to its end: sleep here.
    sentence_ = index;
    Cancel();
    sleep_ = Sleep::kNone;
    TurnOff(Ending::kSleep);
    return;
  }
  sentence_ = index;
  // Reaching a sentence near the end is what asks for the next chapter.
  AskAheadIfNear();
}

void Listening::NextChapter(std::int64_t chapter, const GbkText& plainText) {
  // Answers that were not asked for, or that come after listening was turned off, are dropped.
  if (state_ == State::kOff || !asked_) return;
  asked_ = false;
  next_ = MakePart(chapter, plainText);
  if (state_ == State::kSpeaking) {
    // The next chapter goes behind the current speech with fresh marks, so the voice runs on
    // without a gap.
    Queue(*next_, 0);
  } else if (state_ == State::kWaitingForChapter) {
    EnterNextChapter();
    SpeakFrom(0);
  }
}

void Listening::NoNextChapter() {
  if (state_ == State::kOff) return;
  asked_ = false;
  bookEnds_ = true;
  // While speaking goes on, bookEnds_ makes ChapterDone end the book when the end mark arrives.
  if (state_ == State::kWaitingForChapter) TurnOff(Ending::kEndOfBook);
}

void Listening::Failed(std::string message) {
  failure_ = std::move(message);
  TurnOff(Ending::kFailed);
}

std::optional<Sentence> Listening::CurrentSentence() const {
  // After Stop, sleep, the book's end or a failure, the place is still reported; only a listener
  // that was never started reports none.
  if (state_ == State::kOff && ending_ == Ending::kNone) return std::nullopt;
  if (sentence_ >= current_.sentences.size()) return std::nullopt;
  return current_.sentences[sentence_];
}

std::int64_t Listening::Offset() const {
  if (sentence_ >= current_.sentences.size()) return current_.length;
  return current_.sentences[sentence_].start;
}

void Listening::Cancel() {
  // Drops queued speech that was not taken yet and forgets both parts' mark numbers, so marks
  // still arriving from silenced speech match no part.
  orders_.cancel = true;
  orders_.speak.clear();
  current_.firstMark = -1;
  if (next_) next_->firstMark = -1;
}

void Listening::SpeakFrom(std::size_t from) {
  Cancel();
  state_ = State::kSpeaking;
  sentence_ = std::min(from, current_.sentences.size());
  Queue(current_, sentence_);
  // A next chapter that is already here goes right behind, so speech crosses the chapter boundary
  // by itself.
  if (next_) Queue(*next_, 0);
  AskAheadIfNear();
}

void Listening::Queue(Part& part, std::size_t from) {
  // Fresh numbers for the whole chapter, so that sentence i's mark is
  // firstMark + i wherever the speech starts.
  part.firstMark = nextMark_;
  // Reserves one number per sentence plus the end mark: with nextMark_ 0 and 10 sentences, the
  // marks are 0..10 and nextMark_ becomes 11.
  nextMark_ += static_cast<std::int64_t>(part.sentences.size()) + 1;
  std::vector<std::string> documents =
      SpeechDocuments(part.sentences, from, part.sentences.size(),
                      part.firstMark + static_cast<std::int64_t>(from));
  const std::string endMark =
      "<mark name=\"" +
      std::to_string(part.firstMark + static_cast<std::int64_t>(part.sentences.size())) + "\"/>";
  if (documents.empty()) {
    documents.push_back("<speak>" + endMark + "</speak>");
  } else {
    std::string& last = documents.back();
    // Inserted just before the trailing "</speak>" of the last document, so the end mark is
    // reached after the final sentence's voice.
    last.insert(last.size() - std::string_view("</speak>").size(), endMark);
  }
  for (std::string& document : documents) orders_.speak.push_back(std::move(document));
}

void Listening::EnterNextChapter() {
  current_ = std::move(*next_);
  next_.reset();
  sentence_ = 0;
  orders_.chapterEntered = true;
}

void Listening::ChapterDone(std::int64_t nowMs) {
  (void)nowMs;
  // Puts the place past the end, so Offset reports the chapter's length.
  sentence_ = current_.sentences.size();
  const bool sleepNow =
      (sleep_ == Sleep::kAfterChapters || sleep_ == Sleep::kEndOfChapter) && --chaptersLeft_ <= 0;
  if (next_) {
    // A next chapter with no mark number was not queued behind this speech, so it has to be spoken
    // from its start here.
    const bool queued = next_->firstMark >= 0;
    EnterNextChapter();
    // Sleep still enters the next chapter first, so the place kept is that chapter's start.
    if (sleepNow) {
      Cancel();
      sleep_ = Sleep::kNone;
      TurnOff(Ending::kSleep);
      return;
    }
    if (!queued) SpeakFrom(0);
    AskAheadIfNear();
    return;
  }
  if (sleepNow) {
    Cancel();
    sleep_ = Sleep::kNone;
    TurnOff(Ending::kSleep);
    return;
  }
  if (bookEnds_) {
    TurnOff(Ending::kEndOfBook);
    return;
  }
  // NextChapter starts the chapter once it comes in this state.
  state_ = State::kWaitingForChapter;
  AskAheadIfNear();
}

void Listening::AskAheadIfNear() {
  if (next_ || asked_ || bookEnds_ || state_ == State::kOff) return;
  // Counts the sentences left, with min guarding against underflow. With 50 sentences, sentence_
  // 42 leaves 8, which is not more than kAskAheadSentences, so it asks; sentence_ 41 leaves 9 and
  // it does not.
  if (current_.sentences.size() - std::min(sentence_, current_.sentences.size()) >
      kAskAheadSentences) {
    return;
  }
  asked_ = true;
  orders_.askNextChapter = true;
}

void Listening::TurnOff(Ending why) {
  // Leaves the place and parts as they are, so CurrentSentence and Offset still report where
  // reading stopped.
  state_ = State::kOff;
  ending_ = why;
}
