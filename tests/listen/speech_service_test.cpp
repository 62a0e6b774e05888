// Listening through a real speech-dispatcher with espeak-ng (a private one,
// see service/private_speech_service.h): the marks arrive in order and carry
// the reading through a chapter to the book's end, a higher rate reaches the
// service, and a service killed mid-chapter gives a message, never a hang.
// Nothing here depends on how fast the machine is: every wait is for an
// event, with a generous bound.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "base/charset.h"
#include "listen/listening.h"
#include "listen/speech_engine.h"
#include "listen/speech_markup.h"
#include "service/private_speech_service.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kEventBound = 60s;

// A chapter of `count` short sentences.
GbkText Chapter(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "第" + std::to_string(i) + "句。";
  return Utf8ToGbk(text);
}

class SpeechServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.Start()) << "speech-dispatcher did not start in " << service_.Folder();
    std::string error;
    engine_ = SpeechEngine::Open(service_.Address(), &error);
    ASSERT_TRUE(engine_) << error;
  }

  // Gives the service what the listening logic ordered.
  void Carry(Listening& listening) {
    const Listening::Orders orders = listening.TakeOrders();
    if (orders.cancel) engine_->Cancel();
    for (const std::string& document : orders.speak) {
      std::string error;
      if (engine_->Speak(document, &error) == 0) listening.Failed(error);
    }
    if (orders.askNextChapter) asked_ = true;
  }

  // Waits for the next event; none within the bound is a failure.
  std::optional<SpeechEvent> NextEvent() {
    if (pending_.empty()) {
      const auto deadline = std::chrono::steady_clock::now() + kEventBound;
      while (pending_.empty() && std::chrono::steady_clock::now() < deadline) {
        engine_->WaitForEvent(200ms);
        for (SpeechEvent& e : engine_->TakeEvents()) pending_.push_back(std::move(e));
      }
      if (pending_.empty()) return std::nullopt;
    }
    SpeechEvent event = std::move(pending_.front());
    pending_.erase(pending_.begin());
    return event;
  }

  // Speaks `ssml` and waits for its end; false if it did not end.
  bool SpeakToEnd(const std::string& ssml) {
    std::string error;
    const std::size_t message = engine_->Speak(ssml, &error);
    EXPECT_NE(message, 0u) << error;
    while (std::optional<SpeechEvent> event = NextEvent()) {
      if (event->message == message && event->kind == SpeechEvent::Kind::kEnd) return true;
    }
    return false;
  }

  PrivateSpeechService service_;
  std::unique_ptr<SpeechEngine> engine_;
  std::vector<SpeechEvent> pending_;
  bool asked_ = false;
};

TEST_F(SpeechServiceTest, ChoosesTheMandarinVoiceWhenNoOtherChineseOneIsThere) {
  const std::vector<SpeechVoice> voices = engine_->Voices();
  ASSERT_FALSE(voices.empty());
  const std::string chosen = DefaultVoice(voices);
  const auto found = std::find_if(voices.begin(), voices.end(),
                                  [&](const SpeechVoice& v) { return v.name == chosen; });
  ASSERT_NE(found, voices.end());
  EXPECT_EQ(found->language, "cmn");
  EXPECT_TRUE(engine_->SetVoice(chosen));
}

