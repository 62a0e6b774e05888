/*
 * Edits the library's cleaning rules and script conversion in one window, holding the rules in
 * rules_: every edit changes that copy first, then saves it and redraws the preview. Library
 * reads, saves, imports, exports and previews each run on a job that hands its outcome back
 * through OnWindowThread with a QPointer to the window. Generation counters let only the newest
 * load and the newest preview be drawn. filling_ marks widget changes made by the code, so that
 * the signals they emit are not taken for user edits. Saves share one pending slot, and a lock
 * that loads and imports also take, so the list written is the newest one.
 */
#include "gui/clean/clean_rules_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>

#include "base/charset.h"
#include "clean/rule_store.h"
#include "clean/rules_json.h"
#include "gui/kit/dialog_seam.h"
#include "gui/kit/window_calls.h"
#include "reader/book_loads.h"
#include "scrape/chapter_plain_text.h"
#include "store/local_files.h"

namespace {

QString U(const std::string& utf8) {
  return QString::fromStdString(utf8);
}
// Used for the source's literals, so the Chinese captions must be UTF-8 in the source.
QString T(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// The list saved last: a save job writes the newest list there is, so that
// saves running out of order still leave the newest in the library.
struct PendingSave {
  std::mutex mutex;
  // Set by each SaveRules on the window thread and taken, leaving null, by whichever save job runs
  // first; a job that finds it null knows a later list was already written.
  std::shared_ptr<std::vector<CleanRule>> newest;
};
PendingSave& Pending() {
  // A function-local static, so one slot is made on first use and shared by every window and job.
  static PendingSave pending;
  return pending;
}

// Held by the jobs that write the rules or read them for the window, so that
// a read or an import never comes between a save and the list it saves.
std::mutex& RulesWork() {
  // One lock for the whole program. The load job holds it around the rule and conversion reads, a
  // save job holds it from taking the pending list until the list is written, and an import holds
  // it around ImportRulesJson.
  static std::mutex work;
  return work;
}

// A row's index in this table is its row in the target box: RuleChosen maps a rule's target to a
// row, and EditorChanged maps the row back.
const struct {
  RuleTarget target;
  const char* caption;
} kTargets[] = {
    {RuleTarget::kText, "正文"}, {RuleTarget::kTitles, "标题"}, {RuleTarget::kBoth, "标题和正文"}};

// Row order of the conversion box, matched the same way by ShowLoaded and read back by
// ConversionChosen.
const struct {
  ScriptConversion conversion;
  const char* caption;
} kConversions[] = {{ScriptConversion::kOff, "不转换"},
                    {ScriptConversion::kS2twp, "繁体（台湾用语）s2twp"},
                    {ScriptConversion::kS2hk, "繁体（香港）s2hk"},
                    {ScriptConversion::kTw2sp, "简体（改正繁体字）tw2sp"}};

// The chapter's kept text as lines of plain UTF-8 text.
std::string PreviewTextOf(const BookKey& book, long long chapterNumber) {
  // No book (empty site) or no chapter (below 0) gives empty text, which UpdatePreview reports as
  // nothing to preview; a chapter that is not kept does the same.
  if (book.site.empty() || chapterNumber < 0) return {};
  const std::optional<GbkText> kept = KeptChapterText(book, chapterNumber);
  if (!kept) return {};
  std::string text;
  for (const GbkText& paragraph : ChapterParagraphs(*kept)) {
    // Paragraphs are joined by single newlines with none before the first, so paragraphs a, b and
    // c become "a\nb\nc".
    if (!text.empty()) text += '\n';
    text += GbkToUtf8(paragraph);
  }
  return text;
}

// What each rule changed, a few lines each.
QString DescribeEffects(const std::vector<CleanRule>& rules, const CleanResult& result) {
  QString text;
  for (const RuleEffect& effect : result.effects) {
    // effect.ruleIndex indexes the same `rules` the text was cleaned with; the preview job passes
    // its own copy of them.
    const CleanRule& rule = rules[effect.ruleIndex];
    // Rules are numbered from 1 for the user, so ruleIndex 0 shows as rule 1.
    text += T("规则 %1「%2」：").arg(effect.ruleIndex + 1).arg(U(rule.pattern));
    // A rule with an error shows that error in place of its count and changes.
    if (!effect.error.empty()) {
      text += T("出错，没有用上：") + U(effect.error) + "\n";
      continue;
    }
    text += T("%1 处\n").arg(effect.matches);
    int shown = 0;
    for (const RuleChange& change : effect.changes) {
      // At most 20 changes are listed per rule; the 21st becomes an ellipsis line and the rest are
      // skipped.
      if (++shown > 20) {
        text += T("    ……\n");
        break;
      }
      text += T("    「%1」→「%2」\n").arg(U(change.before), U(change.after));
    }
  }
  if (!result.conversionError.empty()) text += T("转换出错：") + U(result.conversionError) + "\n";
  // With no effects and no conversion error, the header says that no rule applied to this chapter;
  // the cleaned text follows either way.
  if (text.isEmpty()) text = T("没有规则用于这一章。\n");
  return text + T("\n—— 净化后 ——\n") + U(result.text);
}

}  // namespace

CleanRulesWindow::CleanRulesWindow(const BookKey& book, long long chapterNumber, QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setObjectName("CleanRulesWindow");
  setWindowTitle(T("净化规则"));
  // Closing deletes the window, which nulls the QPointer in OpenCleanRulesWindow, so the next open
  // builds a new one.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(720, 520);

  list_ = new QListWidget(this);
  list_->setObjectName("RuleList");
  auto* addButton = new QPushButton(T("添加"), this);
  addButton->setObjectName("AddRuleButton");
  deleteButton_ = new QPushButton(T("删除"), this);
  deleteButton_->setObjectName("DeleteRuleButton");
  upButton_ = new QPushButton(T("上移"), this);
  upButton_->setObjectName("RuleUpButton");
  downButton_ = new QPushButton(T("下移"), this);
  downButton_->setObjectName("RuleDownButton");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {addButton, deleteButton_, upButton_, downButton_})
    buttons->addWidget(button);

