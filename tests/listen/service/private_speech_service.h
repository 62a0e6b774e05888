#pragma once

// A speech-dispatcher of the test's own: its configuration, socket, logs and
// home in a temporary folder, so it never touches the user's, and its sound
// going nowhere (libao's null output), espeak-ng's voices without their
// variants. Its modules: "espeak-ng" (the
// default) and "wavfile", which writes each message to
// <folder>/wav/rate<N>.wav with espeak-ng -w instead of playing it (N: the
// rate espeak-ng was given).

#include <sys/types.h>

#include <string>

class PrivateSpeechService final {
 public:
  PrivateSpeechService();
  ~PrivateSpeechService();
  PrivateSpeechService(const PrivateSpeechService&) = delete;
  PrivateSpeechService& operator=(const PrivateSpeechService&) = delete;

  // Starts the service and waits (up to a minute) until its socket is there;
  // whether it is.
  bool Start();
  // Kills the service and its modules at once (SIGKILL), as a crash would.
  void Kill();

  // The address SpeechEngine::Open takes.
  std::string Address() const { return "unix_socket:" + folder_ + "/run/speechd.sock"; }
  std::string WavFolder() const { return folder_ + "/wav"; }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  pid_t pid_ = -1;
};
