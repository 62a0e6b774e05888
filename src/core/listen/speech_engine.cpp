#include "listen/speech_engine.h"

#include <libspeechd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <future>
#include <map>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

const char* const kNoSpeechServiceMessage =
    "无法连接语音服务。请安装 speech-dispatcher 和一个声音（Debian：apt install speech-dispatcher "
    "speech-dispatcher-espeak-ng espeak-ng），然后再试。";
const char* const kNoVoiceMessage =
    "语音服务没有可用的声音。请安装一个（Debian：apt install speech-dispatcher-espeak-ng "
    "espeak-ng），然后再试。";
const char* const kSpeechServiceLostMessage =
    "语音服务没有响应，朗读已停止。请确认 speech-dispatcher 已安装并在运行（它会自动启动），"
    "再按 F8 接着朗读。";

namespace {

// The library calls its callbacks with the connection's client number only:
// this finds the engine they are for. The lock is held while an event is
// queued, so an engine that leaves the table gets no event after.
std::mutex registryMutex;
std::map<int, SpeechEngine*>& Registry() {
  static std::map<int, SpeechEngine*> engines;
  return engines;
}

bool IsChinese(const SpeechVoice& voice) {
  const auto startsWith = [&](std::string_view prefix) {
    return voice.language.compare(0, prefix.size(), prefix) == 0;
  };
  return startsWith("zh") || startsWith("cmn");
}

// The variant "none" is the voice itself; espeak-ng lists its variants
// (male1, whisper, ...) as voices of their own.
bool IsPlainVoice(const SpeechVoice& voice) {
  return voice.variant.empty() || voice.variant == "none";
}

// Whether a service listens on the local socket `path` (a connection is
// made and closed at once).
bool SocketAnswers(const std::string& path) {
  sockaddr_un where{};
  if (path.empty() || path.size() >= sizeof(where.sun_path)) return false;
  where.sun_family = AF_UNIX;
  std::copy(path.begin(), path.end(), where.sun_path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) == 0;
  ::close(fd);
  return answers;
}

}  // namespace

std::string DefaultVoice(const std::vector<SpeechVoice>& voices) {
  if (voices.empty()) return {};
  const auto first = [&](auto&& fits) -> const SpeechVoice* {
    for (const SpeechVoice& voice : voices) {
      if (fits(voice)) return &voice;
    }
    return nullptr;
  };
  const auto startsWith = [](const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
  };
  // A Chinese voice of another synthesizer ("zh", "zh-CN", ...) before
  // espeak-ng's Mandarin ("cmn"; its "cmn-..." voices read Latin letters
  // otherwise), before any other Chinese one (Cantonese), before the first.
  const SpeechVoice* chosen =
      first([&](const SpeechVoice& v) { return startsWith(v.language, "zh") && IsPlainVoice(v); });
  if (!chosen)
    chosen = first([](const SpeechVoice& v) { return v.language == "cmn" && IsPlainVoice(v); });
  if (!chosen)
    chosen = first([&](const SpeechVoice& v) { return IsChinese(v) && IsPlainVoice(v); });
  if (!chosen) chosen = first([](const SpeechVoice& v) { return IsChinese(v); });
  return chosen ? chosen->name : voices.front().name;
}

// The library's callbacks, on its own thread.
struct SpeechEngineCallbacks {
  static void Deliver(std::size_t message, std::size_t client, SPDNotificationType type,
                      const char* mark) {
    SpeechEvent event;
    event.message = message;
    switch (type) {
      case SPD_EVENT_BEGIN:
        event.kind = SpeechEvent::Kind::kBegin;
        break;
      case SPD_EVENT_END:
        event.kind = SpeechEvent::Kind::kEnd;
        break;
      case SPD_EVENT_CANCEL:
        event.kind = SpeechEvent::Kind::kCancel;
        break;
      case SPD_EVENT_INDEX_MARK:
        event.kind = SpeechEvent::Kind::kMark;
        event.mark = mark ? mark : "";
        break;
      default:
        return;  // pause and resume are not asked for
    }
    std::lock_guard lock(registryMutex);
    const auto found = Registry().find(static_cast<int>(client));
    if (found != Registry().end()) found->second->Push(std::move(event));
  }
  static void Plain(size_t message, size_t client, SPDNotificationType type) {
    Deliver(message, client, type, nullptr);
  }
  static void Mark(size_t message, size_t client, SPDNotificationType type, char* mark) {
    Deliver(message, client, type, mark);
  }
};

