/*
 * Supplies the console seam used until another is installed, keeps the current seam in an atomic
 * shared pointer, and collects the tasks run when the program ends. Desktop() loads the current
 * seam and SetDesktopSeam swaps it, keeping every seam it installs alive for the rest of the run.
 * EndProgram runs the end tasks, last added first, then flushes output and exits without running
 * destructors.
 */
#include "base/desktop_seam.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "base/charset.h"
#include "base/gbk_literal.h"

namespace {

// Without windows: messages go to standard error and addresses are printed.
class ConsoleSeam final : public DesktopSeam {
 public:
  void ShowMessage(const GbkText& text, const GbkText& title, MessageIcon) override {
    // With an empty title the ": " is left out, so a title of "" and a text of "x" print just "x".
    std::fprintf(stderr, "%s%s%s\n", GbkToUtf8(title).c_str(), title.empty() ? "" : ": ",
                 GbkToUtf8(text).c_str());
  }
  void OpenUrl(const GbkText& url) override {
    std::fprintf(stderr, "open %s\n", GbkToUtf8(url).c_str());
  }
};

std::shared_ptr<DesktopSeam>& DefaultSeam() {
  static std::shared_ptr<DesktopSeam> seam = std::make_shared<ConsoleSeam>();
  return seam;
}

std::atomic<std::shared_ptr<DesktopSeam>>& CurrentSeam() {
  // Starts from DefaultSeam(), so the seam in use is never null, even before any SetDesktopSeam
  // call.
  static std::atomic<std::shared_ptr<DesktopSeam>> seam{DefaultSeam()};
  return seam;
}

std::mutex endTasksMutex;
std::vector<std::function<void()>> endTasks;

}  // namespace

void DesktopSeam::EndProgram(int exitCode) {
  RunProgramEndTasks();
  std::fflush(nullptr);
  // std::_Exit skips destructors and atexit handlers, so flushing every output stream must come
  // first or buffered text is lost.
  std::_Exit(exitCode);
}

void AddProgramEndTask(std::function<void()> task) {
  std::lock_guard lock(endTasksMutex);
  endTasks.push_back(std::move(task));
}

void RunProgramEndTasks() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(endTasksMutex);
    // The list is taken under the lock and run outside it, so a task may call AddProgramEndTask
    // without deadlock; a task added that way is not run by this call.
    tasks.swap(endTasks);
  }
  for (auto task = tasks.rbegin(); task != tasks.rend(); ++task) (*task)();
}

DesktopSeam& Desktop() {
  // Seams live for the whole run once installed (the holder below keeps each
  // one), so the reference stays valid for a caller on another thread.
  return *CurrentSeam().load();
}

std::shared_ptr<DesktopSeam> SetDesktopSeam(std::shared_ptr<DesktopSeam> seam) {
  static std::mutex keepMutex;
  static std::vector<std::shared_ptr<DesktopSeam>> kept;
  if (!seam) seam = DefaultSeam();
  {
    std::lock_guard lock(keepMutex);
    kept.push_back(seam);
  }
  return CurrentSeam().exchange(std::move(seam));
}

bool IsWebAddress(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (url.size() > scheme.size() &&
        CompareText(url.substr(0, scheme.size()), scheme, false) == 0) {
      const char host = url[scheme.size()];
      return host != '/' && host != '\\' && host != '?' && host != '#';
    }
  }
  return false;
}

bool OpenWebAddress(const GbkText& url) {
  if (!IsWebAddress(url)) {
    Desktop().ShowMessage("不能打开这个地址（只打开 http 和 https 网址）：\r\n"_gbk + url, {},
                          MessageIcon::kError);
    return false;
  }
  Desktop().OpenUrl(url);
  return true;
}
