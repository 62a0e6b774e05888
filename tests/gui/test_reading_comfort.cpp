// The reading settings and keys on the real reader against the in-process
// sample site: settings kept across runs and shown by the page, the whole
// window dark with a dark scheme or a dark desktop, the keys in the web view
// (screens, chapter ends, find, font size, full screen), and copying from a
// page whose head forbids selecting.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cmath>
#include <map>

#include "base/shared_state.h"
#include "form_seam.h"
#include "gui/kit/load_state_bar.h"
#include "gui/notices/about_window.h"
#include "gui/reader/page_find.h"
#include "gui/reader/reader_actions.h"
#include "gui/reader/reader_window.h"
#include "gui/reading_settings/reading_comfort.h"
#include "gui/reading_settings/reading_settings_panel.h"
#include "library/library_store.h"
#include "reading_settings/reading_settings.h"
#include "sample_site.h"
#include "scrape/reading_page.h"
#include "site_facts.h"
#include "store/known_folders.h"
#include "reading_settings/reading_settings.h"
#include "window_test_kit.h"

namespace {

using sample_site::kLongBookId;

QString Computed(QWebEngineView* view, const char* property) {
  return RunScript(view, QString("getComputedStyle(document.body).%1").arg(property)).toString();
}

double ScrollY(QWebEngineView* view) {
  return RunScript(view, "window.scrollY").toDouble();
}

double ScrollBottom(QWebEngineView* view) {
  return RunScript(view, "document.scrollingElement.scrollHeight - window.innerHeight").toDouble();
}

// Where keys typed into the reading page arrive.
QWidget* PageWidget(QWebEngineView* view) {
  return view->focusProxy() ? view->focusProxy() : view;
}

// The contrast ratio of two colours as WCAG 2 defines it: from 1 (the same
// lightness) to 21 (black on white).
double Luminance(const QColor& colour) {
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
}
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How a part of the window is drawn: the colour that fills most of it, and
// the colour that stands out most from that one (the text or the picture).
struct Drawn {
  QColor ground;
  QColor ink;
};
Drawn DrawnIn(const QImage& image, const QRect& area) {
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
  Drawn drawn;
  int most = 0;
  for (const auto& [rgb, count] : counts) {
    if (count > most) {
      most = count;
      drawn.ground = QColor(rgb);
    }
  }
  double best = 0;
  for (const auto& [rgb, count] : counts) {
    if (Contrast(QColor(rgb), drawn.ground) > best) {
      best = Contrast(QColor(rgb), drawn.ground);
      drawn.ink = QColor(rgb);
    }
  }
  return drawn;
}

}  // namespace

