// The "净化规则" window on the real widgets against the sample site: rules
// added, edited, switched off, moved and deleted are kept in the library;
// the preview says what each rule changes in the chapter being read; the
// reader then shows the chapter cleaned while its reading page keeps the
// site's bytes; rules go out to and come in from a JSON file through the
// file questions; the main window opens the window too.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>

#include <filesystem>

#include "base/charset.h"
#include "clean/rule_store.h"
#include "clean/rules_json.h"
#include "form_seam.h"
#include "gui/clean/clean_rules_window.h"
#include "gui/kit/click_label.h"
#include "gui/kit/dialog_seam.h"
#include "gui/main/main_window.h"
#include "gui/reader/open_reader.h"
#include "gui/reader/reader_window.h"
#include "library/kept_chapters.h"
#include "reader/book_loads.h"
#include "scrape/chapter_plain_text.h"
#include "scrape/reading_page.h"
#include "site_facts.h"
#include "site_fixture.h"
#include "store/known_folders.h"
#include "store/local_files.h"
#include "window_test_kit.h"

using sample_site::kLongBookId;

namespace {

std::vector<CleanRule> StoredRules() {
  return LoadCleanRules(*ProgramLibrary()).value_or(std::vector<CleanRule>{});
}

int Occurrences(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + piece.size()))
    ++count;
  return count;
}

// Types Chinese text the way an input method does: a committed string.
void TypeText(QWidget* edit, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(edit, &event);
}

template <typename Widget>
Widget* Child(QWidget* window, const char* name) {
  return window->findChild<Widget*>(name);
}

// Opens the chapter at `row` of the reader's list and waits until the view
// shows the page of file `name` (a chapter number and its suffix).
bool ShowChapter(ReaderWindow& reader, int row, long long* number) {
  QListWidget* list = FormOf(reader).ChapterListBox;
  list->setCurrentRow(row);
  reader.OpenSelectedChapter();
  *number = list->item(row)->data(Qt::UserRole).toLongLong();
  return WaitForJob(reader.ChapterJob()) &&
         WaitFor([&] { return !FormOf(reader).ReaderLoadingPanel->isVisible(); });
}

QUrl PageUrl(const GbkText& fileName) {
  return QUrl::fromLocalFile(QString::fromStdString(ChapterCacheDir() + "/" + fileName));
}

}  // namespace

