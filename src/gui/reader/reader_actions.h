#pragma once

// Every action of the reader in one table: its name, its caption in the
// reader menu, its keys and what it does. The reader menu, the window's
// shortcuts, the keys taken from the chapter page and the about box's key
// list are all built from this table, so that a key is written down once.

#include <QKeySequence>
#include <QList>
#include <QString>

#include <vector>

// What the reader's actions do. The reader window implements these; the
// table names them, so that the table needs no window.
class ReaderCommands {
 public:
  virtual void SetBookmark() = 0;
  virtual void PreviousChapter() = 0;
  virtual void NextChapter() = 0;
  virtual void ShowInfoView() = 0;
  virtual void ShowAbout() = 0;
  virtual void OpenBlog() = 0;
  virtual void TurnBossKeyOff() = 0;
  virtual void AddToShelf() = 0;
  virtual void ShowReadingSettings() = 0;
  virtual void ShowFindBar() = 0;
  virtual void ShowLibrarySearch() = 0;
  virtual void ShowCleanRules() = 0;
  virtual void CopySelection() = 0;
  virtual void FontBigger() = 0;
  virtual void FontSmaller() = 0;
  virtual void FontDefault() = 0;
  virtual void ToggleFullScreen() = 0;
  virtual void DownloadBook() = 0;
  virtual void ExportTxt() = 0;
  virtual void ExportEpub() = 0;
  virtual void ResumeReading() = 0;
  virtual void RetryFailedLoad() = 0;
  virtual void Escape() = 0;
  virtual void ScreenDown() = 0;
  virtual void ScreenUp() = 0;
  virtual void ChapterStart() = 0;
  virtual void ChapterEnd() = 0;
  // "自动滚屏" on or off, and its pace.
  virtual void ToggleAutoScroll() = 0;
  virtual void AutoScrollFaster() = 0;
  virtual void AutoScrollSlower() = 0;
  // "朗读" on or off.
  virtual void ToggleListening() = 0;
  // Whether listening is on.
  virtual bool Listening() const = 0;
  // Whether a chapter is shown (what auto-scroll moves).
  virtual bool ChapterOnShow() const = 0;
  // Whether auto-scroll runs.
  virtual bool AutoScrolling() const = 0;
  // Whether the boss key can still be turned off (its menu item is enabled).
  virtual bool BossKeyOn() const = 0;

 protected:
  ~ReaderCommands() = default;
};

// A key as the chapter page receives it: the page would keep these for
// itself, so the reader takes them from it. `modifiers` must match exactly
// (the keypad's modifier aside).
struct PageKey {
  int key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct ReaderAction {
  // The action's object name; the reader menu's items and the window's keys
  // are found by it.
  const char* objectName;
  // The caption in the reader menu; null for an action that is only a key.
  const char* caption;
  // The menu's sections: a separator stands between two of them.
  int section;
  // Keys of the whole reader window, wherever its focus is.
  QList<QKeySequence> windowKeys;
  // Keys taken from the chapter page.
  std::vector<PageKey> pageKeys;
  // The about box's line for it ("key\twhat it does"), and the line's place
  // in the list; null when another action's line names its key too.
  const char* keyLine;
  int keyLineOrder;
  // What it does; null for a key served elsewhere, listed with the reader's.
  void (ReaderCommands::*run)();
  // Whether its menu item is enabled, asked when the menu opens; null: always.
  bool (ReaderCommands::*enabled)() const = nullptr;
  // For an item that is on or off: whether it is on, asked when the menu
  // opens; null: not such an item.
  bool (ReaderCommands::*checked)() const = nullptr;
};

// The table, in the reader menu's order.
const std::vector<ReaderAction>& ReaderActions();

// The action a key from the chapter page runs, or null when the page keeps
// the key.
const ReaderAction* PageKeyAction(int key, Qt::KeyboardModifiers modifiers);

// One line per key, in the key list's order: the key, a tab, what it does.
QString ReaderKeysText();