TEST_F(SpeechServiceTest, MarksArriveInOrderAndCarryTheReadingToTheBooksEnd) {
  ASSERT_TRUE(engine_->SetVoice(DefaultVoice(engine_->Voices())));
  Listening listening;
  // 45 sentences: two documents.
  listening.Start(0, 1, Chapter(45), 0);
  Carry(listening);
  std::vector<std::int64_t> marks;
  while (listening.CurrentState() == Listening::State::kSpeaking) {
    const std::optional<SpeechEvent> event = NextEvent();
    ASSERT_TRUE(event) << "no event from the service; marks so far: " << marks.size();
    ASSERT_NE(event->kind, SpeechEvent::Kind::kLost);
    if (event->kind != SpeechEvent::Kind::kMark) continue;
    const std::size_t before = listening.SentenceIndex();
    listening.MarkReached(0, event->mark);
    Carry(listening);
    marks.push_back(MarkNumber(event->mark).value_or(-1));
    if (listening.CurrentState() == Listening::State::kSpeaking && marks.size() > 1) {
      EXPECT_EQ(listening.SentenceIndex(), before + 1);
    }
  }
  // Every sentence's mark and the chapter's end mark, in order.
  ASSERT_EQ(marks.size(), 46u);
  for (std::size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(marks[i], marks[0] + std::int64_t(i));
  EXPECT_EQ(listening.CurrentState(), Listening::State::kWaitingForChapter);
  EXPECT_TRUE(asked_);
  listening.NoNextChapter();
  EXPECT_EQ(listening.WhyOff(), Listening::Ending::kEndOfBook);
}

TEST_F(SpeechServiceTest, AHigherRateReachesTheService) {
  // The "wavfile" module writes what espeak-ng makes at the rate it was
  // given: the same text at a higher rate is a shorter file.
  ASSERT_TRUE(engine_->SetOutputModule("wavfile"));
  const std::string text = "<speak>" + GbkToUtf8(Chapter(6)) + "</speak>";
  const auto wavFiles = [&] {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(service_.WavFolder())) {
      files.push_back(entry.path());
    }
    return files;
  };
  ASSERT_TRUE(engine_->SetRate(0));
  ASSERT_TRUE(SpeakToEnd(text));
  ASSERT_EQ(wavFiles().size(), 1u);
  const std::filesystem::path normal = wavFiles()[0];
  ASSERT_TRUE(engine_->SetRate(80));
  ASSERT_TRUE(SpeakToEnd(text));
  std::vector<std::filesystem::path> both = wavFiles();
  ASSERT_EQ(both.size(), 2u);
  const std::filesystem::path faster = both[0] == normal ? both[1] : both[0];
  const auto normalSize = std::filesystem::file_size(normal);
  const auto fasterSize = std::filesystem::file_size(faster);
  EXPECT_GT(normalSize, 10'000u);
  EXPECT_LT(fasterSize, normalSize * 8 / 10) << normal << " " << faster;
}

TEST_F(SpeechServiceTest, AServiceKilledMidChapterGivesAMessageAndNoHang) {
  ASSERT_TRUE(engine_->SetVoice(DefaultVoice(engine_->Voices())));
  Listening listening;
  listening.Start(0, 1, Chapter(400), 0);
  Carry(listening);
  // Three marks: the chapter is being read.
  for (int marks = 0; marks < 3;) {
    const std::optional<SpeechEvent> event = NextEvent();
    ASSERT_TRUE(event);
    if (event->kind != SpeechEvent::Kind::kMark) continue;
    listening.MarkReached(0, event->mark);
    ++marks;
  }
  service_.Kill();

  // The caller looks now and then whether the service is still there (the
  // reader does while it waits for marks); it is seen gone within the bound.
  const auto deadline = std::chrono::steady_clock::now() + kEventBound;
  while (engine_->Alive() && std::chrono::steady_clock::now() < deadline) {
    engine_->WaitForEvent(200ms);
  }
  ASSERT_FALSE(engine_->Alive());
  bool lost = false;
  for (const SpeechEvent& event : engine_->TakeEvents()) {
    lost = lost || event.kind == SpeechEvent::Kind::kLost;
  }
  for (const SpeechEvent& event : pending_) lost = lost || event.kind == SpeechEvent::Kind::kLost;
  EXPECT_TRUE(lost);

  // Every later command fails at once with the message.
  const auto before = std::chrono::steady_clock::now();
  std::string error;
  EXPECT_EQ(engine_->Speak("<speak>再来。</speak>", &error), 0u);
  EXPECT_EQ(error, kSpeechServiceLostMessage);
  EXPECT_FALSE(engine_->Cancel());
  EXPECT_LT(std::chrono::steady_clock::now() - before, SpeechEngine::kAnswerTimeout);
  listening.Failed(error);
  EXPECT_EQ(listening.WhyOff(), Listening::Ending::kFailed);
  EXPECT_GT(listening.Offset(), 0);  // the place read is kept
  engine_.reset();                   // closing a dead connection returns
}

TEST(SpeechServiceMissing, SaysWhatToInstall) {
  std::string error;
  const auto engine = SpeechEngine::Open("unix_socket:/nonexistent/tavelin/speechd.sock", &error);
  EXPECT_FALSE(engine);
  EXPECT_NE(error.find("apt install speech-dispatcher"), std::string::npos) << error;
}

}  // namespace
