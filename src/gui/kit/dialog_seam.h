#pragma once

// Questions and file choices that a window asks of the user, through one
// place that tests can answer instead of a person: each Set... call gives
// the answer to the next question of its kind, which then shows no dialog.
// Window thread only.

#include <QString>

#include <memory>

class LibraryStore;
class QWidget;

// A yes/no question over `parent` (modal to that window only: the other
// windows stay usable). Returns whether the answer was yes.
bool AskYesNo(QWidget* parent, const QString& text);

// The folder of the last file chosen (or answered) in a file question is
// remembered, in the library's settings when the library is open: the next
// question, in this run or a later one, starts in it (while it exists).

// The file to write, or "" when the choice was cancelled. `filter` may
// offer several kinds (";;" between them); when `chosenFilter` is given it
// starts as the one offered first and comes back as the one chosen.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                        const QString& filter, QString* chosenFilter = nullptr);
// The file to read, or "" when the choice was cancelled.
QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                        const QString& filter);

// The library setting that holds the remembered folder.
inline constexpr char kFileFolderSetting[] = "file_question_folder";

// Reads the folder remembered in `store` for the file questions. Blocks on
// the library: from a job, when the library has been opened.
void LoadRememberedFileFolder(const std::shared_ptr<LibraryStore>& store);
// The folder the next file question starts in: "" when none is remembered
// for the open library or it no longer exists.
QString RememberedFileFolder();

// Testing: the answers to give next, once each.
void SetNextYesNoAnswer(bool yes);
// The text of the last yes/no question asked (answered by a test or not).
QString LastYesNoQuestion();
void SetNextFileName(const QString& path);  // "" answers as a cancelled choice
// The next save question's answer with the file kind chosen in it.
void SetNextFileName(const QString& path, const QString& chosenFilter);
