// The reader's keys beyond ←, → and Enter: screens, the chapter's start and
// end, finding text, the font size, the whole screen and the settings panel.
// They reach the reader from the web view through the same event filter as
// the arrow keys (the view would otherwise take them), and from the rest of
// the window through the reader menu's actions.
#include "gui/reader/reader_keys.h"

#include <QAction>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "gui/kit/load_state_bar.h"
#include "gui/kit/work_area_fit.h"
#include "gui/reader/page_find.h"
#include "gui/reader/reader_window.h"
#include "gui/reading_settings/page_comfort.h"
#include "gui/reading_settings/reading_comfort.h"
#include "gui/reading_settings/reading_settings_panel.h"
#include "scrape/reading_page.h"
#include "ui_ReaderWindow.h"

namespace {

bool IsFontBigger(const QKeyEvent& key) {
  return key.key() == Qt::Key_Plus || key.key() == Qt::Key_Equal;
}

Qt::KeyboardModifiers Modifiers(const QKeyEvent& key) {
  return key.modifiers() & ~Qt::KeypadModifier;
}

}  // namespace

QString ReaderKeysText() {
  return QString::fromUtf8(
      "←  →\t上一章 / 下一章\n"
      "Enter\t回简介\n"
      "空格 / Page Down\t向下一屏，章末进入下一章\n"
      "Shift+空格 / Page Up\t向上一屏，章首回到上一章末尾\n"
      "Home / End\t本章开头 / 结尾\n"
      "Ctrl+F\t查找\n"
      "Ctrl+C\t复制选中的文字\n"
      "Ctrl++  Ctrl+-  Ctrl+0\t放大 / 缩小 / 默认字号\n"
      "F2 / Ctrl+,\t阅读设置\n"
      "F11\t全屏阅读，Esc 退出\n"
      "Ctrl+R\t继续阅读（回到上次读到的地方）\n"
      "Ctrl+B\t书架（主窗口）\n"
      "F5\t重试\n"
      "Shift+Z\t老板键");
}

bool ReaderWindow::IsReadingKey(const QKeyEvent& key) {
  const Qt::KeyboardModifiers mods = Modifiers(key);
  switch (key.key()) {
    case Qt::Key_Space:
      return mods == Qt::NoModifier || mods == Qt::ShiftModifier;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_F2:
    case Qt::Key_F11:
    case Qt::Key_Escape:
      return mods == Qt::NoModifier;
    case Qt::Key_F:
    case Qt::Key_Minus:
    case Qt::Key_0:
    case Qt::Key_Comma:
      return mods == Qt::ControlModifier;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      return mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier);
    default:
      return false;
  }
}

bool ReaderWindow::HandleReadingKey(const QKeyEvent& key) {
  const bool shift = Modifiers(key) & Qt::ShiftModifier;
  if (IsFontBigger(key)) {
    StepFontSize(+1);
    return true;
  }
  switch (key.key()) {
    case Qt::Key_Space:
      shift ? PageStep(kPageUpCall, -1) : PageStep(kPageDownCall, +1);
      return true;
    case Qt::Key_PageDown:
      PageStep(kPageDownCall, +1);
      return true;
    case Qt::Key_PageUp:
      PageStep(kPageUpCall, -1);
      return true;
    case Qt::Key_Home:
      PageStep(kPageStartCall, 0);
      return true;
    case Qt::Key_End:
      PageStep(kPageEndCall, 0);
      return true;
    case Qt::Key_F:
      ShowFindBar();
      return true;
    case Qt::Key_Minus:
      StepFontSize(-1);
      return true;
    case Qt::Key_0:
      StepFontSize(0);
      return true;
    case Qt::Key_F2:
    case Qt::Key_Comma:
      ShowReadingSettings();
      return true;
    case Qt::Key_F11:
      ToggleFullScreen();
      return true;
    case Qt::Key_Escape:
      Escape();
      return true;
    default:
      return false;
  }
}

void ReaderWindow::PageStep(const char* call, int chapterStep) {
  // The page says whether it moved or stood at its end already; only then
  // does the reader go on to the neighbouring chapter.
  chapterView_->page()->runJavaScript(
      QString::fromLatin1(call),
      [w = QPointer<ReaderWindow>(this), chapterStep](const QVariant& result) {
        if (!w || chapterStep == 0) return;
        const QString where = result.toString();
        if (chapterStep > 0 && where == "end") {
          w->StepChapter(+1);
        } else if (chapterStep < 0 && where == "top") {
          QListWidget* list = w->ui_->ChapterListBox;
          const int previous = list->currentRow() - 1;
          if (previous >= 0) {
            const long long number = list->item(previous)->data(Qt::UserRole).toLongLong();
            w->landAtEndFile_ = QString::fromStdString(ReadingPageFileName(number));
          }
          w->StepChapter(-1);
          w->landAtEndGeneration_ = w->chapterGeneration_.load();
        }
      });
}

void ReaderWindow::LandAtEndIfAwaited() {
  if (landAtEndFile_.isEmpty()) return;
  if (chapterView_->url().fileName() == landAtEndFile_) {
    chapterView_->page()->runJavaScript(QString::fromLatin1(kPageEndCall));
    landAtEndFile_.clear();
  } else if (chapterGeneration_.load() != landAtEndGeneration_) {
    landAtEndFile_.clear();  // another chapter was asked for since
  }
  // Otherwise the page before the step has just finished: still waiting.
}

void ReaderWindow::StepFontSize(int steps) {
  ReadingComfort& comfort = ReadingComfort::Instance();
  ReadingSettings settings = comfort.Settings();
  if (steps == 0) {
    settings.fontSizePx = kFontSizeDefaultPx;
  } else {
    settings = WithFontSizeStep(settings, steps);
  }
  comfort.Change(settings);
}