  pattern_ = new QLineEdit(this);
  pattern_->setObjectName("PatternEdit");
  replacement_ = new QLineEdit(this);
  replacement_->setObjectName("ReplacementEdit");
  regex_ = new QCheckBox(T("正则表达式"), this);
  regex_->setObjectName("RegexCheck");
  target_ = new QComboBox(this);
  target_->setObjectName("TargetBox");
  for (const auto& target : kTargets) target_->addItem(T(target.caption));
  // Its rows are rebuilt for each chosen rule in RuleChosen; their data (none, 1 or 2) tells
  // EditorChanged which scope was picked.
  scope_ = new QComboBox(this);
  scope_->setObjectName("ScopeBox");
  auto* editor = new QFormLayout;
  editor->addRow(T("查找："), pattern_);
  editor->addRow(T("替换为："), replacement_);
  editor->addRow(QString(), regex_);
  editor->addRow(T("用于："), target_);
  editor->addRow(T("范围："), scope_);

  conversionBox_ = new QComboBox(this);
  conversionBox_->setObjectName("ConversionBox");
  for (const auto& conversion : kConversions) conversionBox_->addItem(T(conversion.caption));
  editor->addRow(T("简繁转换："), conversionBox_);

  auto* importButton = new QPushButton(T("导入…"), this);
  importButton->setObjectName("ImportRulesButton");
  auto* exportButton = new QPushButton(T("导出…"), this);
  exportButton->setObjectName("ExportRulesButton");
  auto* files = new QHBoxLayout;
  files->addWidget(importButton);
  files->addWidget(exportButton);
  files->addStretch();

  auto* left = new QVBoxLayout;
  left->addWidget(list_);
  left->addLayout(buttons);
  auto* right = new QVBoxLayout;
  right->addLayout(editor);
  right->addLayout(files);
  auto* top = new QHBoxLayout;
  top->addLayout(left, 1);
  top->addLayout(right, 1);

  preview_ = new QPlainTextEdit(this);
  preview_->setObjectName("PreviewText");
  preview_->setReadOnly(true);
  status_ = new QLabel(this);
  status_->setObjectName("StatusLabel");
  // The status shows file paths and error text, so plain text keeps Qt from reading them as rich
  // text.
  status_->setTextFormat(Qt::PlainText);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(new QLabel(T("本章预览：每条规则改了什么"), this));
  layout->addWidget(preview_, 1);
  layout->addWidget(status_);

