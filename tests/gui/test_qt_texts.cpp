// Qt's own texts in the program's language: the program's set-up (the
// function main() runs) makes the standard buttons, the file dialog and the
// text fields' context menu Chinese on a system whose language is not
// Chinese, and a Chinese system gets its own script.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/app_setup.h"
#include "gui/kit/qt_translations.h"
#include "window_test_kit.h"

namespace {

QString OkText() {
  QDialogButtonBox box(QDialogButtonBox::Ok);
  return box.button(QDialogButtonBox::Ok)->text();
}

}  // namespace

class TestQtTexts : public QObject {
  Q_OBJECT

 private slots:
  // The test runs on an English system (main below): the program's set-up
  // still gives Simplified Chinese.
  void theProgramsSetUpMakesQtsTextsChinese() {
    QCOMPARE(QLocale::system().language(), QLocale::English);
    SetUpApplication();
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                             QDialogButtonBox::Yes | QDialogButtonBox::No);
    const struct {
      QDialogButtonBox::StandardButton button;
      const char* text;
    } standard[] = {{QDialogButtonBox::Ok, "确定"},
                    {QDialogButtonBox::Cancel, "取消"},
                    {QDialogButtonBox::Yes, "是(&Y)"},
                    {QDialogButtonBox::No, "否(&N)"}};
    for (const auto& s : standard) QCOMPARE(buttons.button(s.button)->text(), U(s.text));

    // A message box as the program asks its yes/no questions.
    QMessageBox box(QMessageBox::Question, QString(), QString(),
                    QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), U("是(&Y)"));
    QCOMPARE(box.button(QMessageBox::No)->text(), U("否(&N)"));

    // A text field's context menu.
    QLineEdit field(U("文字"));
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList items;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) items << action->text().section('\t', 0, 0);
    QVERIFY2(items.contains(U("复制(&C)")), qPrintable(items.join('|')));
    QVERIFY2(items.contains(U("全选")), qPrintable(items.join('|')));

    // The file dialog (Qt's own, as the file questions show it here).
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* dialogButtons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(dialogButtons);
    QCOMPARE(dialogButtons->button(QDialogButtonBox::Cancel)->text(), U("取消"));
    QCOMPARE(dialogButtons->button(QDialogButtonBox::Save)->text(), U("保存(&S)"));
  }

  void eachSystemLanguageGetsAChineseScript_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("ok");
    QTest::newRow("English") << "en_US" << U("确定");
    QTest::newRow("German") << "de_DE" << U("确定");
    QTest::newRow("Chinese, China") << "zh_CN" << U("确定");
    QTest::newRow("Chinese, Singapore") << "zh_SG" << U("确定");
    QTest::newRow("Chinese, Taiwan") << "zh_TW" << U("確定");
    QTest::newRow("Chinese, Hong Kong") << "zh_HK" << U("確定");
    QTest::newRow("Traditional script named") << "zh_Hant_US" << U("確定");
  }
  void eachSystemLanguageGetsAChineseScript() {
    QFETCH(QString, locale);
    QFETCH(QString, ok);
    QVERIFY(LoadQtTranslations(QLocale(locale)));
    QCOMPARE(OkText(), ok);
  }
};

int main(int argc, char** argv) {
  // An English system, whatever the machine running the test says. The
  // process starts again with it, so that the system locale is English from
  // its first use on (a library's start-up code may have read it already).
  if (std::getenv("TAVELIN_TEST_ENGLISH_SYSTEM") == nullptr) {
    unsetenv("LANGUAGE");
    setenv("LC_ALL", "en_US.UTF-8", 1);
    setenv("TAVELIN_TEST_ENGLISH_SYSTEM", "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("execv");
    return 1;
  }
  QApplication app(argc, argv);
  TestQtTexts test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_qt_texts.moc"
