#include "gui/kit/dialog_seam.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <mutex>
#include <optional>

#include "base/job.h"
#include "library/library_settings.h"
#include "library/library_store.h"

namespace {

// The remembered folder (kFileFolderSetting holds the path's bytes as the
// file system has them: UTF-8 on this system) and the library it belongs to (none: no library
// was open when it was chosen).
struct FolderMemory {
  std::mutex mutex;
  std::weak_ptr<LibraryStore> store;
  bool ofLibrary = false;  // chosen or read while a library was open
  QString folder;

  // Whether the folder belongs to `library` (null: none is open).
  bool Belongs(const std::shared_ptr<LibraryStore>& library) const {
    return library ? ofLibrary && store.lock() == library : !ofLibrary;
  }
};

FolderMemory& Memory() {
  static FolderMemory memory;
  return memory;
}

// Remembers the folder of `path`, chosen just now, for the open library.
void RememberFolderOf(const QString& path) {
  if (path.isEmpty()) return;
  const QString folder = QFileInfo(path).absolutePath();
  const std::shared_ptr<LibraryStore> library = ProgramLibrary();
  {
    std::lock_guard<std::mutex> lock(Memory().mutex);
    Memory().store = library;
    Memory().ofLibrary = library != nullptr;
    Memory().folder = folder;
  }
  if (library) {
    StartJob([library, value = folder.toStdString()] {
      SaveSetting(*library, kFileFolderSetting, value);
    });
  }
}

std::optional<bool> nextYesNo;
QString lastYesNoQuestion;
std::optional<QString> nextFileName;
std::optional<QString> nextFilter;

template <typename T>
std::optional<T> Take(std::optional<T>& answer) {
  std::optional<T> taken = std::move(answer);
  answer.reset();
  return taken;
}

}  // namespace

bool AskYesNo(QWidget* parent, const QString& text) {
  lastYesNoQuestion = text;
  if (const std::optional<bool> answer = Take(nextYesNo)) return *answer;
  QMessageBox box(QMessageBox::Question, parent ? parent->windowTitle() : QString(), text,
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::WindowModal);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                        const QString& filter, QString* chosenFilter) {
  if (chosenFilter != nullptr && chosenFilter->isEmpty())
    *chosenFilter = filter.section(QStringLiteral(";;"), 0, 0);
  const std::optional<QString> filterAnswer = Take(nextFilter);
  if (const std::optional<QString> answer = Take(nextFileName)) {
    if (chosenFilter != nullptr && filterAnswer) *chosenFilter = *filterAnswer;
    RememberFolderOf(*answer);
    return *answer;
  }
  // The suggested name in the remembered folder.
  QString start = suggested;
  const QString remembered = RememberedFileFolder();
  if (!remembered.isEmpty()) start = QDir(remembered).filePath(QFileInfo(suggested).fileName());
  const QString path = QFileDialog::getSaveFileName(parent, caption, start, filter, chosenFilter);
  RememberFolderOf(path);
  return path;
}

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                        const QString& filter) {
  if (const std::optional<QString> answer = Take(nextFileName)) {
    RememberFolderOf(*answer);
    return *answer;
  }
  const QString remembered = RememberedFileFolder();
  const QString path = QFileDialog::getOpenFileName(
      parent, caption, remembered.isEmpty() ? folder : remembered, filter);
  RememberFolderOf(path);
  return path;
}

void LoadRememberedFileFolder(const std::shared_ptr<LibraryStore>& store) {
  if (!store) return;
  const std::optional<GbkText> value = FindSetting(*store, kFileFolderSetting);
  std::lock_guard<std::mutex> lock(Memory().mutex);
  // A folder chosen in the meantime is newer than the stored one.
  if (Memory().Belongs(store)) return;
  Memory().store = store;
  Memory().ofLibrary = true;
  Memory().folder = value ? QString::fromStdString(*value) : QString();
}

QString RememberedFileFolder() {
  const std::shared_ptr<LibraryStore> library = ProgramLibrary();
  QString folder;
  {
    std::lock_guard<std::mutex> lock(Memory().mutex);
    if (Memory().Belongs(library)) {
      folder = Memory().folder;
    } else if (library) {
      // Another library than the one remembered for: read its folder for
      // the next question (the window thread does not wait on the library).
      StartJob([library] { LoadRememberedFileFolder(library); });
    }
  }
  return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

void SetNextYesNoAnswer(bool yes) {
  nextYesNo = yes;
}

void SetNextFileName(const QString& path) {
  nextFileName = path;
  nextFilter.reset();
}

void SetNextFileName(const QString& path, const QString& chosenFilter) {
  nextFileName = path;
  nextFilter = chosenFilter;
}

QString LastYesNoQuestion() {
  return lastYesNoQuestion;
}