  connect(addButton, &QPushButton::clicked, this, &CleanRulesWindow::AddRule);
  connect(deleteButton_, &QPushButton::clicked, this, &CleanRulesWindow::DeleteRule);
  connect(upButton_, &QPushButton::clicked, this, [this] { MoveRule(-1); });
  connect(downButton_, &QPushButton::clicked, this, [this] { MoveRule(1); });
  connect(list_, &QListWidget::currentRowChanged, this, &CleanRulesWindow::RuleChosen);
  // itemChanged also fires for text and check states set in code. Those are skipped while filling_
  // is set, so only the user's tick changes enabled and saves.
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (filling_) return;
    const int row = list_->row(item);
    // The row must have a rule behind it, because the list and rules_ are refilled separately.
    if (row < 0 || row >= static_cast<int>(rules_.size())) return;
    rules_[static_cast<std::size_t>(row)].enabled = item->checkState() == Qt::Checked;
    SaveRules();
    UpdatePreview();
  });
  connect(pattern_, &QLineEdit::textEdited, this, &CleanRulesWindow::EditorChanged);
  connect(replacement_, &QLineEdit::textEdited, this, &CleanRulesWindow::EditorChanged);
  connect(regex_, &QCheckBox::toggled, this, &CleanRulesWindow::EditorChanged);
  connect(target_, &QComboBox::currentIndexChanged, this, &CleanRulesWindow::EditorChanged);
  // RuleChosen's clear and addItem on scope_ emit this too; EditorChanged ignores them through
  // filling_.
  connect(scope_, &QComboBox::currentIndexChanged, this, &CleanRulesWindow::EditorChanged);
  connect(conversionBox_, &QComboBox::currentIndexChanged, this,
          &CleanRulesWindow::ConversionChosen);
  connect(importButton, &QPushButton::clicked, this, &CleanRulesWindow::ImportRules);
  connect(exportButton, &QPushButton::clicked, this, &CleanRulesWindow::ExportRules);

  // The window stays empty until the load job's result reaches ShowLoaded.
  Reload(book, chapterNumber);
}

CleanRulesWindow::~CleanRulesWindow() {
  // Only the load and preview jobs are kept. Save, import, export and conversion jobs run on and
  // reach the window only through their QPointer.
  loadJob_.RequestStop();
  previewJob_.RequestStop();
}

void CleanRulesWindow::Reload(const BookKey& book, long long chapterNumber) {
  book_ = book;
  chapterNumber_ = chapterNumber;
  // Bumped so that ShowLoaded drops the reply of any earlier load that still finishes.
  const int generation = ++loadGeneration_;
  const QPointer<CleanRulesWindow> window = this;
  // The previous load is asked to stop before its handle is replaced.
  loadJob_.RequestStop();
  loadJob_ = StartJob([window, generation, book, chapterNumber] {
    std::vector<CleanRule> rules;
    ScriptConversion conversion = ScriptConversion::kOff;
    QString problem;
    // A null store means no library: the rules stay empty, the conversion stays off and the
    // problem is shown.
    if (const std::shared_ptr<LibraryStore> store = ProgramLibraryOnceOpen()) {
      std::lock_guard<std::mutex> one(RulesWork());
      GbkText error;
      if (std::optional<std::vector<CleanRule>> stored = LoadCleanRules(*store, &error)) {
        rules = std::move(*stored);
      } else {
        problem = T("读不出净化规则：") + U(GbkToUtf8(error));
      }
      // Read even when LoadCleanRules failed.
      conversion = LoadScriptConversion(*store);
    } else {
      problem = T("书库没有打开，规则无法保存");
    }
    // The chapter text is read after the lock is released.
    std::string text = PreviewTextOf(book, chapterNumber);
    if (StopRequested()) return;
    OnWindowThread(window, [&](CleanRulesWindow& w) {
      w.ShowLoaded(generation, std::move(rules), conversion, std::move(text), problem);
    });
  });
}

void CleanRulesWindow::ShowLoaded(int generation, std::vector<CleanRule> rules,
                                  ScriptConversion conversion, std::string previewText,
                                  const QString& problem) {
  // Superseded loads are ignored: after two Reloads give generations 1 and 2, the reply from 1 is
  // dropped.
  if (generation != loadGeneration_) return;
  rules_ = std::move(rules);
  conversion_ = conversion;
  previewText_ = std::move(previewText);
  // filling_ keeps setCurrentIndex from running ConversionChosen, which would save the value just
  // read straight back to the library.
  filling_ = true;
  for (std::size_t i = 0; i < std::size(kConversions); ++i)
    if (kConversions[i].conversion == conversion_) conversionBox_->setCurrentIndex(int(i));
  filling_ = false;
  FillList();
  // Choosing row 0 can fire RuleChosen, but it is also called directly: with no rules, or with the
  // row already at 0, no signal comes, and the editor must still be filled or disabled.
  if (!rules_.empty()) list_->setCurrentRow(0);
  RuleChosen();
  // A message of an import or export stays unless reading failed.
  if (!problem.isEmpty()) status_->setText(problem);
  UpdatePreview();
}

