/*
 * Builds the reader's table of actions once and answers two questions from it: which action a key
 * from the chapter page runs, and the sorted list of keys for the about box. Entries stand in the
 * reader menu's order. Each entry's keyLineOrder orders the key list on its own terms, apart from
 * the menu order. Entries with no caption are keys only, and entries with no command are listed
 * for the key list alone.
 */
#include "gui/reader/reader_actions.h"

#include <QStringList>

#include <algorithm>

namespace {

using R = ReaderCommands;

// Each entry's fields follow ReaderAction's order: object name, caption, section, window keys,
// page keys, key line, key line order, command, and then the optional enabled and checked tests.
// Sections run from 0 to 3, and a separator stands between two sections in the menu.
std::vector<ReaderAction> MakeReaderActions() {
  const QKeySequence ctrlComma = QKeySequence(QStringLiteral("Ctrl+,"));
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  // Page keys must match their modifiers exactly, so Plus and Equal are each listed with Ctrl and
  // with Ctrl+Shift. That way Ctrl++ is taken from the page whether or not Shift was held.
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  // The first section is the menu's own items; the keys the page gives up
  // for them are the ones the labels under the chapter name.
  return {
      {"SetBookmarkAction", "设置书签", 0, {}, {}, nullptr, 0, &R::SetBookmark},
      {"PrevChapterAction",
       "上一章",
       0,
       {},
       {{Qt::Key_Left}},
       "←  →\t上一章 / 下一章",
       10,
       &R::PreviousChapter},
      {"NextChapterAction", "下一章", 0, {}, {{Qt::Key_Right}}, nullptr, 0, &R::NextChapter},
      {"BackToInfoAction",
       "回简介",
       0,
       {},
       {{Qt::Key_Return}, {Qt::Key_Enter}},
       "Enter\t回简介",
       20,
       &R::ShowInfoView},
      {"AboutAction", "关于", 0, {}, {}, nullptr, 0, &R::ShowAbout},
      {"BlogAction", "Tavelin博客", 0, {}, {}, nullptr, 0, &R::OpenBlog},
      // Beside the menu's own items: Shift+Z off for the rest of the run.
      {"BossKeyOffAction",
       "关闭老板键(Shift+Z)",
       1,
       {},
       {},
       nullptr,
       0,
       &R::TurnBossKeyOff,
       &R::BossKeyOn},
      {"AddToShelfAction", "加入书架", 1, {}, {}, nullptr, 0, &R::AddToShelf},
      // Reading comfort, with their keys in the menu.
      {"ReadingSettingsAction",
       "阅读设置...",
       2,
       {QKeySequence(Qt::Key_F2), ctrlComma},
       {{Qt::Key_F2}, {Qt::Key_Comma, ctrl}},
       "F2 / Ctrl+,\t阅读设置",
       90,
       &R::ShowReadingSettings},
      {"FindAction",
       "查找...",
       2,
       {QKeySequence(QKeySequence::Find)},
       {{Qt::Key_F, ctrl}},
       "Ctrl+F\t查找",
       60,
       &R::ShowFindBar},
      {"LibrarySearchAction",
       "全文搜索...",
       2,
       {QKeySequence(QStringLiteral("Ctrl+Shift+F"))},
       {{Qt::Key_F, ctrlShift}},
       "Ctrl+Shift+F\t全文搜索：在所有已存章节中查找",
       65,
       &R::ShowLibrarySearch},
      {"CleanRulesAction", "净化规则...", 2, {}, {}, nullptr, 0, &R::ShowCleanRules},
      // The page copies its selection with Ctrl+C itself.
      {"CopyAction",
       "复制",
       2,
       {QKeySequence(QKeySequence::Copy)},
       {},
       "Ctrl+C\t复制选中的文字",
       70,
       &R::CopySelection},
      {"FontBiggerAction",
       "放大字号",
       2,
       {QKeySequence(QStringLiteral("Ctrl++")), QKeySequence(QStringLiteral("Ctrl+="))},
       {{Qt::Key_Plus, ctrl},
        {Qt::Key_Plus, ctrlShift},
        {Qt::Key_Equal, ctrl},
        {Qt::Key_Equal, ctrlShift}},
       "Ctrl++  Ctrl+-  Ctrl+0\t放大 / 缩小 / 默认字号",
       80,
       &R::FontBigger},
      {"FontSmallerAction",
       "缩小字号",
       2,
       {QKeySequence(QStringLiteral("Ctrl+-"))},
       {{Qt::Key_Minus, ctrl}},
       nullptr,
       0,
       &R::FontSmaller},
      {"FontDefaultAction",
       "默认字号",
       2,
       {QKeySequence(QStringLiteral("Ctrl+0"))},
       {{Qt::Key_0, ctrl}},
       nullptr,
       0,
       &R::FontDefault},
      {"FullScreenAction",
       "全屏阅读",
       2,
       {QKeySequence(Qt::Key_F11)},
       {{Qt::Key_F11}},
       "F11\t全屏阅读，Esc 退出",
       100,
       &R::ToggleFullScreen},
      // Hands-free reading: the page moves by itself at the reader's pace.
      {"AutoScrollAction",
       "自动滚屏",
       2,
       {QKeySequence(Qt::Key_F9)},
       {{Qt::Key_F9}},
       "F9\t自动滚屏：开始 / 停止（任何按键或鼠标暂停片刻）",
       104,
       &R::ToggleAutoScroll,
       &R::ChapterOnShow,
       &R::AutoScrolling},
      // The chapter read aloud by the speech service.
      {"ListenAction",
       "朗读",
       2,
       {QKeySequence(Qt::Key_F8)},
       {{Qt::Key_F8}},
       "F8\t朗读：开始 / 停止（朗读条：暂停、上一句 / 下一句、语速、声音、定时停止）",
       106,
       &R::ToggleListening,
       &R::ChapterOnShow,
       &R::Listening},
      // The library's items: the whole book for reading offline, and export.
      {"DownloadBookAction", "下载全书", 3, {}, {}, nullptr, 0, &R::DownloadBook},
      {"ExportTxtAction", "导出TXT", 3, {}, {}, nullptr, 0, &R::ExportTxt},
      {"ExportEpubAction", "导出EPUB", 3, {}, {}, nullptr, 0, &R::ExportEpub},
      // Keys alone.
      {"ScreenDownAction",
       nullptr,
       0,
       {},
       {{Qt::Key_Space}, {Qt::Key_PageDown}},
       "空格 / Page Down\t向下一屏，章末进入下一章",
       30,
       &R::ScreenDown},
      {"ScreenUpAction",
       nullptr,
       0,
       {},
       {{Qt::Key_Space, Qt::ShiftModifier}, {Qt::Key_PageUp}},
       "Shift+空格 / Page Up\t向上一屏，章首回到上一章末尾",
       40,
       &R::ScreenUp},
      {"ChapterStartAction",
       nullptr,
       0,
       {},
       {{Qt::Key_Home}},
       "Home / End\t本章开头 / 结尾",
       50,
       &R::ChapterStart},
      {"ChapterEndAction", nullptr, 0, {}, {{Qt::Key_End}}, nullptr, 0, &R::ChapterEnd},
      {"AutoScrollSlowerAction",
       nullptr,
       0,
       {},
       {{Qt::Key_BracketLeft}},
       "[  ]\t自动滚屏慢一些 / 快一些",
       105,
       &R::AutoScrollSlower},
      {"AutoScrollFasterAction",
       nullptr,
       0,
       {},
       {{Qt::Key_BracketRight}},
       nullptr,
       0,
       &R::AutoScrollFaster},
      {"EscapeAction",
       nullptr,
       0,
       {QKeySequence(Qt::Key_Escape)},
       {{Qt::Key_Escape}},
       nullptr,
       0,
       &R::Escape},
      {"ResumeShortcut",
       nullptr,
       0,
       {QKeySequence(Qt::CTRL | Qt::Key_R)},
       {},
       "Ctrl+R\t继续阅读（回到上次读到的地方）",
       110,
       &R::ResumeReading},
      // The main window's key, listed with the reader's.
      {"", nullptr, 0, {}, {}, "Ctrl+B\t书架（主窗口）", 120, nullptr},
      {"RetryShortcut",
       nullptr,
       0,
       {QKeySequence(Qt::Key_F5)},
       {},
       "F5\t重试",
       130,
       &R::RetryFailedLoad},
      // Shift+Z is grabbed for the whole screen, not by the reader window.
      {"", nullptr, 0, {}, {}, "Shift+Z\t老板键", 140, nullptr},
  };
}

}  // namespace

