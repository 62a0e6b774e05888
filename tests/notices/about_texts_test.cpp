#include <gtest/gtest.h>

#include "notice_test_support.h"
#include "notices/about_texts.h"

namespace {

TEST(AboutTexts, ProgramNameAndCaption) {
  EXPECT_EQ(ProgramNameText(), Gbk("Tavelin小说阅读器 V0.9.3 beta版"));
  EXPECT_EQ(MainWindowCaption(),
            Gbk("Tavelin小说阅读器 V0.9.3 beta版 - 摆脱关不尽的弹窗,尽情享受绿色阅读的快感!"));
}

TEST(AboutTexts, TheMainWindowTitleNamesTheSampleSite) {
  EXPECT_EQ(MainWindowTitle(false), MainWindowCaption());
  EXPECT_EQ(MainWindowTitle(true),
            Gbk("Tavelin小说阅读器 V0.9.3 beta版 - 摆脱关不尽的弹窗,尽情享受绿色阅读的快感! "
                "(示例站点)"));
  // The caption itself, the title of message boxes, stays as it was.
  EXPECT_EQ(MainWindowCaption(),
            Gbk("Tavelin小说阅读器 V0.9.3 beta版 - 摆脱关不尽的弹窗,尽情享受绿色阅读的快感!"));
}

TEST(AboutTexts, LabelsOfTheAboutBox) {
  EXPECT_EQ(AboutVersionText(), Gbk("Tavelin小说阅读器 V0.9.3 beta版"));
  EXPECT_EQ(AboutDateText(), Gbk("最后更新于:2011年7月22日"));
  EXPECT_EQ(AboutFeedbackText(), Gbk("问题反馈：tavelin@mail.test"));
}

}  // namespace
