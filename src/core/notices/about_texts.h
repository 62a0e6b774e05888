#pragma once

// The texts of AboutWindow, set when it is created whatever its form says.

#include <string_view>

#include "base/gbk_text.h"

// The address shown on the feedback label. Short enough that "问题反馈："
// and the address fit the label's 144 pixels in the application font.
inline constexpr std::string_view kFeedbackAddress = "tavelin@mail.test";

// The program's name and version, "Tavelin小说阅读器 V" + kProgramVersion +
// " beta版": the about box's version label and the title of the main
// window's paging messages.
const GbkText& ProgramNameText();

// The main window's caption: ProgramNameText() followed by
// " - 摆脱关不尽的弹窗,尽情享受绿色阅读的快感!".
const GbkText& MainWindowCaption();

// The title shown on the main window: MainWindowCaption(), followed by
// " (示例站点)" when the built-in sample site serves the addresses. Message
// boxes keep MainWindowCaption() as their title.
GbkText MainWindowTitle(bool sampleSite);

// The version label: ProgramNameText().
const GbkText& AboutVersionText();

// The date label: "最后更新于:2011年7月22日".
const GbkText& AboutDateText();

// The feedback label: "问题反馈：" followed by kFeedbackAddress.
const GbkText& AboutFeedbackText();
