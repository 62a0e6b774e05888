#pragma once

// One running program per library. The first start on a library listens on
// a local socket named after the library folder; a later start on the same
// library connects to it, hands over one line (its arguments), reads the
// running program's one-line answer and ends, so that two programs never
// share one library and one set of downloads. Two homes (two library
// folders) never meet. A socket left behind by a run that crashed is taken
// over. The socket lives in the user's runtime folder ($XDG_RUNTIME_DIR, else
// a folder of the user's own under /tmp, readable by the user only).

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The socket's path for the library folder `libraryFolder`; "" when the
// user has no private folder for it (a /tmp/tavelin-<uid> that another user
// made).
std::string InstanceSocketPath(const std::string& libraryFolder);

// The listening side: held by the first start for as long as it runs;
// closing it removes the socket (unless another run has taken it over).
class InstanceListener {
 public:
  InstanceListener() = default;
  InstanceListener(int fd, std::string path);
  InstanceListener(InstanceListener&& other) noexcept;
  InstanceListener& operator=(InstanceListener&& other) noexcept;
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;
  ~InstanceListener();

  bool Listening() const { return fd_ >= 0; }
  // The descriptor to watch for a later start (readable when one waits).
  int Descriptor() const { return fd_; }

  // Removes the socket file (when it is still this listener's) without
  // closing anything: for a program that ends without running destructors.
  std::function<void()> SocketRemoval() const;

  // Takes one waiting start, reads its line and writes back
  // `answerFor(line)`. Never waits longer than `timeoutMs` for a start that
  // connects and says nothing. False when no start was waiting or it went
  // away without a line.
  bool AnswerOne(const std::function<std::string(const std::string&)>& answerFor,
                 int timeoutMs = 1000);

 private:
  void Close();
  int fd_ = -1;
  std::string path_;
  unsigned long long inode_ = 0;  // the socket file this listener made
};

struct InstanceClaim {
  enum class Outcome {
    kFirst,    // no program runs on the library: `listener` listens now
    kHandedOver,  // one does: `answer` is its answer to `message`
    kFailed,   // neither could be done: `error` says why (run on alone)
  };
  Outcome outcome = Outcome::kFailed;
  InstanceListener listener;
  std::string answer;
  std::string error;
};

// Claims the library folder `libraryFolder` for this run, or hands `message`
// (one line, no newline) to the program that has it and brings back its
// answer (waiting at most `timeoutMs` for it).
InstanceClaim ClaimLibraryInstance(const std::string& libraryFolder, const std::string& message,
                                   int timeoutMs = 5000);

// What a later start hands over and what the running program answers: one
// line of JSON each. The start says which site it would read (a site
// identity) and gives its arguments; the running program says which site
// it reads.
struct InstanceHandOver {
  std::string site;
  std::vector<std::string> args;
};
std::string HandOverLine(const InstanceHandOver& handOver);
// Nothing when `line` is not such a line.
std::optional<InstanceHandOver> ReadHandOverLine(const std::string& line);
std::string RunningSiteLine(const std::string& site);
// "" when `line` names no site.
std::string ReadRunningSiteLine(const std::string& line);
