// The reading statistics window on the real widgets, its library a private
// one: a known week of stored stretches shows as the figures, the pictures'
// numbers and the books' table, which sorts by a click on a header; the
// window follows the reader's colour scheme; an empty library says so.
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <ctime>
#include <set>

#include "base/gbk_literal.h"
#include "gui/kit/click_label.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "gui/reading_settings/reading_comfort.h"
#include "gui/shelf/open_shelf.h"
#include "gui/shelf/shelf_window.h"
#include "gui/stats/open_reading_statistics.h"
#include "gui/stats/reading_pictures.h"
#include "gui/stats/reading_statistics_window.h"
#include "shelf/shelf_books.h"
#include "site_fixture.h"
#include "stats/reading_events.h"
#include "stats/reading_statistics.h"
#include "window_test_kit.h"

namespace {

// One stored stretch: days before today, which book, its kind, minutes and
// characters; all start at local noon.
struct Read {
  int daysAgo;
  int book;  // index into Books()
  const char* chapter;
  ReadingKind kind;
  int minutes;
  int chars;
};

BookKey Book(int index) {
  return Key(9001 + index);
}

// Books 0 and 1 are in the library with titles; book 2 is not.
const Read kWeek[] = {
    {0, 0, "1", ReadingKind::kReading, 30, 3000}, {0, 0, "1", ReadingKind::kListening, 10, 0},
    {1, 1, "7", ReadingKind::kReading, 20, 2400}, {3, 0, "2", ReadingKind::kReading, 40, 4400},
    {4, 2, "1", ReadingKind::kReading, 60, 900},  {5, 1, "8", ReadingKind::kReading, 25, 2000},
};

std::int64_t NoonOf(int daysAgo) {
  return QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(12, 0)).toSecsSinceEpoch();
}

QString Duration(int minutes) {
  return minutes < 60 ? U("%1 分钟").arg(minutes)
                      : U("%1 小时 %2 分钟").arg(minutes / 60).arg(minutes % 60);
}

// The line the window shows for the reads in `reads` that pass `counts`.
template <typename Counts>
QString ExpectedLine(const char* caption, Counts counts) {
  int reading = 0, listening = 0, chars = 0;
  std::set<std::pair<int, std::string>> chapters;
  for (const Read& r : kWeek) {
    if (!counts(r)) continue;
    (r.kind == ReadingKind::kListening ? listening : reading) += r.minutes;
    chars += r.chars;
    chapters.insert({r.book, r.chapter});
  }
  QString line = U(caption) + U("：阅读 ") + Duration(reading);
  if (listening > 0) line += U("，听书 ") + Duration(listening);
  return line + U("，%1 章，%2 字").arg(chapters.size()).arg(chars);
}

QStringList Column(QTableWidget* table, int column) {
  QStringList texts;
  for (int row = 0; row < table->rowCount(); ++row) texts << table->item(row, column)->text();
  return texts;
}

QString LabelText(QWidget* window, const char* name) {
  auto* label = window->findChild<QLabel*>(name);
  return label ? label->text() : QStringLiteral("<no label>");
}

ReadingStatisticsWindow* OpenFromMain(MainWindow& main) {
  auto* link = main.findChild<ClickLabel*>("ReadingStatisticsLabel");
  if (!link || link->text() != U("阅读统计")) return nullptr;
  QTest::mouseClick(link, Qt::LeftButton);
  auto* window = FindTopLevel<ReadingStatisticsWindow>();
  if (!window || !WaitFor([&] { return window->isVisible() && window->Loaded(); })) return nullptr;
  return window;
}

}  // namespace

