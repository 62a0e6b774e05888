/*
 * A save question takes a name a test has set, once, and otherwise shows the system save dialog.
 */
#include "gui/kit/file_dialogs.h"

#include <QFileDialog>

#include <optional>

namespace {

std::optional<QString>& NextAnswer() {
  static std::optional<QString> answer;  // window thread only
  return answer;
}

}  // namespace

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                        const QString& filter) {
  // std::exchange reads and empties the stored answer together, so each set name answers one
  // question.
  if (std::optional<QString> answer = std::exchange(NextAnswer(), std::nullopt)) return *answer;
  return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

void SetNextSaveFileName(const QString& fileName) {
  NextAnswer() = fileName;
}