void ReaderWindow::ShowFindBar() {
  if (ui_->ReadingView->isHidden()) return;
  findBar_->Open();
}

void ReaderWindow::ShowReadingSettings() {
  if (!settingsPanel_) settingsPanel_ = new ReadingSettingsPanel(this);
  settingsPanel_->show();
  settingsPanel_->raise();
  settingsPanel_->activateWindow();
}

void ReaderWindow::CopySelection() {
  chapterView_->page()->triggerAction(QWebEnginePage::Copy);
}

void ReaderWindow::Escape() {
  if (findBar_->isVisible()) {
    findBar_->Close();
  } else if (fullScreen_) {
    LeaveFullScreen();
  }
}

void ReaderWindow::ToggleFullScreen() {
  if (fullScreen_) return LeaveFullScreen();
  if (ui_->ReadingView->isHidden()) return;  // the text alone: only while reading
  fullScreen_ = true;
  for (QWidget* aside :
       {static_cast<QWidget*>(ui_->ChapterPanel), static_cast<QWidget*>(ui_->ReaderTickerCanvas),
        static_cast<QWidget*>(ui_->PrevChapterLabel), static_cast<QWidget*>(ui_->BackToInfoLabel),
        static_cast<QWidget*>(ui_->NextChapterLabel), static_cast<QWidget*>(ui_->HideHintLabel),
        static_cast<QWidget*>(ui_->PanelToggleBox)})
    aside->hide();
  stateBeforeFullScreen_ = windowState() & ~(Qt::WindowFullScreen | Qt::WindowMinimized);
  showFullScreen();
  LayoutFullScreen();
  chapterView_->setFocus();
}

void ReaderWindow::LeaveFullScreen() {
  if (!fullScreen_) return;
  fullScreen_ = false;
  for (QWidget* aside :
       {static_cast<QWidget*>(ui_->ChapterPanel), static_cast<QWidget*>(ui_->ReaderTickerCanvas),
        static_cast<QWidget*>(ui_->PrevChapterLabel), static_cast<QWidget*>(ui_->BackToInfoLabel),
        static_cast<QWidget*>(ui_->NextChapterLabel), static_cast<QWidget*>(ui_->HideHintLabel),
        static_cast<QWidget*>(ui_->PanelToggleBox)})
    aside->show();
  // Back to the window it was, maximised too; the layout puts the views and
  // the page back in their frames at once, and again at the size the window
  // comes back to.
  setWindowState(stateBeforeFullScreen_);
  show();
  LayoutReaderWindow();
}

void ReaderWindow::LayoutFullScreen() {
  // The reading view covers the window and the page the reading view; the
  // page's own column stays centred in it.
  ui_->ReadingView->setGeometry(rect());
  chapterState_->SetPlace(ui_->ReadingView->rect());
}

void ReaderWindow::PrepareReadingComfort() {
  findBar_ = new PageFindBar(chapterView_, ui_->ReadingView);
  // On a small or scaled screen (a device pixel ratio of 2 leaves 683x384
  // of a 1366x768 screen) the reader starts inside the work area, its frame
  // too; the layout follows any size down to this minimum, the text column
  // with it.
  setMinimumSize(480, 340);
  KeepInsideWorkArea(*this);
  // The reader menu's own items stay first; these follow with their keys.
  struct Item {
    const char* objectName;
    const char* text;
    QList<QKeySequence> keys;
    std::function<void()> action;
  };
  const Item items[] = {
      {"ReadingSettingsAction",
       "阅读设置...",
       {QKeySequence(Qt::Key_F2), QKeySequence("Ctrl+,")},
       [this] { ShowReadingSettings(); }},
      {"FindAction", "查找...", {QKeySequence(QKeySequence::Find)}, [this] { ShowFindBar(); }},
      {"CopyAction", "复制", {QKeySequence(QKeySequence::Copy)}, [this] { CopySelection(); }},
      {"FontBiggerAction",
       "放大字号",
       {QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")},
       [this] { StepFontSize(+1); }},
      {"FontSmallerAction", "缩小字号", {QKeySequence("Ctrl+-")}, [this] { StepFontSize(-1); }},
      {"FontDefaultAction", "默认字号", {QKeySequence("Ctrl+0")}, [this] { StepFontSize(0); }},
      {"FullScreenAction", "全屏阅读", {QKeySequence(Qt::Key_F11)}, [this] { ToggleFullScreen(); }},
  };
  menu_->addSeparator();
  for (const Item& item : items) {
    QAction* action = menu_->addAction(QString::fromUtf8(item.text));
    action->setObjectName(item.objectName);
    action->setShortcuts(item.keys);
    action->setShortcutVisibleInContextMenu(true);
    action->setShortcutContext(Qt::WindowShortcut);
    // Also a key of the whole reader window, wherever its focus is.
    addAction(action);
    connect(action, &QAction::triggered, this, item.action);
  }
  auto* leave = new QAction(this);
  leave->setObjectName("EscapeAction");
  leave->setShortcut(QKeySequence(Qt::Key_Escape));
  addAction(leave);
  connect(leave, &QAction::triggered, this, &ReaderWindow::Escape);

  connect(&ReadingComfort::Instance(), &ReadingComfort::changed, this,
          &ReaderWindow::ApplyReadingComfort);
  connect(chapterView_, &QWebEngineView::loadFinished, this, [this](bool ok) {
    ApplyReadingComfort();
    // Only a page that has loaded lands at its end: the load that a new
    // chapter cut short also finishes, when the view already names the new
    // page, and the new page would then never land.
    if (ok) LandAtEndIfAwaited();
  });
  ApplyReadingComfort();
}
