#pragma once

#include "base/desktop_seam.h"

// The desktop seam of the running program: Qt message boxes and the default
// browser; the program ends as every seam ends it, at once.
//
// A box has no owner window and is not modal: the windows keep working while
// it is open. A job that asks for a box waits on its own thread until the box
// is answered; a handler on the window thread gets its box shown and goes on
// at once (it has nothing that waits for the answer).
class QtDesktopSeam final : public DesktopSeam {
 public:
  void ShowMessage(const GbkText& text, const GbkText& title, MessageIcon icon) override;
  void OpenUrl(const GbkText& url) override;
};