void CleanRulesWindow::ShowPreview(int generation, const QString& text) {
  if (generation == previewGeneration_) preview_->setPlainText(text);
}

void CleanRulesWindow::ShowStatus(const QString& text) {
  status_->setText(text);
}

void CleanRulesWindow::FillList() {
  // Kept set through clear and addItem, so that the currentRowChanged and itemChanged signals they
  // emit neither save nor edit a rule.
  filling_ = true;
  // The row is kept by number, not by rule; after a delete or a move the caller sets the row it
  // wants.
  const int row = list_->currentRow();
  list_->clear();
  for (const CleanRule& rule : rules_) {
    // Made whole before it joins the list, so that no half-made item is
    // taken for the user's click.
    auto* item =
        new QListWidgetItem(U(rule.pattern) + T(" → ") +
                            (rule.replacement.empty() ? T("（删去）") : U(rule.replacement)));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(rule.enabled ? Qt::Checked : Qt::Unchecked);
    list_->addItem(item);
  }
  if (row >= 0 && row < list_->count()) list_->setCurrentRow(row);
  filling_ = false;
}

// The rule at the list's current row, or null when no row is chosen or the row is past the end.
// The pointer is good only until rules_ changes.
CleanRule* CleanRulesWindow::Chosen() {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(rules_.size())) return nullptr;
  return &rules_[static_cast<std::size_t>(row)];
}

void CleanRulesWindow::AddRule() {
  CleanRule rule;
  rule.pattern = T("新规则").toStdString();
  int order = 0;
  // One past the largest order: with orders 0, 3 and 1 the new rule gets 4, and with no rules it
  // gets 0.
  for (const CleanRule& other : rules_) order = std::max(order, other.order + 1);
  rule.order = order;
  rules_.push_back(rule);
  FillList();
  // Choosing the new last row fills the editor with the rule's pattern, which is then selected so
  // typing replaces it.
  list_->setCurrentRow(list_->count() - 1);
  pattern_->setFocus();
  pattern_->selectAll();
  SaveRules();
  UpdatePreview();
}

void CleanRulesWindow::DeleteRule() {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(rules_.size())) return;
  rules_.erase(rules_.begin() + row);
  FillList();
  // Keeps the same row, or the new last row when the last rule was deleted; with none left, count
  // - 1 gives -1, meaning no row.
  list_->setCurrentRow(std::min(row, list_->count() - 1));
  // Called directly, because deleting row 2 of 5 leaves the current row at 2 and so emits nothing,
  // yet a different rule now sits there.
  RuleChosen();
  SaveRules();
  UpdatePreview();
}

void CleanRulesWindow::MoveRule(int step) {
  const int row = list_->currentRow();
  const int to = row + step;
  // Moving the top rule up, or the bottom rule down, does nothing.
  if (row < 0 || to < 0 || to >= static_cast<int>(rules_.size())) return;
  std::swap(rules_[std::size_t(row)], rules_[std::size_t(to)]);
  // The list's order is the order the rules run in.
  for (std::size_t i = 0; i < rules_.size(); ++i) rules_[i].order = static_cast<int>(i);
  FillList();
  list_->setCurrentRow(to);
  SaveRules();
  UpdatePreview();
}

