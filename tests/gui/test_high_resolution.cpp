// Every form on a scaled screen: a 1366x768 screen at a scale factor of 2
// leaves a work area of 683x384 of the forms' own pixels. Each window fits
// inside the work area, and a form larger than that is shown in a scroll
// area through which every part of it can be reached.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include "base/shared_state.h"
#include "form_seam.h"
#include "gui/account/account_panels.h"
#include "gui/account/login_panel.h"
#include "gui/account/member_panel.h"
#include "gui/account/register_window.h"
#include "gui/main/main_window.h"
#include "gui/notices/about_window.h"
#include "gui/reader/reader_window.h"
#include "gui/reading_settings/reading_settings_panel.h"
#include "gui/shelf/shelf_window.h"
#include "library/library_store.h"
#include "sample_site.h"
#include "site_facts.h"
#include "site_paths.h"
#include "window_test_kit.h"

namespace {

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
constexpr int kScale = 2;

// The page of a scroll area: the widget it scrolls, which may be larger
// than the area (the window's form, or a part of a form).
bool IsScrolledPage(const QWidget* widget) {
  const QWidget* viewport = widget->parentWidget();
  auto* scroll = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
  return scroll && scroll->widget() == widget;
}

// Whether `window` fits in the work area of its screen and each of `parts`
// can be seen: it lies inside its parents, up to the window or up to the
// page of a scroll area, whose scroll bars reach all of that page. Says
// what is wrong in `why`.
bool FitsOrScrolls(QWidget& window, const QList<QWidget*>& parts, QString* why) {
  const QRect area = window.screen()->availableGeometry();
  if (!area.contains(window.frameGeometry())) {
    *why = QString("%1: frame %2,%3 %4x%5 outside the work area %6x%7")
               .arg(window.objectName())
               .arg(window.frameGeometry().x())
               .arg(window.frameGeometry().y())
               .arg(window.frameGeometry().width())
               .arg(window.frameGeometry().height())
               .arg(area.width())
               .arg(area.height());
    return false;
  }
  for (QScrollArea* scroll : window.findChildren<QScrollArea*>()) {
    if (!scroll->widget()) continue;
    // The scroll bars reach the whole page.
    const QSize page = scroll->widget()->size();
    const QSize reach = scroll->viewport()->size() + QSize(scroll->horizontalScrollBar()->maximum(),
                                                           scroll->verticalScrollBar()->maximum());
    if (reach.width() < page.width() || reach.height() < page.height()) {
      *why = QString("%1: %2 reaches %3x%4 of %5x%6")
                 .arg(window.objectName(), scroll->objectName())
                 .arg(reach.width())
                 .arg(reach.height())
                 .arg(page.width())
                 .arg(page.height());
      return false;
    }
  }
  // Each part lies inside each of its parents up to the window, or up to
  // the page of a scroll area.
  for (QWidget* part : parts) {
    for (QWidget* up = part->parentWidget(); up; up = up->parentWidget()) {
      const QRect place(part->mapTo(up, QPoint(0, 0)), part->size());
      if (!up->rect().contains(place)) {
        *why = QString("%1: %2 at %3,%4 %5x%6 is cut by %7 of %8x%9")
                   .arg(window.objectName(), part->objectName())
                   .arg(place.x())
                   .arg(place.y())
                   .arg(place.width())
                   .arg(place.height())
                   .arg(up->objectName())
                   .arg(up->width())
                   .arg(up->height());
        return false;
      }
      if (up == &window || IsScrolledPage(up)) break;
    }
  }
  return true;
}

// The named controls of `window` that are shown, for FitsOrScrolls.
QList<QWidget*> NamedParts(QWidget& window) {
  QList<QWidget*> parts;
  for (QWidget* child : window.findChildren<QWidget*>()) {
    if (child->isWindow() || !child->isVisibleTo(&window) || child->objectName().isEmpty() ||
        child->objectName().startsWith("qt_") || IsScrolledPage(child))
      continue;
    // A control the form itself places off its edge is not meant to be seen.
    if (child->x() < 0 || child->y() < 0) continue;
    // The form keeps a few controls beyond its own edges, out of sight.
    if (child->parentWidget()->objectName() == "FormContent" &&
        !child->parentWidget()->rect().intersects(child->geometry()))
      continue;
    // A ticker's text slides inside its canvas.
    if (child->parentWidget()->objectName().endsWith("TickerCanvas", Qt::CaseInsensitive)) continue;
    // Inner parts of a list or a view follow their view; the controls on
    // the page of a scroll area are parts.
    bool inView = false;
    for (QWidget* up = child->parentWidget(); up && up != &window; up = up->parentWidget()) {
      if (qobject_cast<QAbstractScrollArea*>(up) && !qobject_cast<QScrollArea*>(up)) inView = true;
    }
    if (!inView) parts << child;
  }
  return parts;
}

}  // namespace

