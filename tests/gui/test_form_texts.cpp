// Every caption of every form fits its control at the form's own size, in
// the application font the program sets at start-up: labels, push buttons,
// radio buttons, check boxes and group box titles of the main window, the
// reader, the login and member panels, the sign-up dialog and the about box.
// The texts are measured as each window stands right after it is made: form
// texts, and the texts its created handler sets. Texts that come later from
// the site or the notice server (value labels, tickers, counters) are empty
// or hold their form text then.
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <functional>
#include <memory>

#include "base/shared_state.h"
#include "form_seam.h"
#include "gui/kit/app_font.h"
#include "site_facts.h"
#include "window_test_kit.h"

namespace {

// The width a plain-text label needs for its text: the text itself plus the
// label's frame, margins and indent.
int LabelNeeds(const QLabel& label) {
  const QFontMetrics metrics = label.fontMetrics();
  const QMargins margins = label.contentsMargins();
  int indent = label.indent();
  if (indent < 0)
    indent = label.frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
  return metrics.horizontalAdvance(label.text()) + margins.left() + margins.right() +
         2 * label.margin() + indent;
}

// The width a push button needs: its text inside the style's contents rect,
// the part of the button within its frame and default-button indicator.
int PushButtonNeeds(const QPushButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  if (button.isDefault()) option.features |= QStyleOptionButton::DefaultButton;
  if (button.autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
  const QRect contents =
      button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
  return button.fontMetrics().horizontalAdvance(button.text()) +
         (button.width() - contents.width());
}

// Whether `widget` lies inside one of `subtrees`.
bool Inside(const QWidget* widget, const QList<const QWidget*>& subtrees) {
  for (; widget; widget = widget->parentWidget())
    if (subtrees.contains(widget)) return true;
  return false;
}

// "Form/Control "text" needs N px, has W" for every control under `root`,
// outside `leftOut`, whose text does not fit its width.
QStringList Overflows(const QString& form, const QWidget& root,
                      const QList<const QWidget*>& leftOut = {}) {
  QStringList overflows;
  const auto check = [&](const QWidget& control, const QString& text, int needs) {
    if (text.isEmpty() || needs <= control.width()) return;
    overflows << QStringLiteral("%1/%2 \"%3\" needs %4 px, has %5")
                     .arg(form, control.objectName(), text)
                     .arg(needs)
                     .arg(control.width());
  };
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    if (Inside(widget, leftOut)) continue;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      check(*label, label->text(), LabelNeeds(*label));
    } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
      check(*button, button->text(), PushButtonNeeds(*button));
    } else if (const auto* radio = qobject_cast<const QRadioButton*>(widget)) {
      // Indicator, spacing and text, as the style lays them out.
      check(*radio, radio->text(), radio->sizeHint().width());
    } else if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
      check(*box, box->text(), box->sizeHint().width());
    } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
      // A group box's minimum size without a layout is what its title needs.
      check(*group, group->title(), group->minimumSizeHint().width());
    }
  }
  return overflows;
}

// How many controls under `root` show a text at all: the walk must not pass
// for want of anything to measure.
int CaptionedControls(const QWidget& root) {
  int count = 0;
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) count += !label->text().isEmpty();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
      count += !button->text().isEmpty();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
      count += !group->title().isEmpty();
  }
  return count;
}

}  // namespace

class TestFormTexts : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;

 private slots:
  void init() { fixture_ = std::make_unique<SiteFixture>(); }
  void cleanup() { fixture_.reset(); }

  void theProgramsFontIsASmallCjkFont() {
    const QFont font = QApplication::font();
    QCOMPARE(font.pixelSize(), kAppFontPixelSize);
    // The test machine has the preferred CJK family installed.
    QVERIFY(QFontDatabase::families().contains(AppFontFamilies().front()));
    QCOMPARE(QFontInfo(font).family(), AppFontFamilies().front());
  }

  void theFontFallsBackToAnInstalledFamily_data() {
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("family");
    QTest::newRow("preferred") << QStringList{U("DejaVu Sans"), U("Noto Sans CJK SC"),
                                              U("WenQuanYi Zen Hei")}
                               << U("Noto Sans CJK SC");
    QTest::newRow("another CJK family")
        << QStringList{U("DejaVu Sans"), U("wenquanyi zen hei")} << U("WenQuanYi Zen Hei");
    QTest::newRow("no CJK family: the default stays")
        << QStringList{U("DejaVu Sans")} << U("Base Family");
    QTest::newRow("nothing installed") << QStringList{} << U("Base Family");
  }
  void theFontFallsBackToAnInstalledFamily() {
    QFETCH(QStringList, installed);
    QFETCH(QString, family);
    QFont base(U("Base Family"));
    base.setPointSize(20);
    const QFont font = AppFontFor(base, installed);
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pixelSize(), kAppFontPixelSize);
  }

  void everyCaptionFitsItsControl_data() {
    QTest::addColumn<QString>("form");
    for (const char* form : {"MainWindow", "LoginPanel", "MemberPanel", "ReaderWindow",
                             "RegisterWindow", "AboutWindow"})
      QTest::newRow(form) << U(form);
  }
  void everyCaptionFitsItsControl() {
    QFETCH(QString, form);
    std::unique_ptr<QWidget> window;
    const QWidget* root = nullptr;
    QList<const QWidget*> leftOut;
    if (form == "MainWindow" || form == "LoginPanel" || form == "MemberPanel") {
      auto main = std::make_unique<MainWindow>();
      // The two account panels on the main window are forms of their own.
      if (form == "LoginPanel") root = &LoginPanelOf(*main);
      if (form == "MemberPanel") root = &MemberPanelOf(*main);
      if (!root) {
        root = main.get();
        leftOut = {&LoginPanelOf(*main), &MemberPanelOf(*main)};
      }
      window = std::move(main);
    } else if (form == "ReaderWindow") {
      SetCurrentBook(sample_site::kLongBookId);
      window = std::make_unique<ReaderWindow>(CurrentReaderBook());
      root = window.get();
    } else if (form == "RegisterWindow") {
      // No panels to show: the dialog is only measured, never submitted.
      window = std::make_unique<RegisterWindow>(nullptr, nullptr);
      root = window.get();
    } else {
      window = std::make_unique<AboutWindow>();
      root = window.get();
    }
    QVERIFY(CaptionedControls(*root) > 0);
    const QStringList overflows = Overflows(form, *root, leftOut);
    if (auto* reader = qobject_cast<ReaderWindow*>(window.get()))
      QVERIFY(WaitForJob(reader->TrackedJob()));
    QVERIFY2(overflows.isEmpty(), qPrintable(U("\n") + overflows.join(U("\n"))));
  }
};

QTEST_MAIN(TestFormTexts)
#include "test_form_texts.moc"