void CleanRulesWindow::RuleChosen() {
  const CleanRule* rule = Chosen();
  // Also called while the list is filled (its current row changes then).
  const bool wasFilling = filling_;
  filling_ = true;
  for (QWidget* widget : {static_cast<QWidget*>(pattern_), static_cast<QWidget*>(replacement_),
                          static_cast<QWidget*>(regex_), static_cast<QWidget*>(target_),
                          static_cast<QWidget*>(scope_), static_cast<QWidget*>(deleteButton_),
                          static_cast<QWidget*>(upButton_), static_cast<QWidget*>(downButton_)})
    widget->setEnabled(rule != nullptr);
  // The scope rows are rebuilt for each rule: row 0 is all books, then this book (data 1) when a
  // book is open, then a third row (data 2) with the rule's book count when the rule is neither
  // for every book nor for this book alone.
  scope_->clear();
  if (rule != nullptr) {
    pattern_->setText(U(rule->pattern));
    replacement_->setText(U(rule->replacement));
    regex_->setChecked(rule->regex);
    for (std::size_t i = 0; i < std::size(kTargets); ++i)
      if (kTargets[i].target == rule->target) target_->setCurrentIndex(int(i));
    scope_->addItem(T("所有的书"));
    if (!book_.site.empty()) scope_->addItem(T("只用于本书"), 1);
    // A rule whose only book is book_ counts as this-book scope, so it gets no third row.
    const bool justThisBook = rule->books == std::vector<BookKey>{book_};
    if (!rule->everyBook && !justThisBook) {
      scope_->addItem(T("所选的 %1 本书").arg(rule->books.size()), 2);
    }
    // Every-book rules show row 0, and any other rule shows the last row. A rule for 3 books, with
    // a book open, gives the rows all, this book and 3 books, and row 2 is chosen.
    scope_->setCurrentIndex(rule->everyBook ? 0 : scope_->count() - 1);
  }
  filling_ = wasFilling;
}

void CleanRulesWindow::EditorChanged() {
  CleanRule* rule = Chosen();
  // Ignores changes the code makes while filling, and any change made with no rule chosen.
  if (filling_ || rule == nullptr) return;
  rule->pattern = pattern_->text().toStdString();
  rule->replacement = replacement_->text().toStdString();
  rule->regex = regex_->isChecked();
  // A target index of -1 (an empty box) is read as row 0.
  rule->target = kTargets[std::size_t(std::max(0, target_->currentIndex()))].target;
  // Row 0 has no data and counts as scope 0. Data 2, the chosen-books row, leaves everyBook and
  // books as they were.
  const int scope = scope_->currentData().isValid() ? scope_->currentData().toInt() : 0;
  if (scope == 0) {
    rule->everyBook = true;
    rule->books.clear();
  } else if (scope == 1) {
    rule->everyBook = false;
    rule->books = {book_};
  }
  std::string problem;
  // The status only reports CheckRule's verdict and clears when the rule passes; the rule is saved
  // and previewed either way.
  status_->setText(CheckRule(*rule, &problem) ? QString() : T("这条规则不能用：") + U(problem));
  QListWidgetItem* item = list_->currentItem();
  // Renaming the item emits itemChanged, which would save a second time without filling_.
  filling_ = true;
  if (item != nullptr) {
    item->setText(U(rule->pattern) + T(" → ") +
                  (rule->replacement.empty() ? T("（删去）") : U(rule->replacement)));
  }
  filling_ = false;
  SaveRules();
  UpdatePreview();
}

void CleanRulesWindow::ConversionChosen() {
  if (filling_) return;
  conversion_ = kConversions[std::size_t(std::max(0, conversionBox_->currentIndex()))].conversion;
  const ScriptConversion conversion = conversion_;
  const QPointer<CleanRulesWindow> window = this;
  // The job is not kept. A failed save is reported through ShowStatus; a successful one shows
  // nothing.
  StartJob([window, conversion] {
    const std::shared_ptr<LibraryStore> store = ProgramLibraryOnceOpen();
    GbkText error;
    if (store && SaveScriptConversion(*store, conversion, &error)) return;
    OnWindowThread(window, [&](CleanRulesWindow& w) {
      w.ShowStatus(T("转换方式没有保存：") + U(GbkToUtf8(error)));
    });
  });
  // The preview uses the new conversion at once, without waiting for the save.
  UpdatePreview();
}

void CleanRulesWindow::SaveRules() {
  {
    std::lock_guard<std::mutex> lock(Pending().mutex);
    // The list is copied into the slot, replacing any list that no save job has taken yet; a list
    // replaced this way is never written.
    Pending().newest = std::make_shared<std::vector<CleanRule>>(rules_);
  }
  const QPointer<CleanRulesWindow> window = this;
  StartJob([window] {
    // One save at a time, each writing the newest list.
    std::lock_guard<std::mutex> one(RulesWork());
    std::shared_ptr<std::vector<CleanRule>> rules;
    {
      std::lock_guard<std::mutex> lock(Pending().mutex);
      rules = std::move(Pending().newest);
    }
    if (!rules) return;  // a later job's list was written already
    const std::shared_ptr<LibraryStore> store = ProgramLibraryOnceOpen();
    GbkText error;
    if (store && SaveCleanRules(*store, *rules, &error)) return;
    OnWindowThread(window, [&](CleanRulesWindow& w) {
      // With no library the error text is empty, so the status says that the library is not open
      // instead.
      w.ShowStatus(T("规则没有保存：") + (store ? U(GbkToUtf8(error)) : T("书库没有打开")));
    });
  });
}