class TestHighResolution : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;

  // "" when `window` fits, else what does not.
  static QString Misfit(QWidget& window) {
    QString why;
    FitsOrScrolls(window, NamedParts(window), &why);
    return why;
  }

 private slots:
  void initTestCase() {
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store);
  }
  void cleanupTestCase() {
    CloseTopLevels();
    QTest::qWait(50);
    fixture_.reset();
  }

  void theScreenIsScaled() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->devicePixelRatio(), qreal(kScale));
    QCOMPARE(screen->geometry().size(), QSize(kScreenWidth / kScale, kScreenHeight / kScale));
  }

  void theMainWindowAndItsAccountPanels() {
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(WaitFor([&] { return FormOf(w).BookListView->topLevelItemCount() > 0; }));
    QCOMPARE(Misfit(w), QString());
    // The login panel takes the bookmarks' place; the member panel the same.
    auto* login = w.findChild<LoginPanel*>();
    auto* member = w.findChild<MemberPanel*>();
    QVERIFY(login && member);
    login->show();
    QCOMPARE(Misfit(w), QString());
    login->hide();
    member->show();
    QCOMPARE(Misfit(w), QString());
    member->hide();
  }

  void theReader() {
    QPointer<ReaderWindow> w = OpenReader(sample_site::kLongBookId);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(WaitFor([&] { return FormOf(*w).ChapterListBox->count() > 3; }));
    const QRect area = w->screen()->availableGeometry();
    QVERIFY(area.contains(w->frameGeometry()));
    // The rows below the introduction rise into the shorter view.
    for (QWidget* row : {static_cast<QWidget*>(FormOf(*w).RecentReadingLabel),
                         static_cast<QWidget*>(FormOf(*w).PictureButton5)})
      QVERIFY2(row->geometry().bottom() < FormOf(*w).InfoView->height(),
               qPrintable(row->objectName()));
    // The information view is narrower than its controls: they scroll.
    auto* info = w->findChild<QScrollArea*>("InfoScrollArea");
    QVERIFY(info);
    QVERIFY(info->horizontalScrollBar()->maximum() > 0);
    QCOMPARE(Misfit(*w), QString());
    w->close();
  }

  // Not a check: pictures of the main window and the reader on the scaled
  // screen for the documentation, taken when TAVELIN_SCREENSHOT_DIR names a
  // folder.
  void screenshotsAtScaleTwo() {
    const QString folder = qEnvironmentVariable("TAVELIN_SCREENSHOT_DIR");
    if (folder.isEmpty()) QSKIP("TAVELIN_SCREENSHOT_DIR is not set");
    MainWindow main;
    main.show();
    QVERIFY(WaitFor([&] { return FormOf(main).BookListView->topLevelItemCount() > 0; }));
    QTest::qWait(500);
    QVERIFY(main.grab().save(folder + "/main-window-scale2.png"));
    QPointer<ReaderWindow> reader = OpenReader(sample_site::kLongBookId);
    reader->show();
    QVERIFY(WaitFor([&] { return FormOf(*reader).ChapterListBox->count() > 3; }));
    QTest::qWait(1500);
    QVERIFY(reader->grab().save(folder + "/reader-window-scale2.png"));
    reader->close();
  }

  void theDialogsAndTheShelf() {
    QWidget host;
    AccountPanels panels(&host, QRect(0, 0, 136, 112));
    RegisterWindow signUp(&panels, nullptr);
    signUp.show();
    QVERIFY(QTest::qWaitForWindowExposed(&signUp));
    QCOMPARE(Misfit(signUp), QString());
    AboutWindow about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(Misfit(about), QString());
    ReadingSettingsPanel settings;
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    QCOMPARE(Misfit(settings), QString());
    auto* shelf = new ShelfWindow;
    shelf->show();
    QVERIFY(QTest::qWaitForWindowExposed(shelf));
    QCOMPARE(Misfit(*shelf), QString());
    shelf->close();
  }
};

int main(int argc, char** argv) {
  // A screen of 1366x768 pixels shown at twice the size.
  QTemporaryDir configDir;
  const QString config = configDir.path() + "/screen.json";
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(QString(R"({"screens": [{"name": "scaled", "x": 0, "y": 0, "width": %1,)"
                     R"( "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                 .arg(kScreenWidth)
                 .arg(kScreenHeight)
                 .toUtf8());
  file.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
  qputenv("QT_SCALE_FACTOR", QByteArray::number(kScale));
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  TestHighResolution test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_high_resolution.moc"