std::unique_ptr<SpeechEngine> SpeechEngine::Open(const std::string& address, std::string* error) {
  // A service that goes away leaves a socket whose writes raise SIGPIPE; the
  // library's writes must fail instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);

  SPDConnectionAddress* parsed = nullptr;
  char* addressError = nullptr;
  std::string socketPath;
  SPDConnectionAddress given{};
  const std::string prefix = "unix_socket:";
  if (!address.empty()) {
    if (address.compare(0, prefix.size(), prefix) != 0) {
      if (error) *error = "语音服务的地址不是本机套接字：" + address;
      return nullptr;
    }
    socketPath = address.substr(prefix.size());
    given.method = SPD_METHOD_UNIX_SOCKET;
    given.unix_socket_name = socketPath.data();
    parsed = &given;
  }
  // A service named by its socket (here or in SPEECHD_ADDRESS) is taken as
  // one that runs already: when nothing answers there, say so without asking
  // the library (which keeps a little of every failed attempt). The user's
  // default service is started by the library when it is not running.
  const char* fromEnvironment = std::getenv("SPEECHD_ADDRESS");
  const std::string named = !address.empty() ? address : (fromEnvironment ? fromEnvironment : "");
  if (named.compare(0, prefix.size(), prefix) == 0 && !SocketAnswers(named.substr(prefix.size()))) {
    if (error) *error = kNoSpeechServiceMessage;
    return nullptr;
  }
  SPDConnection* connection = spd_open2("tavelin", "listening", nullptr, SPD_MODE_THREADED, parsed,
                                        /*autospawn=*/address.empty() ? 1 : 0, &addressError);
  if (!connection) {
    if (error) {
      *error = kNoSpeechServiceMessage;
      if (addressError) *error += std::string(" (") + addressError + ")";
    }
    free(addressError);
    return nullptr;
  }
  free(addressError);
  std::unique_ptr<SpeechEngine> engine(new SpeechEngine(connection));
  connection->callback_begin = &SpeechEngineCallbacks::Plain;
  connection->callback_end = &SpeechEngineCallbacks::Plain;
  connection->callback_cancel = &SpeechEngineCallbacks::Plain;
  connection->callback_im = &SpeechEngineCallbacks::Mark;
  const bool ready = engine->Bounded([connection] {
    return spd_set_notification_on(connection, SPD_BEGIN) == 0 &&
           spd_set_notification_on(connection, SPD_END) == 0 &&
           spd_set_notification_on(connection, SPD_CANCEL) == 0 &&
           spd_set_notification_on(connection, SPD_INDEX_MARKS) == 0 &&
           spd_set_data_mode(connection, SPD_DATA_SSML) == 0;
  });
  if (!ready) {
    if (error) *error = kNoSpeechServiceMessage;
    return nullptr;
  }
  return engine;
}

SpeechEngine::SpeechEngine(void* connection) : connection_(connection) {
  client_ = spd_get_client_id(static_cast<SPDConnection*>(connection));
  std::lock_guard lock(registryMutex);
  Registry()[client_] = this;
}

SpeechEngine::~SpeechEngine() {
  {
    std::lock_guard lock(registryMutex);
    Registry().erase(client_);
  }
  // A command that never got its answer may still hold the connection on a
  // thread of its own: then the connection is left as it is.
  if (!stuck_) spd_close(static_cast<SPDConnection*>(connection_));
}