class TestCleanRules : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;

 private slots:
  void init() {
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store != nullptr);
  }
  void cleanup() {
    CloseTopLevels();
    QTest::qWait(50);
    CloseProgramLibrary();
    fixture_.reset();
  }

  void aRuleMadeInTheWindowIsPreviewedKeptAndShownInTheReader() {
    MainWindow main;
    OpenReadersFrom(&main);
    QPointer<ReaderWindow> reader = OpenReader(kLongBookId, &main);
    QVERIFY(WaitFor([&] { return ListLoaded(*reader); }));
    long long first = 0;
    QVERIFY(ShowChapter(*reader, 2, &first));
    QCOMPARE(FormOf(*reader).ChapterView->url(), PageUrl(ReadingPageFileName(first)));
    QVERIFY(WaitFor([&] {
      return FindKeptChapter(*ProgramLibrary(), Key(kLongBookId), std::to_string(first))
          .has_value();
    }));
    std::string plain;
    for (const GbkText& paragraph : ChapterParagraphs(
             FindKeptChapter(*ProgramLibrary(), Key(kLongBookId), std::to_string(first))->text))
      plain += GbkToUtf8(paragraph) + "\n";
    // The chapter's first character (three UTF-8 bytes) is the rule's pattern.
    const std::string pattern = plain.substr(0, 3);
    const int count = Occurrences(plain, pattern);
    QVERIFY(count > 0);

    QAction* action = reader->findChild<QAction*>("CleanRulesAction");
    QVERIFY(action != nullptr);
    QCOMPARE(action->text(), U("净化规则..."));
    action->trigger();
    auto* window = FindTopLevel<CleanRulesWindow>();
    QVERIFY(window != nullptr);
    QCOMPARE(window->windowTitle(), U("净化规则"));
    auto* preview = Child<QPlainTextEdit>(window, "PreviewText");
    QVERIFY(WaitFor([&] { return preview->toPlainText().contains(U("净化后")); }));

    // Add: the new rule's pattern is selected, typing replaces it.
    QTest::mouseClick(Child<QPushButton>(window, "AddRuleButton"), Qt::LeftButton);
    auto* list = Child<QListWidget>(window, "RuleList");
    QCOMPARE(list->count(), 1);
    auto* patternEdit = Child<QLineEdit>(window, "PatternEdit");
    patternEdit->selectAll();
    TypeText(patternEdit, QString::fromStdString(pattern));
    TypeText(Child<QLineEdit>(window, "ReplacementEdit"), U("【净】"));
    const QString said = U("规则 1「%1」：%2 处").arg(QString::fromStdString(pattern)).arg(count);
    QVERIFY2(WaitFor([&] { return preview->toPlainText().contains(said); }),
             qPrintable(preview->toPlainText().left(300)));
    QVERIFY(preview->toPlainText().contains(
        U("「%1」→「【净】」").arg(QString::fromStdString(pattern))));
    QVERIFY(WaitFor([&] {
      const std::vector<CleanRule> rules = StoredRules();
      return rules.size() == 1 && rules[0].pattern == pattern && rules[0].replacement == "【净】";
    }));

    // The conversion is a library setting, and the preview shows it.
    auto* conversion = Child<QComboBox>(window, "ConversionBox");
    conversion->setCurrentIndex(1);
    QVERIFY(WaitFor(
        [&] { return LoadScriptConversion(*ProgramLibrary()) == ScriptConversion::kS2twp; }));
    QVERIFY(WaitFor([&] { return preview->toPlainText().contains(U("【淨】")); }));

    // A chapter loaded now shows cleaned (one read ahead before the rule
    // was made shows as it was prepared): the view loads the cleaned copy,
    // the reading page holds the site's text.
    long long next = 0;
    QVERIFY(ShowChapter(*reader, 9, &next));
    QVERIFY(WaitFor([&] {
      return FormOf(*reader).ChapterView->url() == PageUrl(CleanedReadingPageFileName(next));
    }));
    const GbkText siteText =
        FindKeptChapter(*ProgramLibrary(), Key(kLongBookId), std::to_string(next))->text;
    const QByteArray sitePage =
        FileBytes(QString::fromStdString(ChapterCacheDir() + "/" + ReadingPageFileName(next)));
    QVERIFY(sitePage.contains(QByteArray::fromStdString(siteText)));
    const QString shown = QString::fromStdString(GbkToUtf8(
        FileBytes(PageUrl(CleanedReadingPageFileName(next)).toLocalFile()).toStdString()));
    QVERIFY(shown.contains(U("【淨】")));

    // Off, a second rule moved above it, then deleted.
    list->item(0)->setCheckState(Qt::Unchecked);
    QVERIFY(WaitFor([&] {
      const std::vector<CleanRule> rules = StoredRules();
      return rules.size() == 1 && !rules[0].enabled;
    }));
    QVERIFY(WaitFor([&] { return !preview->toPlainText().contains(said); }));
    QTest::mouseClick(Child<QPushButton>(window, "AddRuleButton"), Qt::LeftButton);
    QCOMPARE(list->currentRow(), 1);
    QTest::mouseClick(Child<QPushButton>(window, "RuleUpButton"), Qt::LeftButton);
    QVERIFY(WaitFor([&] {
      const std::vector<CleanRule> rules = StoredRules();
      return rules.size() == 2 && rules[0].pattern == "新规则" && rules[1].pattern == pattern &&
             rules[0].order < rules[1].order;
    }));
    QCOMPARE(list->currentRow(), 0);
    QTest::mouseClick(Child<QPushButton>(window, "DeleteRuleButton"), Qt::LeftButton);
    QVERIFY(WaitFor([&] {
      const std::vector<CleanRule> rules = StoredRules();
      return rules.size() == 1 && rules[0].pattern == pattern;
    }));
    QCOMPARE(list->count(), 1);
  }

  void rulesGoOutToAFileAndComeBackBesideTheUsersOwn() {
    CleanRule mine;
    mine.pattern = "广告";
    std::vector<CleanRule> rules = {mine};
    QVERIFY(SaveCleanRules(*ProgramLibrary(), rules));
    MainWindow main;
    auto* link = main.findChild<ClickLabel*>("CleanRulesLabel");
    QVERIFY(link != nullptr);
    QCOMPARE(link->text(), U("净化规则"));
    QTest::mouseClick(link, Qt::LeftButton);
    auto* window = FindTopLevel<CleanRulesWindow>();
    QVERIFY(window != nullptr);
    auto* list = Child<QListWidget>(window, "RuleList");
    QVERIFY2(WaitFor([&] { return window->isVisible() && list->count() == 1; }),
             qPrintable(QString("visible %1, rules %2, status %3")
                            .arg(window->isVisible())
                            .arg(list->count())
                            .arg(Child<QLabel>(window, "StatusLabel")->text())));
    // Opened from the main window, there is no chapter to preview.
    QVERIFY(Child<QPlainTextEdit>(window, "PreviewText")
                ->toPlainText()
                .contains(U("没有正在阅读的章节")));

    const std::string folder = std::filesystem::temp_directory_path().string();
    const QString exported = QString::fromStdString(folder + "/rules-out.json");
    SetNextFileName(exported, U("净化规则 (*.json)"));
    QTest::mouseClick(Child<QPushButton>(window, "ExportRulesButton"), Qt::LeftButton);
    auto* status = Child<QLabel>(window, "StatusLabel");
    QVERIFY(WaitFor([&] { return status->text().startsWith(U("已导出 1 条规则")); }));
    const std::optional<std::vector<CleanRule>> out =
        RulesFromJson(FileBytes(exported).toStdString());
    QVERIFY(out.has_value());
    QCOMPARE(out->size(), std::size_t{1});
    QCOMPARE(QString::fromStdString((*out)[0].pattern), U("广告"));

    CleanRule differing = mine;
    differing.replacement = "X";
    CleanRule fresh;
    fresh.pattern = "新的";
    const std::string imported = folder + "/rules-in.json";
    QVERIFY(WriteWholeFile(imported, RulesToJson({mine, differing, fresh})));
    SetNextFileName(QString::fromStdString(imported));
    QTest::mouseClick(Child<QPushButton>(window, "ImportRulesButton"), Qt::LeftButton);
    const auto state = [&] {
      QString rules;
      for (const CleanRule& rule : StoredRules())
        rules += QString::fromStdString(rule.pattern + "/" + rule.replacement) + " ";
      return QString("status %1, rules shown %2, kept %3")
          .arg(status->text())
          .arg(list->count())
          .arg(rules);
    };
    QVERIFY2(WaitFor([&] {
               return status->text() ==
                      U("导入：新增 1 条，与已有规则不同而停用的 1 条，相同而跳过的 1 条");
             }),
             qPrintable(state()));
    QVERIFY2(WaitFor([&] { return list->count() == 3; }), qPrintable(state()));
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(list->item(2)->checkState(), Qt::Checked);
    const std::vector<CleanRule> stored = StoredRules();
    QCOMPARE(stored.size(), std::size_t{3});
    QVERIFY(stored[0].enabled && !stored[1].enabled && stored[2].enabled);

    // A hostile file is refused whole; nothing changes.
    QVERIFY(WriteWholeFile(imported, std::string(50000, '[')));
    SetNextFileName(QString::fromStdString(imported));
    QTest::mouseClick(Child<QPushButton>(window, "ImportRulesButton"), Qt::LeftButton);
    QVERIFY(WaitFor([&] { return status->text().contains(U("不是有效的净化规则文件")); }));
    QCOMPARE(StoredRules().size(), std::size_t{3});
    std::filesystem::remove(exported.toStdString());
    std::filesystem::remove(imported);
  }
};

QTEST_MAIN(TestCleanRules)
#include "test_clean_rules.moc"