class TestReadingStatistics : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;

 private slots:
  void init() {
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store != nullptr);
    ReadingComfort::Instance().Change(ReadingSettings());
  }
  void cleanup() {
    CloseTopLevels();
    QTest::qWait(50);
    CloseProgramLibrary();
    fixture_.reset();
  }

  void aWeekOfReadingShowsAsFiguresPicturesAndBooks() {
    LibraryStore& library = *ProgramLibrary();
    const GbkText titles[] = {"甲书"_gbk, "乙书"_gbk};
    for (int i = 0; i < 2; ++i) {
      BookRecord book;
      book.key = Book(i);
      book.title = titles[i];
      QVERIFY(AddToShelf(library, book));
    }
    for (const Read& r : kWeek) {
      ReadingStretch stretch;
      stretch.book = Book(r.book);
      stretch.chapterId = r.chapter;
      stretch.kind = r.kind;
      // Listening follows the reading of the same day.
      stretch.startedAt = NoonOf(r.daysAgo) + (r.kind == ReadingKind::kListening ? 3600 : 0);
      stretch.endedAt = stretch.startedAt + r.minutes * 60;
      stretch.chars = r.chars;
      QVERIFY(SaveReadingStretch(library, stretch));
    }
    const std::int64_t today = LocalDay(std::time(nullptr));
    QCOMPARE(today, QDate(1970, 1, 1).daysTo(QDate::currentDate()));
    const std::int64_t monday = WeekStart(today);

    MainWindow main;
    OpenReadingStatisticsFrom(&main);
    QPointer<ReadingStatisticsWindow> window = OpenFromMain(main);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), U("阅读统计"));
    QVERIFY(!window->findChild<QLabel*>("StatsEmptyLabel")->isVisible());

    QCOMPARE(LabelText(window, "StatsTodayLabel"),
             ExpectedLine("今天", [](const Read& r) { return r.daysAgo == 0; }));
    QCOMPARE(LabelText(window, "StatsWeekLabel"),
             ExpectedLine("本周", [&](const Read& r) { return today - r.daysAgo >= monday; }));
    QCOMPARE(LabelText(window, "StatsAllTimeLabel"),
             ExpectedLine("全部", [](const Read&) { return true; }));
    QCOMPARE(LabelText(window, "StatsAllTimeLabel"),
             U("全部：阅读 2 小时 55 分钟，听书 10 分钟，5 章，12700 字"));
    // 12700 characters in 175 minutes of plain reading.
    QCOMPARE(LabelText(window, "StatsSpeedLabel"), U("阅读速度：每分钟 73 字"));
    // Today and yesterday; three days before that.
    QCOMPARE(LabelText(window, "StatsStreakLabel"), U("连续阅读：2 天，最长 3 天"));

    // The bars: 30 days ending today, reading and listening together.
    auto* bars = window->findChild<ReadingDayBars*>();
    QVERIFY(bars);
    QCOMPARE(bars->Minutes().size(), std::size_t(30));
    QCOMPARE(bars->Days().back(), today);
    const std::vector<std::int64_t> lastWeek(bars->Minutes().end() - 7, bars->Minutes().end());
    QCOMPARE(lastWeek, (std::vector<std::int64_t>{0, 25, 60, 40, 0, 20, 40}));

    // The heat map: 53 weeks from a Monday, today in its last column.
    auto* map = window->findChild<ReadingHeatMap*>();
    QVERIFY(map);
    QCOMPARE(map->FirstDay(), monday - 52 * 7);
    const struct {
      std::int64_t day;
      std::optional<std::int64_t> minutes;
    } days[] = {{today, 40},      {today - 4, 60},           {today - 2, 0},
                {today - 300, 0}, {today + 1, std::nullopt}, {monday - 52 * 7 - 1, std::nullopt}};
    for (const auto& day : days) QCOMPARE(map->MinutesOf(day.day), day.minutes);
    // A day's tool tip tells its date and minutes.
    QPoint todayCell(-1, -1);
    for (int x = 0; x < map->width() && todayCell.x() < 0; ++x)
      for (int y = 0; y < map->height() && todayCell.x() < 0; ++y)
        if (map->DayAt(QPoint(x, y)) == today) todayCell = QPoint(x, y);
    QVERIFY(todayCell.x() >= 0);
    QHelpEvent help(QEvent::ToolTip, todayCell, map->mapToGlobal(todayCell));
    QApplication::sendEvent(map, &help);
    QCOMPARE(QToolTip::text(), QDate::currentDate().toString("yyyy-MM-dd") + U("：40 分钟"));
    // More reading is drawn darker on the light scheme.
    QVERIFY(map->CellColour(60).lightness() < map->CellColour(20).lightness());
    QVERIFY(map->CellColour(20).lightness() < map->CellColour(0).lightness());

    // The books, most recently read first; the book the library does not
    // hold shows its id.
    auto* table = window->findChild<QTableWidget*>("StatsBookTable");
    QVERIFY(table);
    const QString third = ToQt(Book(2).bookId);
    QCOMPARE(Column(table, ReadingStatisticsWindow::kTitle),
             (QStringList{U("甲书"), U("乙书"), third}));
    QCOMPARE(Column(table, ReadingStatisticsWindow::kChars), (QStringList{"7400", "4400", "900"}));
    QCOMPARE(Column(table, ReadingStatisticsWindow::kChapters), (QStringList{"2", "2", "1"}));
    QCOMPARE(table->item(0, ReadingStatisticsWindow::kTime)->text(),
             U("1 小时 10 分钟（听书 10 分钟）"));
    QCOMPARE(table->item(0, ReadingStatisticsWindow::kLastRead)->text(),
             QDateTime::fromSecsSinceEpoch(NoonOf(0) + 3600 + 600).toString("yyyy-MM-dd HH:mm"));

    // Not a check: the picture of the window for the documentation, taken
    // when TAVELIN_SCREENSHOT_DIR names a folder.
    const QString folder = qEnvironmentVariable("TAVELIN_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
      QTest::qWait(300);
      QVERIFY(window->grab().save(folder + "/reading-statistics.png"));
    }

    // A click on a header sorts by it, the most first; a second turns it round.
    const struct {
      int column;
      QStringList titles;
    } clicks[] = {
        {ReadingStatisticsWindow::kTime, {U("甲书"), third, U("乙书")}},
        {ReadingStatisticsWindow::kTime, {U("乙书"), third, U("甲书")}},
        {ReadingStatisticsWindow::kChars, {U("甲书"), U("乙书"), third}},
        {ReadingStatisticsWindow::kLastRead, {U("甲书"), U("乙书"), third}},
        {ReadingStatisticsWindow::kLastRead, {third, U("乙书"), U("甲书")}},
    };
    QHeaderView* header = table->horizontalHeader();
    for (const auto& click : clicks) {
      QTest::mouseClick(
          header->viewport(), Qt::LeftButton, {},
          QPoint(header->sectionViewportPosition(click.column) + 5, header->height() / 2));
      QCOMPARE(Column(table, ReadingStatisticsWindow::kTitle), click.titles);
    }

    // Asked again, the same window comes up.
    QCOMPARE(OpenFromMain(main), window.data());
    const QWidgetList tops = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(tops.begin(), tops.end(),
                           [](QWidget* w) { return qobject_cast<ReadingStatisticsWindow*>(w); }),
             1);
  }

  void theWindowTakesTheReadersColourScheme() {
    MainWindow main;
    OpenReadingStatisticsFrom(&main);
    QPointer<ReadingStatisticsWindow> window = OpenFromMain(main);
    QVERIFY(window);
    auto* map = window->findChild<ReadingHeatMap*>();
    auto* bars = window->findChild<ReadingDayBars*>();
    const struct {
      const char* scheme;
      bool dark;
    } schemes[] = {{"paper", false}, {"night", true}, {"black", true}, {"white", false}};
    for (const auto& choice : schemes) {
      ReadingSettings settings;
      settings.scheme = choice.scheme;
      ReadingComfort::Instance().Change(settings);
      const QColor background(
          QString::fromUtf8(FindColourScheme(choice.scheme)->background.data(),
                            int(FindColourScheme(choice.scheme)->background.size())));
      WaitFor([&] { return map->grab().toImage().pixelColor(1, 1) == background; });
      QCOMPARE(map->grab().toImage().pixelColor(1, 1), background);
      QCOMPARE(bars->grab().toImage().pixelColor(1, 1), background);
      QCOMPARE(window->palette().color(QPalette::Window).lightness() < 128, choice.dark);
    }
  }

  void anEmptyLibrarySaysSoFromTheShelf() {
    MainWindow main;
    OpenShelfFrom(&main);
    OpenReadingStatisticsFrom(&main);
    emit main.shelfRequested();
    QPointer<ShelfWindow> shelf = CurrentShelfWindow();
    QVERIFY(shelf);
    auto* button = shelf->findChild<QPushButton*>("ReadingStatisticsButton");
    QVERIFY(button);
    QCOMPARE(button->text(), U("阅读统计"));
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<ReadingStatisticsWindow> window = FindTopLevel<ReadingStatisticsWindow>();
    QVERIFY(window);
    QVERIFY(WaitFor([&] { return window->isVisible() && window->Loaded(); }));
    auto* empty = window->findChild<QLabel*>("StatsEmptyLabel");
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), U("还没有阅读记录。"));
    QCOMPARE(LabelText(window, "StatsStreakLabel"), U("连续阅读：0 天，最长 0 天"));
    QCOMPARE(LabelText(window, "StatsSpeedLabel"), U("阅读速度：读得还不够多"));
    auto* bars = window->findChild<ReadingDayBars*>();
    QCOMPARE(bars->Minutes(), std::vector<std::int64_t>(30, 0));
    auto* map = window->findChild<ReadingHeatMap*>();
    QCOMPARE(map->MinutesOf(LocalDay(std::time(nullptr))), std::optional<std::int64_t>(0));
    QCOMPARE(window->findChild<QTableWidget*>("StatsBookTable")->rowCount(), 0);
    // Both pictures draw with nothing to show.
    QVERIFY(!map->grab().isNull());
    QVERIFY(!bars->grab().isNull());

    // Without a library the window says so and stays usable.
    CloseProgramLibrary();
    window->Reload();
    QVERIFY(WaitFor([&] { return window->Loaded(); }));
    QCOMPARE(empty->text(), U("读不出阅读记录：书库没有打开"));
    QVERIFY(empty->isVisible());
    QCOMPARE(bars->Minutes(), std::vector<std::int64_t>(30, 0));
    QVERIFY(!window->grab().isNull());
  }
};

QTEST_MAIN(TestReadingStatistics)
#include "test_reading_statistics.moc"
