#include "gui/kit/dialog_seam.h"

#include <QFileDialog>
#include <QMessageBox>

#include <optional>

namespace {

std::optional<bool> nextYesNo;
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
    return *answer;
  }
  return QFileDialog::getSaveFileName(parent, caption, suggested, filter, chosenFilter);
}

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                        const QString& filter) {
  if (const std::optional<QString> answer = Take(nextFileName)) return *answer;
  return QFileDialog::getOpenFileName(parent, caption, folder, filter);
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
