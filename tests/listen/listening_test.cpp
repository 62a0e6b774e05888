// The listening decisions, driven with marks and a clock of the test's own:
// the sentence being read follows the marks, previous/next and pause/resume
// give the service speech from the right sentence, the next chapter is asked
// for ahead and read on without a gap, the sleep timer stops at a sentence's
// end, and the book's end and a failure turn listening off.

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "base/charset.h"
#include "listen/listening.h"
#include "listen/speech_markup.h"

namespace {

// What the speech service would do with the orders: it keeps the marks of
// the documents it was given, in order, and reaches them when told to.
class ServiceStandIn {
 public:
  explicit ServiceStandIn(Listening& listening) : listening_(listening) {}

  // Carries out the orders; whether the next chapter was asked for.
  Listening::Orders Take() {
    Listening::Orders orders = listening_.TakeOrders();
    if (orders.cancel) {
      marks_.clear();
      ++cancels_;
    }
    for (const std::string& document : orders.speak) {
      for (std::size_t at = document.find("<mark name=\""); at != std::string::npos;
           at = document.find("<mark name=\"", at + 1)) {
        const std::size_t from = at + 12;
        marks_.push_back(document.substr(from, document.find('"', from) - from));
      }
      // Nothing but marks and text: every '<' left is a mark's.
      EXPECT_EQ(document.rfind("<speak>", 0), 0u);
    }
    asked_ = asked_ || orders.askNextChapter;
    entered_ += orders.chapterEntered ? 1 : 0;
    return orders;
  }

  // The voice reaches the next `count` marks at `nowMs`.
  void Reach(int count, std::int64_t nowMs = 0) {
    for (int i = 0; i < count && !marks_.empty(); ++i) {
      const std::string mark = marks_.front();
      marks_.pop_front();
      listening_.MarkReached(nowMs, mark);
      Take();
    }
  }

  std::size_t Queued() const { return marks_.size(); }
  int Cancels() const { return cancels_; }
  bool Asked() { return std::exchange(asked_, false); }
  int Entered() const { return entered_; }

