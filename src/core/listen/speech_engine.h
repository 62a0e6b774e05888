#pragma once

// The speech service: a connection to speech-dispatcher through its C
// library. Speech is given as SSML; the service reports each mark as its
// voice reaches it, and the start, end or cancel of each message. Those
// reports come on the library's own thread: they are put in a queue that the
// caller takes from on its own thread (TakeEvents), so nothing of the caller
// runs on the library's thread.
//
// Every failure is a plain message (UTF-8) saying what to install or do. Nothing
// waits for the service without a bound: a service that stops answering is
// taken as gone.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct SpeechVoice {
  std::string name;      // the service's name for it
  std::string language;  // e.g. "cmn", "zh", "en-US"
  std::string variant;   // "none" for the voice itself
};

struct SpeechEvent {
  enum class Kind { kBegin, kEnd, kMark, kCancel, kLost };
  Kind kind = Kind::kBegin;
  std::size_t message = 0;  // the message's number (SpeechEngine::Speak)
  std::string mark;         // kMark: the mark's name
};

// The reader's messages (UTF-8): what to install when there is no service or
// no voice, and what to do when the service stopped answering.
extern const char* const kNoSpeechServiceMessage;
extern const char* const kNoVoiceMessage;
extern const char* const kSpeechServiceLostMessage;

// The voice to read Chinese with when the reader chose none: a Chinese voice
// (language zh or cmn, a voice itself before its variants), espeak-ng's
// Mandarin "cmn" only when no other Chinese voice is installed; else the
// first voice; empty when there are none.
std::string DefaultVoice(const std::vector<SpeechVoice>& voices);

class SpeechEngine final {
 public:
  // How long a command may wait for the service's answer, and the voice
  // list, which espeak-ng makes of every voice and variant (thousands: it
  // takes seconds).
  static constexpr std::chrono::milliseconds kAnswerTimeout{10'000};
  static constexpr std::chrono::milliseconds kVoiceListTimeout{90'000};
  // The rate's bounds (the service's scale: 0 is the voice's own rate).
  static constexpr int kSlowestRate = -100;
  static constexpr int kFastestRate = 100;

  // Connects to the service at `address` (the library's form, e.g.
  // "unix_socket:/run/user/1000/speech-dispatcher/speechd.sock"; empty: the
  // user's own, started if it is not running). On failure gives nothing and
  // sets `error` to a message saying what to do.
  static std::unique_ptr<SpeechEngine> Open(const std::string& address, std::string* error);
  ~SpeechEngine();
  SpeechEngine(const SpeechEngine&) = delete;
  SpeechEngine& operator=(const SpeechEngine&) = delete;

  // Queues an SSML document after what the service is saying; its number, or
  // 0 with `error` set when the service refused it or is gone.
  std::size_t Speak(const std::string& ssml, std::string* error);
  // Silences the service and drops what was queued.
  bool Cancel();
  // -100..100 (clamped).
  bool SetRate(int rate);
  // The voices of the service's current output module; empty when it has
  // none or is gone. Slow (see kVoiceListTimeout): a window asks off its
  // own thread.
  std::vector<SpeechVoice> Voices();
  bool SetVoice(const std::string& name);
  // The service's output module by its name (e.g. "espeak-ng").
  bool SetOutputModule(const std::string& name);

  // Whether the service still answers (a command and its answer, bounded by
  // kAnswerTimeout). Once it does not, a kLost event is queued and every
  // later command fails at once.
  bool Alive();

  // The events since the last call, oldest first.
  std::vector<SpeechEvent> TakeEvents();
  // Waits until an event is queued or `timeout` passes; whether one is.
  bool WaitForEvent(std::chrono::milliseconds timeout);

 private:
  friend struct SpeechEngineCallbacks;
  explicit SpeechEngine(void* connection);
  void Push(SpeechEvent event);
  void Lose();
  // Whether the service's end of the connection is still open.
  bool Probe();
  // Runs a command of the library with the bound on its answer.
  template <typename Command>
  bool Bounded(Command command, std::chrono::milliseconds bound = kAnswerTimeout);

  void* connection_ = nullptr;  // the library's SPDConnection (an unnamed struct)
  int client_ = -1;
  bool lost_ = false;
  bool stuck_ = false;  // a command's thread may still use the connection
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<SpeechEvent> events_;
};