// The function-local static is built on the first call and then kept for the rest of the run, so
// the pointers PageKeyAction returns stay valid.
const std::vector<ReaderAction>& ReaderActions() {
  static const std::vector<ReaderAction> actions = MakeReaderActions();
  return actions;
}

const ReaderAction* PageKeyAction(int key, Qt::KeyboardModifiers modifiers) {
  // The keypad flag is dropped, so the keypad's Enter (Key_Enter with KeypadModifier) matches the
  // plain {Key_Enter} entry and returns to the introduction.
  modifiers &= ~Qt::KeypadModifier;
  for (const ReaderAction& action : ReaderActions()) {
    for (const PageKey& pageKey : action.pageKeys) {
      // The first entry in table order that matches wins. Matching is exact, so Shift+Space finds
      // ScreenUpAction and not ScreenDownAction. Entries with no command never match.
      if (pageKey.key == key && pageKey.modifiers == modifiers && action.run) return &action;
    }
  }
  // A null result leaves the key to the page.
  return nullptr;
}

QString ReaderKeysText() {
  std::vector<const ReaderAction*> listed;
  for (const ReaderAction& action : ReaderActions()) {
    // An entry with no line of its own is skipped: its key is named on another entry's line, as
    // NextChapterAction is on PrevChapterAction's "←  →" line.
    if (action.keyLine) listed.push_back(&action);
  }
  // The sort goes by keyLineOrder and not by table order, so ScreenDownAction (30) comes after
  // BackToInfoAction (20) and before FindAction (60), though it stands later in the table. Because
  // the sort is stable, entries with equal orders would keep their table order.
  std::stable_sort(listed.begin(), listed.end(), [](const ReaderAction* a, const ReaderAction* b) {
    return a->keyLineOrder < b->keyLineOrder;
  });
  QStringList lines;
  // The key lines are UTF-8 literals, so they are converted with fromUtf8.
  for (const ReaderAction* action : listed) lines << QString::fromUtf8(action->keyLine);
  // The lines are joined with newlines and no newline follows the last one; the tab inside each
  // line parts the key from what it does.
  return lines.join(QLatin1Char('\n'));
}
