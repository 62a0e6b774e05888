#include "notices/about_texts.h"

#include "base/gbk_literal.h"
#include "base/version.h"

// Each "..."_gbk literal is one fixed text, so the version (ASCII, thus the
// same bytes in GBK) is joined between two of them.
const GbkText& ProgramNameText() {
  static const GbkText text = "Tavelin小说阅读器 V"_gbk + GbkText(kProgramVersion) + " beta版"_gbk;
  return text;
}

const GbkText& MainWindowCaption() {
  static const GbkText text = ProgramNameText() + " - 摆脱关不尽的弹窗,尽情享受绿色阅读的快感!"_gbk;
  return text;
}

GbkText MainWindowTitle(bool sampleSite) {
  return sampleSite ? MainWindowCaption() + " (示例站点)"_gbk : MainWindowCaption();
}

const GbkText& AboutVersionText() {
  return ProgramNameText();
}

const GbkText& AboutDateText() {
  return "最后更新于:2011年7月22日"_gbk;
}

const GbkText& AboutFeedbackText() {
  static const GbkText text = "问题反馈："_gbk + GbkText(kFeedbackAddress);
  return text;
}