void CleanRulesWindow::UpdatePreview() {
  // Bumped even when there is no chapter, so a preview still running from before is discarded.
  const int generation = ++previewGeneration_;
  const QPointer<CleanRulesWindow> window = this;
  previewJob_.RequestStop();
  if (previewText_.empty()) {
    preview_->setPlainText(
        T("没有正在阅读的章节可预览（在阅读窗口里打开本窗口，预览当前这一章）。"));
    return;
  }
  // The job works on copies of the rules, conversion, text and book, so edits made on the window
  // thread meanwhile do not touch its inputs.
  previewJob_ = StartJob([window, generation, rules = rules_, conversion = conversion_,
                          text = previewText_, book = book_] {
    // The chapter is cleaned as body text (RuleTarget::kText).
    const CleanResult result = CleanText(text, rules, book, RuleTarget::kText, conversion);
    if (StopRequested()) return;
    const QString shown = DescribeEffects(rules, result);
    OnWindowThread(window, [&](CleanRulesWindow& w) { w.ShowPreview(generation, shown); });
  });
}

void CleanRulesWindow::ImportRules() {
  const QString path = AskOpenFileName(this, T("导入净化规则"), RememberedFileFolder(),
                                       T("净化规则 (*.json);;所有文件 (*)"));
  // A cancelled file dialog gives an empty path, and nothing happens.
  if (path.isEmpty()) return;
  const QPointer<CleanRulesWindow> window = this;
  StartJob([window, file = path.toStdString()] {
    const std::shared_ptr<LibraryStore> store = ProgramLibraryOnceOpen();
    QString said;
    // Read before the lock is taken, with kMaxRulesFileBytes as the limit; a file that cannot be
    // read gives no value.
    const std::optional<ByteString> json = ReadWholeFile(file, kMaxRulesFileBytes);
    RuleMergeCounts counts;
    GbkText error;
    std::lock_guard<std::mutex> one(RulesWork());
    if (!store) {
      said = T("书库没有打开");
    } else if (!json) {
      said = T("读不出文件：") + U(file);
    } else if (!ImportRulesJson(*store, *json, &counts, &error)) {
      said = U(GbkToUtf8(error));
    } else {
      said = T("导入：新增 %1 条，与已有规则不同而停用的 %2 条，相同而跳过的 %3 条")
                 .arg(counts.added)
                 .arg(counts.addedDisabled)
                 .arg(counts.skipped);
    }
    OnWindowThread(window, [&](CleanRulesWindow& w) {
      // Everything is read again so that the imported rules show. The status is set after Reload,
      // and ShowLoaded keeps it unless that reading fails.
      w.Reload(w.book_, w.chapterNumber_);
      w.ShowStatus(said);
    });
  });
}

void CleanRulesWindow::ExportRules() {
  const QString path =
      AskSaveFileName(this, T("导出净化规则"), T("净化规则.json"), T("净化规则 (*.json)"));
  if (path.isEmpty()) return;
  const QPointer<CleanRulesWindow> window = this;
  // Writes the rules as the window holds them now, copied into the job, rather than what the
  // library holds.
  StartJob([window, rules = rules_, file = path.toStdString()] {
    const bool written = WriteWholeFile(file, RulesToJson(rules));
    const QString said = written ? T("已导出 %1 条规则到 ").arg(rules.size()) + U(file)
                                 : T("写不了文件：") + U(file);
    OnWindowThread(window, [&](CleanRulesWindow& w) { w.ShowStatus(said); });
  });
}

void OpenCleanRulesWindow(const BookKey& book, long long chapterNumber, QWidget* near) {
  // A static QPointer that goes null once the open window is deleted on close.
  static QPointer<CleanRulesWindow> open;
  if (!open) {
    open = new CleanRulesWindow(book, chapterNumber);
    // Placed 60 pixels right of and 40 pixels below `near`'s position.
    if (near != nullptr) open->move(near->pos() + QPoint(60, 40));
  } else {
    // An open window is reused and reads everything again for the new book and chapter.
    open->Reload(book, chapterNumber);
  }
  open->showNormal();
  open->raise();
  open->activateWindow();
}
