/*
 * Keeps one process-wide copy of the reading settings. They are loaded from the settings file on
 * first use and read again whenever that file's path changes. Change clamps the new settings,
 * stores them and announces them with changed(), then queues a write. The newest settings go into
 * a shared pending slot and a single-shot timer restarts, so a burst of changes ends in one
 * background job that saves only the last of them. Quitting or Reload writes a pending change at
 * once on the calling thread.
 */
#include "gui/reading_settings/reading_comfort.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <mutex>
#include <optional>
#include <utility>

#include "base/job.h"

namespace {

// A change is written after this long without another one, so that holding
// a spin box arrow writes the file once.
constexpr int kWriteDelayMs = 250;

// The newest settings waiting to be written, and the lock that keeps writes
// one after another: each write takes the newest waiting settings, so the
// file always ends with the last change.
struct PendingWrite {
  // Guards only the waiting slot, and is held briefly both when a change is queued and when the
  // writer takes the slot.
  std::mutex waitingLock;
  // Empty when nothing awaits writing. It carries the file path with the settings, so a write goes
  // to the place the settings were loaded from.
  std::optional<std::pair<std::string, ReadingSettings>> waiting;
  // Held for a whole save, so the write at quit and a timer job never save at the same time or out
  // of order.
  std::mutex writeLock;
};

// A function-local static built on first use, shared by the window thread and the writer job.
PendingWrite& Pending() {
  static PendingWrite pending;
  return pending;
}

// Swaps the slot out under the waiting lock and saves outside it, so new changes can be queued
// during a slow save; a call that finds the slot empty does nothing. Example: changes A then B
// queued before the job runs leave only B in the slot, so one save writes B.
void WriteWaiting() {
  PendingWrite& pending = Pending();
  std::lock_guard write(pending.writeLock);
  std::optional<std::pair<std::string, ReadingSettings>> next;
  {
    std::lock_guard wait(pending.waitingLock);
    next.swap(pending.waiting);
  }
  // A failed save is only logged; the settings in memory keep the change.
  if (next && !SaveReadingSettings(next->first, next->second))
    qWarning("tavelin: the reading settings could not be written to %s", next->first.c_str());
}

}  // namespace

ReadingComfort& ReadingComfort::Instance() {
  static auto* instance = new ReadingComfort;
  return *instance;
}

ReadingComfort::ReadingComfort() : QObject(QCoreApplication::instance()) {
  writeTimer_.setSingleShot(true);
  // Each timeout starts one job, which saves whatever is pending when it runs, not what was
  // pending at the timeout.
  connect(&writeTimer_, &QTimer::timeout, this, [] { StartJob(WriteWaiting); });
  // A change still waiting when the program ends is written before it goes.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
    // A running timer means a change not yet handed to any job; a job already started is ordered
    // with this write by the write lock.
    if (writeTimer_.isActive()) WriteNow();
  });
}

void ReadingComfort::LoadIfMoved() {
  const std::string file = ReadingSettingsFile();
  // The path is asked for on every call, so a change of home makes the next call read the new
  // file; the same path after a load returns the kept copy.
  if (loaded_ && file == loadedFrom_) return;
  loaded_ = true;
  loadedFrom_ = file;
  // Replaces any change made in memory, which is why Reload writes first.
  settings_ = LoadReadingSettings(file);
}

const ReadingSettings& ReadingComfort::Settings() {
  LoadIfMoved();
  return settings_;
}

const ColourScheme& ReadingComfort::Scheme() {
  // Resolved on every call from the current desktop state, so a theme change shows at the next
  // call.
  return ResolveColourScheme(Settings(), DesktopPrefersDarkNow());
}

void ReadingComfort::Change(const ReadingSettings& settings) {
  LoadIfMoved();
  // Compared after clamping: a value out of range that clamps to the current one emits nothing and
  // writes nothing.
  const ReadingSettings clean = ClampedReadingSettings(settings);
  if (clean == settings_) return;
  settings_ = clean;
  WriteSoon();
  emit changed();
}

void ReadingComfort::Reload() {
  // Writes first so the file read back holds the latest change; clearing loaded_ forces the read
  // even when the path is unchanged.
  if (writeTimer_.isActive()) WriteNow();
  loaded_ = false;
  LoadIfMoved();
  emit changed();
}

void ReadingComfort::WriteSoon() {
  {
    std::lock_guard wait(Pending().waitingLock);
    // Overwrites any older waiting settings, so only the newest are written.
    Pending().waiting.emplace(loadedFrom_, settings_);
  }
  // Restarting the single-shot timer postpones the write while changes keep coming: spin box steps
  // 100 ms apart are written once, 250 ms after the last step.
  writeTimer_.start(kWriteDelayMs);
}

void ReadingComfort::WriteNow() {
  writeTimer_.stop();
  // Saves on the calling thread, waiting first for any save a job is doing.
  WriteWaiting();
}

bool ReadingComfort::DesktopPrefersDarkNow() {
  const QByteArray gtkTheme = qgetenv("GTK_THEME");
  const int lightness = QGuiApplication::palette().color(QPalette::Window).lightness();
  return DesktopPrefersDark(std::string_view(gtkTheme.constData(), gtkTheme.size()), lightness);
}

QPalette ReadingComfort::ReaderPalette(const ColourScheme& scheme) {
  // Light schemes keep the application palette unchanged.
  if (!scheme.dark) return QGuiApplication::palette();
  QPalette dark;
  const QColor window(0x2a, 0x2b, 0x2e);
  const QColor base(0x1e, 0x1f, 0x21);
  const QColor text(0xd6, 0xd3, 0xcc);
  const QColor disabled(0x80, 0x80, 0x80);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, text);
  dark.setColor(QPalette::Base, base);
  dark.setColor(QPalette::AlternateBase, window);
  dark.setColor(QPalette::Text, text);
  dark.setColor(QPalette::Button, window);
  dark.setColor(QPalette::ButtonText, text);
  dark.setColor(QPalette::BrightText, Qt::white);
  dark.setColor(QPalette::ToolTipBase, base);
  dark.setColor(QPalette::ToolTipText, text);
  dark.setColor(QPalette::PlaceholderText, disabled);
  dark.setColor(QPalette::Highlight, QColor(0x3d, 0x6a, 0x99));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::Link, QColor(0x8f, 0xb3, 0xd9));
  dark.setColor(QPalette::LinkVisited, QColor(0xb3, 0x9d, 0xd9));
  dark.setColor(QPalette::Light, QColor(0x44, 0x45, 0x48));
  dark.setColor(QPalette::Midlight, QColor(0x38, 0x39, 0x3c));
  dark.setColor(QPalette::Mid, QColor(0x24, 0x25, 0x27));
  dark.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
  dark.setColor(QPalette::Shadow, Qt::black);
  // setColor without a group above set every state; this overrides only the disabled state of the
  // three text roles.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    dark.setColor(QPalette::Disabled, role, disabled);
  return dark;
}
