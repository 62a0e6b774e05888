#pragma once

// The one seam through which the program shows message boxes, opens
// addresses in the default browser and ends itself.
//
// The windows install a seam backed by Qt; tests install one that answers
// boxes and records addresses; without either, messages go to standard error
// and nothing is opened. Every call may come from any thread. Called from a
// job, ShowMessage returns when the box has been closed; called on the window
// thread it may return with the box still open, since the windows never wait
// for a box (a box makes only the job that asked for it wait).

#include <functional>
#include <memory>

#include "base/gbk_text.h"

enum class MessageIcon { kNone, kInformation, kError };

class DesktopSeam {
 public:
  virtual ~DesktopSeam() = default;
  // An empty title means the program's caption.
  virtual void ShowMessage(const GbkText& text, const GbkText& title, MessageIcon icon) = 0;
  virtual void OpenUrl(const GbkText& url) = 0;
  // Ends the program at once: the program end tasks run, output is flushed,
  // and no destructor runs and no job is waited for. Test seams record it.
  virtual void EndProgram(int exitCode);
};

// Work that must be done although ending the program runs no destructor:
// removing a file that other programs look for. EndProgram runs these tasks,
// the last added first, before the program ends. Any thread.
void AddProgramEndTask(std::function<void()> task);
void RunProgramEndTasks();

// The seam in use. Never null.
DesktopSeam& Desktop();

// Replaces the seam (nullptr restores the default one) and returns the old one.
std::shared_ptr<DesktopSeam> SetDesktopSeam(std::shared_ptr<DesktopSeam> seam);

// Whether `url` is a web address: "http://" or "https://" (in any letter
// case) followed by at least a host.
bool IsWebAddress(std::string_view url);

// Opens `url` in the default browser when it is a web address. Anything else
// (file://, javascript:, a bare path, nothing at all) comes from a page or a
// notice file that must not reach local files or programs: it is not opened,
// and a message names it instead. Returns whether the address was opened.
bool OpenWebAddress(const GbkText& url);
