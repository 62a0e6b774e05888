/*
 * Builds a throwaway speech-dispatcher setup in a fresh temporary folder and runs the service from
 * it. The constructor lays out the folder: service configuration, the two module configurations, a
 * libao home and a trimmed espeak-ng data tree. Start launches the service with an environment
 * pointing into that folder and polls until its socket appears. Kill ends the whole process group,
 * and the destructor kills and then deletes the folder. pid_ is -1 whenever no child is known to
 * run.
 */
#include "service/private_speech_service.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace {

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

PrivateSpeechService::PrivateSpeechService() {
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer; that
  // is why data() of a std::string is passed.
  std::string pattern = std::filesystem::temp_directory_path() / "tavelin-speech-XXXXXX";
  if (::mkdtemp(pattern.data())) folder_ = pattern;
  for (const char* sub : {"/conf/modules", "/run", "/log", "/home", "/wav"}) {
    std::filesystem::create_directories(folder_ + sub);
  }
  ::chmod((folder_ + "/run").c_str(), 0700);
  Write(folder_ + "/conf/speechd.conf",
        "LogLevel 3\n"
        "AudioOutputMethod \"libao\"\n"
        "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
        "AddModule \"wavfile\" \"sd_generic\" \"wavfile.conf\"\n"
        "DefaultModule espeak-ng\n"
        "DefaultLanguage \"zh\"\n");
  Write(folder_ + "/conf/modules/espeak-ng.conf", "");
  // sd_generic fills in $DATA and $RATE. Because the rate is part of the wav file's name, speaking
  // the same text at two rates leaves two separate files.
  Write(folder_ + "/conf/modules/wavfile.conf",
        "GenericExecuteSynth \"printf %s \\'$DATA\\' | espeak-ng -v cmn -s $RATE --stdin -w " +
            folder_ +
            "/wav/rate$RATE.wav\"\n"
            "GenericCmdDependency \"espeak-ng\"\n"
            "GenericLanguage \"zh\" \"cmn\" \"utf-8\"\n"
            "AddVoice \"zh\" \"MALE1\" \"cmn\"\n"
            "DefaultVoice \"cmn\"\n"
            "GenericRateAdd 160\n"
            "GenericRateMultiply 160\n"
            "GenericRateForceInteger 1\n");
  // libao reads its default output from the home folder: the null one.
  Write(folder_ + "/home/.libao", "default_driver=null\n");
  // espeak-ng's data with its voices but without their hundred variants:
  // the service lists every voice with every variant (thousands of lines),
  // which takes minutes in a sanitizer build. Everything else is the
  // system's own, linked.
  const std::filesystem::path system = TAVELIN_ESPEAK_NG_DATA;
  // Start sets ESPEAK_DATA_PATH to folder_/espeak, and espeak-ng looks for espeak-ng-data under
  // that path.
  const std::filesystem::path data = folder_ + "/espeak/espeak-ng-data";
  std::error_code ignored;
  // Here voices is a real folder holding only an empty !v. Errors go to `ignored`, so a failure
  // leaves the data incomplete instead of throwing.
  std::filesystem::create_directories(data / "voices" / "!v", ignored);
  for (const auto& entry : std::filesystem::directory_iterator(system, ignored)) {
    // The system's voices folder is skipped because it is built above; every other entry is
    // linked, not copied.
    if (entry.path().filename() == "voices") continue;
    std::filesystem::create_symlink(entry.path(), data / entry.path().filename(), ignored);
  }
}

PrivateSpeechService::~PrivateSpeechService() {
  Kill();
  std::error_code ignored;
  // remove_all does not follow symlinks, so only the links go and the system's espeak-ng data
  // stays.
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

bool PrivateSpeechService::Start() {
  if (folder_.empty()) return false;
  const std::string run = folder_ + "/run";
  // It ends by itself half a minute after its last client, should the test
  // be killed before it can end it.
  std::vector<std::string> args = {
      "speech-dispatcher", "--run-single",           "--timeout",     "30",
      "--config-dir",      folder_ + "/conf",        "--socket-path", run + "/speechd.sock",
      "--pid-file",        run + "/speechd.pid",     "--log-dir",     folder_ + "/log",
      "--module-dir",      TAVELIN_SPEECH_MODULE_DIR};
  // The folder's own HOME, XDG directories and espeak path come first. The loop below drops
  // inherited entries with these prefixes so that no second value competes with them.
  std::vector<std::string> env = {"HOME=" + folder_ + "/home", "XDG_RUNTIME_DIR=" + run,
                                  "XDG_CONFIG_HOME=" + folder_ + "/home/.config",
                                  "XDG_CACHE_HOME=" + folder_ + "/home/.cache",
                                  "ESPEAK_DATA_PATH=" + folder_ + "/espeak"};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // rfind(prefix, 0) == 0 is a starts-with test.
    if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0 ||
        entry.rfind("SPEECHD_", 0) == 0 || entry.rfind("ESPEAK_", 0) == 0) {
      continue;
    }
    env.push_back(entry);
  }
  std::vector<char*> argv;
  // argv and envp point into the strings of args and env, so those vectors must stay unchanged
  // until posix_spawnp returns.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Its own process group, so that Kill reaches its modules too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Process group 0 makes the child's group id equal to its pid, which is what kill(-pid_) in Kill
  // relies on.
  posix_spawnattr_setpgroup(&attributes, 0);
  // Its messages go to its log folder, not into the test's output.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  const std::string output = folder_ + "/log/output.txt";
  posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Descriptor 1 is opened on output.txt first; duplicating it onto 2 sends stderr to the same
  // file.
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  const int spawned =
      posix_spawnp(&pid_, "speech-dispatcher", &files, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp reports failure as a returned error number, not through errno.
  if (spawned != 0) {
    pid_ = -1;
    return false;
  }
  // The socket is checked every 20 ms for up to 60 s, which is about 3000 checks.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(run + "/speechd.sock")) return true;
    int status = 0;
    // The child ended before making its socket. It is reaped here, and pid_ is reset so Kill never
    // signals a reused pid.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // On timeout pid_ is kept, so the destructor's Kill still ends the service.
  return false;
}

void PrivateSpeechService::Kill() {
  // Without this guard, pid_ of -1 would make kill(-pid_) target pid 1, and 0 would signal the
  // caller's own group.
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}