template <typename Command>
bool SpeechEngine::Bounded(Command command, std::chrono::milliseconds bound) {
  if (lost_) return false;
  // The command runs on a thread of its own so that a service that stops
  // answering cannot hold the caller: past the bound it is left to finish
  // (or not) by itself, and the service is taken as gone.
  auto done = std::make_shared<std::promise<bool>>();
  std::future<bool> result = done->get_future();
  std::thread([command, done] { done->set_value(command()); }).detach();
  if (result.wait_for(bound) != std::future_status::ready) {
    stuck_ = true;
    Lose();
    return false;
  }
  if (!result.get()) {
    // A refused command on a connection that still answers is the command's
    // failure; one on a closed connection is the service's.
    if (!Probe()) Lose();
    return false;
  }
  return true;
}

bool SpeechEngine::Probe() {
  // The library keeps the connection's socket; a service that is gone has
  // closed its end, which a poll for hang-up sees without reading.
  pollfd socket{static_cast<SPDConnection*>(connection_)->socket, POLLRDHUP, 0};
  return poll(&socket, 1, 0) == 0 || !(socket.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

void SpeechEngine::Lose() {
  if (lost_) return;
  lost_ = true;
  SpeechEvent event;
  event.kind = SpeechEvent::Kind::kLost;
  Push(std::move(event));
}

std::size_t SpeechEngine::Speak(const std::string& ssml, std::string* error) {
  auto message = std::make_shared<int>(-1);
  auto* connection = static_cast<SPDConnection*>(connection_);
  const bool said = Bounded([connection, ssml, message] {
    *message = spd_say(connection, SPD_MESSAGE, ssml.c_str());
    return *message > 0;
  });
  if (!said) {
    if (error) *error = lost_ ? kSpeechServiceLostMessage : "语音服务拒绝了这段文字。";
    return 0;
  }
  return static_cast<std::size_t>(*message);
}

bool SpeechEngine::Cancel() {
  auto* connection = static_cast<SPDConnection*>(connection_);
  return Bounded([connection] { return spd_cancel(connection) == 0; });
}

bool SpeechEngine::SetRate(int rate) {
  auto* connection = static_cast<SPDConnection*>(connection_);
  rate = std::clamp(rate, kSlowestRate, kFastestRate);
  return Bounded([connection, rate] { return spd_set_voice_rate(connection, rate) == 0; });
}

std::vector<SpeechVoice> SpeechEngine::Voices() {
  auto voices = std::make_shared<std::vector<SpeechVoice>>();
  auto* connection = static_cast<SPDConnection*>(connection_);
  Bounded(
      [connection, voices] {
        SPDVoice** list = spd_list_synthesis_voices(connection);
        if (!list) return false;
        for (SPDVoice** v = list; *v; ++v) {
          voices->push_back({(*v)->name ? (*v)->name : "", (*v)->language ? (*v)->language : "",
                             (*v)->variant ? (*v)->variant : ""});
        }
        free_spd_voices(list);
        return true;
      },
      kVoiceListTimeout);
  return *voices;
}

bool SpeechEngine::SetVoice(const std::string& name) {
  auto* connection = static_cast<SPDConnection*>(connection_);
  return Bounded(
      [connection, name] { return spd_set_synthesis_voice(connection, name.c_str()) == 0; });
}

bool SpeechEngine::SetOutputModule(const std::string& name) {
  auto* connection = static_cast<SPDConnection*>(connection_);
  return Bounded(
      [connection, name] { return spd_set_output_module(connection, name.c_str()) == 0; });
}

bool SpeechEngine::Alive() {
  if (lost_) return false;
  if (!Probe()) {
    Lose();
    return false;
  }
  return true;
}

void SpeechEngine::Push(SpeechEvent event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  queued_.notify_all();
}

std::vector<SpeechEvent> SpeechEngine::TakeEvents() {
  std::lock_guard lock(mutex_);
  std::vector<SpeechEvent> events(std::make_move_iterator(events_.begin()),
                                  std::make_move_iterator(events_.end()));
  events_.clear();
  return events;
}

bool SpeechEngine::WaitForEvent(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return queued_.wait_for(lock, timeout, [this] { return !events_.empty(); });
}
