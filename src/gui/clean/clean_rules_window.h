#pragma once

// The "净化规则" window: the library's replacement rules (add, edit, delete,
// on/off, order up and down), the editor of the chosen rule, a live preview
// of what each rule changes in the chapter being read, the script
// conversion, and the rules' JSON file (import, export). Every read and
// write of the library, and every preview, runs on a job; the window draws
// what comes back.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "base/job.h"
#include "clean/text_rules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class CleanRulesWindow final : public QWidget {
  Q_OBJECT

 public:
  // `book` is the book being read (its site "" for none) and `chapterNumber`
  // its chapter shown (-1 for none): the preview works on that chapter's
  // kept text, and "本书" makes a rule for that book.
  CleanRulesWindow(const BookKey& book, long long chapterNumber, QWidget* parent = nullptr);
  ~CleanRulesWindow() override;

  // Reads the rules, the conversion and the chapter again.
  void Reload(const BookKey& book, long long chapterNumber);

  // What the window shows, for its own jobs.
  void ShowLoaded(int generation, std::vector<CleanRule> rules, ScriptConversion conversion,
                  std::string previewText, const QString& problem);
  void ShowPreview(int generation, const QString& text);
  void ShowStatus(const QString& text);

 private:
  void AddRule();
  void DeleteRule();
  void MoveRule(int step);
  void RuleChosen();
  void EditorChanged();
  void ConversionChosen();
  void ImportRules();
  void ExportRules();

  void FillList();
  CleanRule* Chosen();
  void SaveRules();
  void UpdatePreview();

  BookKey book_;
  long long chapterNumber_ = -1;
  std::vector<CleanRule> rules_;
  ScriptConversion conversion_ = ScriptConversion::kOff;
  std::string previewText_;  // the chapter's plain text, UTF-8
  int loadGeneration_ = 0;
  int previewGeneration_ = 0;
  bool filling_ = false;
  JobHandle loadJob_;
  JobHandle previewJob_;

  QListWidget* list_ = nullptr;
  QLineEdit* pattern_ = nullptr;
  QLineEdit* replacement_ = nullptr;
  QCheckBox* regex_ = nullptr;
  QComboBox* target_ = nullptr;
  QComboBox* scope_ = nullptr;
  QComboBox* conversionBox_ = nullptr;
  QPushButton* deleteButton_ = nullptr;
  QPushButton* upButton_ = nullptr;
  QPushButton* downButton_ = nullptr;
  QPlainTextEdit* preview_ = nullptr;
  QLabel* status_ = nullptr;
};

// Opens the window (one at a time: asking again brings it to the front and
// reads everything again).
void OpenCleanRulesWindow(const BookKey& book, long long chapterNumber, QWidget* near);