 private:
  Listening& listening_;
  std::deque<std::string> marks_;
  int cancels_ = 0;
  bool asked_ = false;
  int entered_ = 0;
};

// A chapter of `count` sentences "句N。" (3 characters each up to 句9。, then 4).
GbkText Chapter(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "句" + std::to_string(i) + "。";
  return Utf8ToGbk(text);
}

TEST(Listening, TheSentenceBeingReadFollowsTheMarks) {
  Listening listening;
  ServiceStandIn service(listening);
  listening.Start(0, 7, Chapter(20), 9);  // offset 9 is in sentence 3 ("句3。" at 9)
  service.Take();
  EXPECT_EQ(listening.CurrentState(), Listening::State::kSpeaking);
  EXPECT_EQ(listening.SentenceIndex(), 3u);
  EXPECT_EQ(service.Queued(), 20u - 3u + 1u);  // sentences 3..19 and the end mark
  service.Reach(1);
  EXPECT_EQ(listening.SentenceIndex(), 3u);
  service.Reach(2);
  EXPECT_EQ(listening.SentenceIndex(), 5u);
  EXPECT_EQ(GbkToUtf8(listening.CurrentSentence()->text), "句5。");
  EXPECT_EQ(listening.Offset(), 15);
  EXPECT_EQ(listening.Chapter(), 7);
  // A mark that is not one of ours changes nothing.
  listening.MarkReached(0, "not-a-number");
  listening.MarkReached(0, "999999");
  EXPECT_EQ(listening.SentenceIndex(), 5u);
}

TEST(Listening, PreviousNextPauseAndResumeGiveSpeechFromTheRightSentence) {
  Listening listening;
  ServiceStandIn service(listening);
  listening.Start(0, 1, Chapter(30), 0);
  service.Take();
  service.Reach(5);  // sentence 4
  const int cancelsBefore = service.Cancels();

  struct Step {
    const char* what;
    void (Listening::*action)();
    std::size_t expected;
  };
  for (const Step& step : {Step{"next", &Listening::NextSentence, 5},
                           Step{"previous", &Listening::PreviousSentence, 4},
                           Step{"previous", &Listening::PreviousSentence, 3}}) {
    (listening.*step.action)();
    service.Take();
    EXPECT_EQ(listening.SentenceIndex(), step.expected) << step.what;
    // The service was silenced and given the chapter from that sentence.
    EXPECT_EQ(service.Queued(), 30u - step.expected + 1u) << step.what;
  }
  EXPECT_EQ(service.Cancels(), cancelsBefore + 3);

  // Marks of the speech cancelled before cannot move the place.
  listening.MarkReached(0, "0");
  EXPECT_EQ(listening.SentenceIndex(), 3u);

  listening.Pause();
  service.Take();
  EXPECT_EQ(listening.CurrentState(), Listening::State::kPaused);
  EXPECT_EQ(service.Queued(), 0u);
  listening.NextSentence();  // paused: only the place moves
  service.Take();
  EXPECT_EQ(service.Queued(), 0u);
  EXPECT_EQ(listening.SentenceIndex(), 4u);
  listening.Resume(0);
  service.Take();
  EXPECT_EQ(listening.CurrentState(), Listening::State::kSpeaking);
  service.Reach(1);
  EXPECT_EQ(listening.SentenceIndex(), 4u);

  // At the first sentence, previous stays there (and reads it again).
  listening.Start(0, 1, Chapter(3), 0);
  service.Take();
  listening.PreviousSentence();
  service.Take();
  EXPECT_EQ(listening.SentenceIndex(), 0u);
  EXPECT_EQ(service.Queued(), 4u);
}

TEST(Listening, TheNextChapterIsAskedForAheadAndReadOnWithoutAGap) {
  Listening listening;
  ServiceStandIn service(listening);
  listening.Start(0, 1, Chapter(20), 0);
  service.Take();
  service.Reach(11);  // sentence 10: 10 left
  EXPECT_FALSE(service.Asked());
  service.Reach(1);  // sentence 11: 9 left
  EXPECT_FALSE(service.Asked());
  service.Reach(1);  // sentence 12: 8 left
  EXPECT_TRUE(service.Asked());
  service.Reach(1);
  EXPECT_FALSE(service.Asked());  // asked once

  listening.NextChapter(2, Chapter(6));
  const int cancels = service.Cancels();
  service.Take();
  // Queued after the current chapter, nothing silenced.
  EXPECT_EQ(service.Cancels(), cancels);
  EXPECT_EQ(service.Queued(), 7u + 6u + 1u);  // sentences 14..19 + end, then 6 + end

  service.Reach(6);  // through sentence 19
  EXPECT_EQ(listening.Chapter(), 1);
  EXPECT_EQ(listening.SentenceIndex(), 19u);
  service.Reach(1);  // chapter 1's end mark
  EXPECT_EQ(listening.Chapter(), 2);
  EXPECT_EQ(service.Entered(), 1);
  EXPECT_EQ(listening.SentenceIndex(), 0u);
  // The new chapter is short: its successor is asked for at once.
  EXPECT_TRUE(service.Asked());
  service.Reach(1);
  EXPECT_EQ(GbkToUtf8(listening.CurrentSentence()->text), "句0。");
  EXPECT_EQ(listening.CurrentState(), Listening::State::kSpeaking);
}

TEST(Listening, AChapterThatComesLateIsReadWhenItComes) {
  Listening listening;
  ServiceStandIn service(listening);
  listening.Start(0, 1, Chapter(3), 0);
  service.Take();
  EXPECT_TRUE(service.Asked());
  service.Reach(4);  // all three and the end
  EXPECT_EQ(listening.CurrentState(), Listening::State::kWaitingForChapter);
  EXPECT_EQ(listening.Offset(), 9);  // the chapter's length
  EXPECT_FALSE(listening.CurrentSentence().has_value());
  listening.NextChapter(2, Chapter(5));
  service.Take();
  EXPECT_EQ(listening.Chapter(), 2);
  EXPECT_EQ(listening.CurrentState(), Listening::State::kSpeaking);
  EXPECT_EQ(service.Queued(), 6u);
}

TEST(Listening, TheEndOfTheBook) {
  for (const bool answerFirst : {true, false}) {
    Listening listening;
    ServiceStandIn service(listening);
    listening.Start(0, 9, Chapter(2), 0);
    service.Take();
    if (answerFirst) listening.NoNextChapter();
    service.Reach(2);
    EXPECT_TRUE(listening.On()) << answerFirst;
    service.Reach(1);  // the end mark
    if (!answerFirst) {
      EXPECT_EQ(listening.CurrentState(), Listening::State::kWaitingForChapter);
      listening.NoNextChapter();
    }
    EXPECT_FALSE(listening.On()) << answerFirst;
    EXPECT_EQ(listening.WhyOff(), Listening::Ending::kEndOfBook) << answerFirst;
    EXPECT_EQ(listening.Chapter(), 9);
  }
}

TEST(Listening, TheSleepTimerStopsAtTheEndOfASentence) {
  struct Case {
    const char* what;
    Listening::Sleep rule;
    int amount;
    std::int64_t expectedChapter;
    std::size_t expectedSentence;
  };
  // Chapters of 10 sentences; a mark every 10 s from t=0 (sentence 0 at 0 s,
  // sentence 9 at 90 s, the end at 100 s, the next chapter's first at 110 s).
  const Case cases[] = {
      {"after 1 minute: the sentence begun before the minute is read out",
       Listening::Sleep::kAfterMinutes, 1, 1, 6},
      {"at the end of this chapter", Listening::Sleep::kEndOfChapter, 0, 2, 0},
      {"after 2 chapters", Listening::Sleep::kAfterChapters, 2, 3, 0},
  };
  for (const Case& c : cases) {
    Listening listening;
    ServiceStandIn service(listening);
    listening.Start(0, 1, Chapter(10), 0);
    listening.SetSleep(0, c.rule, c.amount);
    service.Take();
    std::int64_t now = 0;
    std::int64_t chapter = 1;
    while (listening.On() && now < 1'000'000) {
      if (service.Asked()) listening.NextChapter(++chapter, Chapter(10));
      service.Take();
      // 55 s and 60 s fall between marks 5 (50 s) and 6 (60 s).
      service.Reach(1, now);
      now += 10'000;
    }
    EXPECT_EQ(listening.WhyOff(), Listening::Ending::kSleep) << c.what;
    EXPECT_EQ(listening.Chapter(), c.expectedChapter) << c.what;
    EXPECT_EQ(listening.SentenceIndex(), c.expectedSentence) << c.what;
    EXPECT_EQ(service.Queued(), 0u) << c.what;  // silenced
  }
}

TEST(Listening, AFailureAndAStopTurnItOff) {
  Listening listening;
  ServiceStandIn service(listening);
  listening.Start(0, 1, Chapter(20), 0);
  service.Take();
  service.Reach(3);
  listening.Failed("gone");
  EXPECT_FALSE(listening.On());
  EXPECT_EQ(listening.WhyOff(), Listening::Ending::kFailed);
  EXPECT_EQ(listening.FailureMessage(), "gone");
  EXPECT_EQ(listening.SentenceIndex(), 2u);  // the place is kept
  listening.MarkReached(0, "5");             // late marks change nothing once off
  EXPECT_EQ(listening.SentenceIndex(), 2u);

  listening.Start(0, 1, Chapter(20), 30);
  service.Take();
  listening.Stop();
  service.Take();
  EXPECT_EQ(listening.WhyOff(), Listening::Ending::kStopped);
  EXPECT_EQ(service.Queued(), 0u);
  EXPECT_EQ(listening.Offset(), 30);  // "句10。" starts at 30
}

TEST(Listening, AnEmptyChapterIsPassedThrough) {
  Listening listening;
  ServiceStandIn service(listening);
  listening.Start(0, 1, GbkText("\n \n"), 0);
  service.Take();
  EXPECT_TRUE(service.Asked());
  EXPECT_EQ(service.Queued(), 1u);  // its end mark only
  listening.NextChapter(2, Chapter(2));
  service.Take();
  service.Reach(2);
  EXPECT_EQ(listening.Chapter(), 2);
  EXPECT_EQ(listening.SentenceIndex(), 0u);
}

}  // namespace