class TestReadingComfort : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;
  QPointer<ReaderWindow> reader_;

  ReaderWindow& OpenLoaded(int id) {
    reader_ = OpenReader(id);
    ReaderWindow& w = *reader_;
    [&] {
      QVERIFY(WaitFor(
          [&] { return FormOf(w).ChapterListBox->count() > 3 && w.TrackedJob().Finished(); }));
    }();
    return w;
  }

  static void Close(QPointer<ReaderWindow>& w) {
    if (!w) return;
    w->TrackedJob().WaitFinished(10000);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static int ChapterNumber(ReaderWindow& w, int row) {
    return FormOf(w).ChapterListBox->item(row)->data(Qt::UserRole).toInt();
  }

  static bool Shows(ReaderWindow& w, int row) {
    const QString path = QString::fromStdString(ChapterCacheDir() + "/" +
                                                ReadingPageFileName(ChapterNumber(w, row)));
    // A page opened at its end carries that in its address's fragment.
    return FormOf(w).ChapterView->url().adjusted(QUrl::RemoveFragment) ==
           QUrl::fromLocalFile(path);
  }

  // Opens the chapter at `row` and waits until its page has loaded whole.
  bool Read(ReaderWindow& w, int row) {
    LoadWatch loaded(FormOf(w).ChapterView);
    FormOf(w).ChapterListBox->setCurrentRow(row);
    w.OpenSelectedChapter();
    return WaitFor([&] { return Shows(w, row) && loaded.Finished() > 0; }) && WaitFor([&] {
             return RunScript(FormOf(w).ChapterView, "document.readyState") == QVariant("complete");
           });
  }

  static bool WaitForSettingsFile(const char* holding) {
    return WaitFor(
        [&] { return FileBytes(QString::fromStdString(ReadingSettingsFile())).contains(holding); });
  }

 private slots:
  void init() { fixture_ = std::make_unique<SiteFixture>(); }
  void cleanup() {
    Close(reader_);
    QTest::qWait(50);
    fixture_.reset();
  }

  void settingsAreKeptForTheNextRunAndShownByThePage() {
    {
      ReaderWindow& w = OpenLoaded(kLongBookId);
      QVERIFY(Read(w, 0));
      // F2 in the page opens the panel.
      QTest::keyClick(PageWidget(FormOf(w).ChapterView), Qt::Key_F2);
      auto* panel = w.findChild<ReadingSettingsPanel*>();
      QVERIFY(panel && panel->isVisible());
      auto& p = FormOf(*panel);
      p.SchemeBox->setCurrentIndex(p.SchemeBox->findData(QString("sepia")));
      p.SizeBox->setValue(26);
      p.ColumnWidthBox->setValue(30);
      p.LineHeightBox->setValue(220);
      // Shown at once on the open page.
      QVERIFY(WaitFor([&] { return Computed(FormOf(w).ChapterView, "fontSize") == "26px"; }));
      QTest::mouseClick(p.CloseButton, Qt::LeftButton);
      Close(reader_);
    }
    QVERIFY(WaitForSettingsFile("column_width_em=30"));
    const QByteArray file = FileBytes(QString::fromStdString(ReadingSettingsFile()));
    QVERIFY2(file.contains("scheme=sepia") && file.contains("font_size_px=26"), file.constData());

    // The next run reads the file: the page shows what was chosen.
    ReadingComfort::Instance().Reload();
    ReaderWindow& w = OpenLoaded(kLongBookId);
    QVERIFY(Read(w, 1));
    QWebEngineView* view = FormOf(w).ChapterView;
    QCOMPARE(Computed(view, "backgroundColor"), QString("rgb(241, 228, 200)"));
    QCOMPARE(Computed(view, "color"), QString("rgb(91, 70, 54)"));
    QCOMPARE(Computed(view, "fontSize"), QString("26px"));
    QCOMPARE(Computed(view, "maxWidth"), QString("780px"));  // 30 characters of 26px
    QCOMPARE(Computed(view, "lineHeight"), QString("57.2px"));
    // The paragraphs stand apart, each its own block.
    QVERIFY(RunScript(view, "document.querySelectorAll('p.tavelin-paragraph').length").toInt() > 1);
    // The page file itself is the reading page as ever.
    const QByteArray page = FileBytes(
        QString::fromStdString(ChapterCacheDir() + "/" + ReadingPageFileName(ChapterNumber(w, 1))));
    QVERIFY(page.endsWith("</html>"));
    QVERIFY(!page.contains("tavelin-comfort") && !page.contains("tavelin-paragraph"));
  }

  void thePagesOwnLinksAndTheFontKeysChangeTheSettings() {
    ReaderWindow& w = OpenLoaded(kLongBookId);
    QVERIFY(Read(w, 0));
    QWebEngineView* view = FormOf(w).ChapterView;
    QWidget* page = PageWidget(view);
    ReadingComfort& comfort = ReadingComfort::Instance();
    QCOMPARE(comfort.Settings(), ReadingSettings());

    // The page's own row of colours and its three sizes.
    RunScript(view, "SetColor(1); ChangeFont('fonts_big'); 1");
    QVERIFY(WaitFor([&] { return comfort.Settings().scheme == "white"; }));
    QVERIFY(WaitFor([&] { return comfort.Settings().fontSizePx == 22; }));
    QCOMPARE(Computed(view, "backgroundColor"), QString("rgb(255, 255, 255)"));

    // Ctrl++ (and Ctrl+=), Ctrl+- and Ctrl+0 in the page.
    QTest::keyClick(page, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(comfort.Settings().fontSizePx, 24);
    QTest::keyClick(page, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(comfort.Settings().fontSizePx, 26);
    QVERIFY(WaitFor([&] { return Computed(view, "fontSize") == "26px"; }));
    QTest::keyClick(page, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(comfort.Settings().fontSizePx, 24);
    QTest::keyClick(page, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(comfort.Settings().fontSizePx, kFontSizeDefaultPx);
    QVERIFY(WaitFor([&] { return Computed(view, "fontSize") == "18px"; }));
    QVERIFY(WaitForSettingsFile("font_size_px=18"));
    // The menu shows the keys.
    QAction* bigger = w.ReaderMenu().findChild<QAction*>("FontBiggerAction");
    QVERIFY(bigger && bigger->shortcut().toString() == "Ctrl++");
  }

  void aDarkSchemeOrADarkDesktopDarkensTheWholeWindow() {
    ReaderWindow& w = OpenLoaded(kLongBookId);
    auto& f = FormOf(w);
    const auto lightness = [](QWidget* widget, QPalette::ColorRole role) {
      return widget->palette().color(role).lightness();
    };
    QVERIFY(lightness(f.ChapterListBox, QPalette::Base) > 200);

    ReadingSettings night;
    night.scheme = "night";
    ReadingComfort::Instance().Change(night);
    QVERIFY(lightness(&w, QPalette::Window) < 80);
    QVERIFY(lightness(f.ChapterListBox, QPalette::Base) < 80);
    QVERIFY(lightness(f.ChapterPanel, QPalette::WindowText) > 160);
    QVERIFY(lightness(f.TitleValueLabel, QPalette::WindowText) > 160);

    // Not chosen: the desktop decides.
    qputenv("GTK_THEME", "Adwaita:dark");
    ReadingComfort::Instance().Change(ReadingSettings());
    QVERIFY(lightness(f.ChapterListBox, QPalette::Base) < 80);
    qunsetenv("GTK_THEME");
    ReadingSettings sepia;
    sepia.scheme = "sepia";
    ReadingComfort::Instance().Change(sepia);
    QVERIFY(lightness(f.ChapterListBox, QPalette::Base) > 200);
  }

  // In night colours nothing of the reader stays light or faint: the panel's
  // arrow, the tickers, the download links and the resume button are drawn
  // on the dark window with enough contrast (WCAG: 4.5 for text, 3 for a
  // picture), and the menus, the settings panel and the introduction's
  // context menu are dark too.
  void nightColoursLeaveNoLightIslands() {
    // A book read before: its reader offers "继续阅读".
    QVERIFY(OpenProgramLibrary().store);
    {
      ReaderWindow& first = OpenLoaded(kLongBookId);
      QVERIFY(Read(first, 1));
      Close(reader_);
    }
    ReaderWindow& w = OpenLoaded(kLongBookId);
    auto& f = FormOf(w);
    QPushButton* resume = w.findChild<QPushButton*>("ResumeButton");
    QVERIFY(resume);
    QVERIFY(WaitFor([&] { return resume->isVisible(); }, 30000));
    QVERIFY(WaitFor([&] { return !f.InfoTickerLink->text().isEmpty(); }, 30000));
    ReadingSettings night;
    night.scheme = "night";
    ReadingComfort::Instance().Change(night);
    const QColor window = w.palette().color(QPalette::Window);
    QVERIFY(window.lightness() < 80);

    // Colours read back: the tickers' text on the window.
    for (QLabel* ticker :
         {static_cast<QLabel*>(f.InfoTickerLink), static_cast<QLabel*>(f.ReaderTickerLink)}) {
      const double contrast = Contrast(ticker->palette().color(ticker->foregroundRole()), window);
      QVERIFY2(contrast >= 4.5, qPrintable(ticker->objectName() + QString(": %1").arg(contrast)));
    }
    // As drawn: each part of the window on its own ground, the book's
    // information first, then a chapter with the panel's arrow.
    const struct {
      QWidget* part;
      double least;  // the contrast its text or picture needs
    } parts[] = {{f.PictureButton3, 4.5},
                 {f.PictureButton4, 4.5},
                 {f.PictureButton5, 4.5},
                 {resume, 4.5},
                 {f.PanelToggleBox, 3}};
    for (const auto& part : parts) {
      if (part.part == f.PanelToggleBox) QVERIFY(Read(w, 0));
      QVERIFY2(part.part->isVisible(), qPrintable(part.part->objectName()));
      const QImage shot = w.grab().toImage();
      const QRect area(part.part->mapTo(&w, QPoint(0, 0)), part.part->size());
      const Drawn drawn = DrawnIn(shot, area.intersected(shot.rect()));
      const QString what = part.part->objectName() +
                           QString(": %1 on %2").arg(drawn.ink.name(), drawn.ground.name());
      QVERIFY2(Contrast(drawn.ground, window) < 1.5, qPrintable(what));
      QVERIFY2(Contrast(drawn.ink, drawn.ground) >= part.least, qPrintable(what));
    }

    // The windows the reader opens: its menu, the settings panel and the
    // introduction's context menu.
    const auto dark = [&](QWidget* opened) {
      const QPalette p = opened->palette();
      return Contrast(p.color(QPalette::Window), window) < 1.5 &&
             Contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)) >= 4.5;
    };
    QVERIFY(dark(&w.ReaderMenu()));
    w.ReaderMenu().findChild<QAction*>("ReadingSettingsAction")->trigger();
    auto* panel = w.findChild<ReadingSettingsPanel*>();
    QVERIFY(panel && panel->isVisible());
    QVERIFY(dark(panel));
    panel->close();
    QWidget* introPage = f.IntroEdit->viewport();
    const QPoint at = introPage->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, introPage->mapToGlobal(at));
    QApplication::sendEvent(introPage, &click);
    QVERIFY(WaitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
    QWidget* introMenu = QApplication::activePopupWidget();
    QVERIFY(dark(introMenu));
    introMenu->close();

    // A load-state bar stands out in amber, dark on the dark window.
    auto* bar = w.findChild<LoadStateBar*>("ChapterLoadState");
    QVERIFY(bar);
    bar->ShowFailure(U("站点无法连接"));
    {
      QWidget* text = bar->findChild<QLabel*>("ChapterLoadStateText");
      QVERIFY(text && text->isVisible());
      const QImage shot = w.grab().toImage();
      const Drawn drawn = DrawnIn(
          shot, QRect(text->mapTo(&w, QPoint(0, 0)), text->size()).intersected(shot.rect()));
      const QString what = QString("bar: %1 on %2").arg(drawn.ink.name(), drawn.ground.name());
      QVERIFY2(drawn.ground.lightness() < 80, qPrintable(what));
      QVERIFY2(Contrast(drawn.ink, drawn.ground) >= 4.5, qPrintable(what));
    }
    bar->Clear();

    // Back to a light scheme: the menu and the links are light again.
    ReadingSettings paper;
    paper.scheme = "paper";
    ReadingComfort::Instance().Change(paper);
    QVERIFY(w.ReaderMenu().palette().color(QPalette::Window).lightness() > 200);
    QCOMPARE(f.InfoTickerLink->palette().color(QPalette::WindowText), QColor(0x1a, 0x4f, 0xa8));
  }

  void screensGoOnToTheNextChapterAndBackToThePreviousOnesEnd() {
    ReaderWindow& w = OpenLoaded(kLongBookId);
    QWebEngineView* view = FormOf(w).ChapterView;
    QWidget* page = PageWidget(view);
    // A large font makes the chapter longer than one screen.
    ReadingSettings big;
    big.fontSizePx = 40;
    ReadingComfort::Instance().Change(big);
    QVERIFY(Read(w, 1));
    QVERIFY(ScrollBottom(view) > 100);

    // Page Down moves a screen within the chapter; End goes to its end.
    QTest::keyClick(page, Qt::Key_PageDown);
    QVERIFY(WaitFor([&] { return ScrollY(view) > 0; }));
    QVERIFY(Shows(w, 1));
    QTest::keyClick(page, Qt::Key_Home);
    QVERIFY(WaitFor([&] { return ScrollY(view) == 0; }));
    QTest::keyClick(page, Qt::Key_End);
    QVERIFY(WaitFor([&] { return ScrollY(view) >= ScrollBottom(view) - 2; }));

    // Space at the end of the chapter goes on to the next one, read ahead:
    // the site was asked for it once, before the key.
    const QString next = "/" + QString::number(ChapterNumber(w, 2)) + ".html";
    auto askedForNext = [&] {
      int count = 0;
      for (const QString& path : fixture_->RequestedPaths()) count += path.endsWith(next);
      return count;
    };
    QVERIFY(WaitFor([&] { return w.Controller().PreparedAhead(2); }));
    QCOMPARE(askedForNext(), 1);
    QTest::keyClick(page, Qt::Key_Space);
    QVERIFY(WaitFor([&] { return Shows(w, 2); }));
    QCOMPARE(FormOf(w).ChapterListBox->currentRow(), 2);
    QCOMPARE(askedForNext(), 1);

    // Page Up at the top goes back and lands at the previous chapter's end.
    QVERIFY(WaitFor([&] {
      return RunScript(view, "document.readyState") == QVariant("complete") && ScrollY(view) == 0;
    }));
    QTest::keyClick(page, Qt::Key_PageUp);
    QVERIFY(WaitFor([&] { return Shows(w, 1); }));
    const bool landed =
        WaitFor([&] { return ScrollY(view) > 100 && ScrollY(view) >= ScrollBottom(view) - 2; });
    QVERIFY2(landed, qPrintable(QString("%1 of %2").arg(ScrollY(view)).arg(ScrollBottom(view))));
  }

  void findCountsTheMatchesAndSteps() {
    ReaderWindow& w = OpenLoaded(kLongBookId);
    QWebEngineView* view = FormOf(w).ChapterView;
    QVERIFY(Read(w, 0));
    // A piece of the chapter's text that the page shows exactly twice.
    const QString text = RunScript(view, "document.body.innerText").toString();
    QString twice;
    for (int i = 0; i + 3 <= text.size() && twice.isEmpty(); ++i) {
      const QString piece = text.mid(i, 3);
      if (piece.trimmed().size() < 3 || piece.contains(QChar(0xa0))) continue;
      const int first = text.indexOf(piece);
      const int second = text.indexOf(piece, first + 3);
      if (second > 0 && text.indexOf(piece, second + 3) < 0 &&
          text.indexOf(piece, first + 1) == second)
        twice = piece;
    }
    QVERIFY2(!twice.isEmpty(), "no piece of text shown twice");

    QTest::keyClick(PageWidget(view), Qt::Key_F, Qt::ControlModifier);
    auto* bar = w.findChild<PageFindBar*>();
    QVERIFY(bar && bar->isVisible());
    auto* edit = bar->findChild<QLineEdit*>("FindEdit");
    auto* count = bar->findChild<QLabel*>("FindCount");
    QVERIFY(edit->hasFocus() || QApplication::focusWidget() == edit);
    edit->setText(twice);  // Chinese comes through an input method, not keys
    QVERIFY2(WaitFor([&] { return count->text() == "1/2"; }), qPrintable(count->text()));
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(WaitFor([&] { return count->text() == "2/2"; }));
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(WaitFor([&] { return count->text() == "1/2"; }));
    // Enter in the bar never went back to the information.
    QVERIFY(FormOf(w).ReadingView->isVisible());
    edit->setText(U("并无此句子"));
    QVERIFY(WaitFor([&] { return count->text() == U("无匹配"); }));
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
  }

  void textCanBeSelectedAndCopiedAlthoughTheHeadForbidsIt() {
    ReaderWindow& w = OpenLoaded(kLongBookId);
    QWebEngineView* view = FormOf(w).ChapterView;
    QVERIFY(Read(w, 0));
    // The page's head says no: selecting, dragging and copying return false.
    const QByteArray file = FileBytes(view->url().toLocalFile());
    QVERIFY(file.contains("onselectstart=\"return false\""));
    QCOMPARE(Computed(view, "userSelect"), QString("text"));
    QCOMPARE(RunScript(view,
                       "var e = new Event('selectstart', {cancelable: true, bubbles: true});"
                       "document.querySelector('p.tavelin-paragraph').dispatchEvent(e);"
                       "e.defaultPrevented")
                 .toBool(),
             false);

    // A double click on a word of the text selects it; Ctrl+C copies it.
    const QVariantList box =
        RunScript(view,
                  "var r = document.querySelector('p.tavelin-paragraph').getBoundingClientRect();"
                  "[r.left + 60, r.top + 10]")
            .toList();
    QCOMPARE(box.size(), 2);
    const QPoint at(box[0].toInt(), box[1].toInt());
    QApplication::clipboard()->clear();
    // Through the window, as the window system delivers a double click.
    const QPoint inWindow = PageWidget(view)->mapTo(&w, at);
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, inWindow);
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, inWindow);
    QVERIFY(
        WaitFor([&] { return !RunScript(view, "String(getSelection())").toString().isEmpty(); }));
    const QString selected = RunScript(view, "String(getSelection())").toString();
    QTest::keyClick(PageWidget(view), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(WaitFor([&] { return QApplication::clipboard()->text() == selected; }));

    // The menu's copy does the same for a selection made otherwise.
    RunScript(view,
              "getSelection().selectAllChildren(document.querySelectorAll("
              "'p.tavelin-paragraph')[1]); 1");
    const QString paragraph = RunScript(view, "String(getSelection())").toString().trimmed();
    QVERIFY(paragraph.size() > 5);
    w.ReaderMenu().findChild<QAction*>("CopyAction")->trigger();
    QVERIFY(WaitFor([&] { return QApplication::clipboard()->text().trimmed() == paragraph; }));
  }

  void fullScreenShowsTheTextAloneAndEscLeavesIt_data() {
    QTest::addColumn<bool>("maximised");
    QTest::newRow("from a normal window") << false;
    QTest::newRow("from a maximised window") << true;
  }
  void fullScreenShowsTheTextAloneAndEscLeavesIt() {
    QFETCH(bool, maximised);
    ReaderWindow& w = OpenLoaded(kLongBookId);
    auto& f = FormOf(w);
    QVERIFY(Read(w, 0));
    if (maximised) {
      const QSize normal = w.size();
      w.showMaximized();
      QVERIFY(WaitFor([&] { return w.isMaximized() && w.size() != normal; }, 30000));
    }
    // Where the views, the page and the panel stand before the whole screen.
    const QSize size = w.size();
    auto places = [&] {
      QList<QRect> rects;
      for (QWidget* widget :
           {static_cast<QWidget*>(f.ReadingView), static_cast<QWidget*>(f.ChapterView),
            static_cast<QWidget*>(f.InfoView), static_cast<QWidget*>(f.ChapterPanel),
            static_cast<QWidget*>(f.NextChapterLabel)})
        rects << widget->geometry();
      return rects;
    };
    const QList<QRect> before = places();
    QTest::keyClick(PageWidget(f.ChapterView), Qt::Key_F11);
    QVERIFY(w.InFullScreen());
    QVERIFY(WaitFor([&] { return w.isFullScreen(); }));
    QVERIFY(!f.ChapterPanel->isVisible());
    QVERIFY(!f.NextChapterLabel->isVisible());
    QVERIFY(WaitFor([&] { return f.ChapterView->width() == w.width(); }));
    // The column stays centred in the wider view.
    const double left =
        RunScript(f.ChapterView, "document.body.getBoundingClientRect().left").toDouble();
    const double right =
        RunScript(f.ChapterView, "window.innerWidth - document.body.getBoundingClientRect().right")
            .toDouble();
    QVERIFY2(qAbs(left - right) < 20, qPrintable(QString("%1 %2").arg(left).arg(right)));

    QTest::keyClick(PageWidget(f.ChapterView), Qt::Key_Escape);
    QVERIFY(!w.InFullScreen());
    QVERIFY(f.ChapterPanel->isVisible());
    QVERIFY(WaitFor([&] { return !w.isFullScreen(); }));
    QVERIFY(f.ChapterView->width() < w.width());
    // The window it was, and everything back in its place.
    QVERIFY2(WaitFor([&] { return w.size() == size; }, 30000),
             qPrintable(QString("%1x%2, was %3x%4")
                            .arg(w.width())
                            .arg(w.height())
                            .arg(size.width())
                            .arg(size.height())));
    QCOMPARE(w.isMaximized(), maximised);
    QCOMPARE(places(), before);
    QCOMPARE(f.ChapterView->pos(), QPoint(8, 16));
  }

  void theReaderShrinksToItsMinimumAndTheTextFollows() {
    ReaderWindow& w = OpenLoaded(kLongBookId);
    auto& f = FormOf(w);
    QVERIFY(Read(w, 0));
    const QSize screen = w.screen()->availableGeometry().size();
    QVERIFY(w.width() <= std::max(screen.width(), w.minimumWidth()));
    QVERIFY(w.height() <= std::max(screen.height(), w.minimumHeight()));
    w.resize(200, 150);  // below the minimum: kept at the minimum
    QCOMPARE(w.size(), w.minimumSize());
    QVERIFY(w.minimumWidth() <= 683 && w.minimumHeight() <= 384);
    // The reading view and the page stay inside the window, the column too.
    QVERIFY(w.rect().contains(f.ReadingView->geometry()));
    QVERIFY(f.ChapterView->width() > 100);
    QVERIFY(WaitFor([&] {
      return RunScript(f.ChapterView, "document.body.getBoundingClientRect().right").toDouble() <=
             f.ChapterView->width();
    }));
  }

  void theKeysAreListedInTheAboutBoxAndTheMenu() {
    AboutWindow about;
    auto* keys = about.findChild<QWidget*>("KeysPanel");
    QVERIFY(keys);
    QStringList shown;
    for (const QLabel* label : keys->findChildren<QLabel*>()) shown << label->text();
    for (const char* key : {"F11", "Ctrl+F", "Page Down", "Ctrl+0", "F2"})
      QVERIFY2(shown.join('\n').contains(key), key);
    QVERIFY(about.rect().contains(keys->geometry()));
    ReaderWindow& w = OpenLoaded(kLongBookId);
    for (const char* name : {"ReadingSettingsAction", "FindAction", "CopyAction",
                             "FontSmallerAction", "FontDefaultAction", "FullScreenAction"}) {
      QAction* action = w.ReaderMenu().findChild<QAction*>(name);
      QVERIFY2(action && !action->shortcut().isEmpty(), name);
    }
  }

  // Not a check: pictures of each colour scheme for the documentation, taken
  // when TAVELIN_SCREENSHOT_DIR names a folder.
  void screenshotsOfTheSchemes() {
    const QString folder = qEnvironmentVariable("TAVELIN_SCREENSHOT_DIR");
    if (folder.isEmpty()) QSKIP("TAVELIN_SCREENSHOT_DIR is not set");
    ReaderWindow& w = OpenLoaded(kLongBookId);
    w.resize(900, 600);
    QVERIFY(Read(w, 0));
    for (const char* scheme : {"paper", "sepia", "night"}) {
      ReadingSettings s;
      s.scheme = scheme;
      ReadingComfort::Instance().Change(s);
      QTest::qWait(1500);
      QVERIFY(w.grab().save(folder + "/reader-" + scheme + ".png"));
    }
  }
};

QTEST_MAIN(TestReadingComfort)
#include "test_reading_comfort.moc"
