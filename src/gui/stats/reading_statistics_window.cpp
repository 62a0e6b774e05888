/*
 * Lays out the statistics window and fills it from the controller's figures. The constructor
 * builds the labels, the two pictures and the book table, applies the reader's colour scheme,
 * follows its changes, and starts the first load. Each Reload bumps generation_, and ShowFigures
 * accepts only that generation's figures, which fill the labels, pictures and table. The book list
 * is kept so that a header click re-sorts and refills the table without reading the library again;
 * the sort column and direction survive reloads.
 */
#include "gui/stats/reading_statistics_window.h"

#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/kit/text_convert.h"
#include "gui/kit/work_area_fit.h"
#include "gui/reading_settings/reading_comfort.h"
#include "gui/stats/reading_pictures.h"
#include "gui/stats/reading_statistics_controller.h"

namespace {

// Seconds are cut down to whole minutes: 3725 s is 62 minutes, shown as 1 hour 2 minutes; 59 s
// shows as 0 minutes.
QString Duration(std::int64_t seconds) {
  const std::int64_t minutes = seconds / 60;
  if (minutes < 60) return QString::fromUtf8("%1 分钟").arg(minutes);
  return QString::fromUtf8("%1 小时 %2 分钟").arg(minutes / 60).arg(minutes % 60);
}

QString TotalsLine(const char* caption, const ReadingTotals& totals) {
  QString line =
      QString::fromUtf8(caption) + QString::fromUtf8("：阅读 ") + Duration(totals.seconds);
  if (totals.listeningSeconds > 0)
    line += QString::fromUtf8("，听书 ") + Duration(totals.listeningSeconds);
  // Listening is added only when there was some; chapters and characters are always shown.
  return line + QString::fromUtf8("，%1 章，%2 字").arg(totals.chapters).arg(totals.chars);
}

// A scheme colour name QColor cannot parse gives an invalid colour.
QColor SchemeColour(std::string_view name) {
  return QColor(QString::fromUtf8(name.data(), int(name.size())));
}

// Indexed by Column, so the orders must stay in the enum's order, one per column.
const BookReadingOrder kOrders[] = {BookReadingOrder::kTitle, BookReadingOrder::kSeconds,
                                    BookReadingOrder::kChars, BookReadingOrder::kChapters,
                                    BookReadingOrder::kLastRead};

}  // namespace

ReadingStatisticsWindow::ReadingStatisticsWindow()
    : controller_(std::make_unique<ReadingStatisticsController>(this)) {
  setObjectName("ReadingStatisticsWindow");
  setWindowTitle(QString::fromUtf8("阅读统计"));
  setAttribute(Qt::WA_DeleteOnClose);
  const auto label = [this](const char* name) {
    auto* shown = new QLabel(this);
    shown->setObjectName(name);
    shown->setTextFormat(Qt::PlainText);
    return shown;
  };
  empty_ = label("StatsEmptyLabel");
  empty_->setText(QString::fromUtf8("还没有阅读记录。"));
  empty_->hide();
  today_ = label("StatsTodayLabel");
  week_ = label("StatsWeekLabel");
  allTime_ = label("StatsAllTimeLabel");
  speed_ = label("StatsSpeedLabel");
  streak_ = label("StatsStreakLabel");
  heatMap_ = new ReadingHeatMap(this);
  // Gives the map a day range before the first load's figures arrive.
  heatMap_->SetDays(0, {});
  bars_ = new ReadingDayBars(this);
  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName("StatsBookTable");
  table_->setHorizontalHeaderLabels({QString::fromUtf8("书名"), QString::fromUtf8("阅读时间"),
                                     QString::fromUtf8("字数"), QString::fromUtf8("章节"),
                                     QString::fromUtf8("最后阅读")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->horizontalHeader()->setSortIndicatorShown(true);
  const int widths[] = {190, 190, 90, 60};
  // Widths cover the first four columns only; the last one stretches to fill the header.
  for (int column = 0; column < kLastRead; ++column) table_->setColumnWidth(column, widths[column]);
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &ReadingStatisticsWindow::SortByColumn);
  auto* column = new QVBoxLayout(this);
  for (QLabel* line : {empty_, today_, week_, allTime_, speed_, streak_}) column->addWidget(line);
  column->addWidget(heatMap_);
  column->addWidget(bars_);
  // Stretch factor 1: the table takes all height left over by the labels and pictures.
  column->addWidget(table_, 1);
  resize(760, 720);
  ApplyColours();
  connect(&ReadingComfort::Instance(), &ReadingComfort::changed, this,
          &ReadingStatisticsWindow::ApplyColours);
  KeepInsideWorkArea(*this);
  // The first load gets generation 1.
  Reload();
}

ReadingStatisticsWindow::~ReadingStatisticsWindow() = default;

void ReadingStatisticsWindow::ApplyColours() {
  const ColourScheme& scheme = ReadingComfort::Instance().Scheme();
  setPalette(ReadingComfort::ReaderPalette(scheme));
  setAutoFillBackground(true);
  const QColor background = SchemeColour(scheme.background);
  const QColor ink = SchemeColour(scheme.text);
  heatMap_->SetColours(background, ink);
  bars_->SetColours(background, ink);
}

void ReadingStatisticsWindow::Reload() {
  // Incrementing before the load makes Loaded() false until this load's figures are shown.
  controller_->Load(++generation_);
}

void ReadingStatisticsWindow::ShowFigures(int generation, const ReadingStatisticsFigures& figures) {
  // Figures from a superseded load are dropped.
  if (generation != generation_) return;
  shown_ = generation;
  const ReadingSummary& summary = figures.summary;
  // No time read or listened and no books counts as having no records.
  const bool none = summary.allTime.seconds == 0 && summary.allTime.listeningSeconds == 0 &&
                    figures.books.empty();
  if (!figures.error.empty()) {
    empty_->setText(QString::fromUtf8("读不出阅读记录：") + ToQt(figures.error));
  } else {
    empty_->setText(QString::fromUtf8("还没有阅读记录。"));
  }
  // The same label carries either the no-records text or the error text chosen above.
  empty_->setVisible(none || !figures.error.empty());
  today_->setText(TotalsLine("今天", summary.today));
  week_->setText(TotalsLine("本周", summary.thisWeek));
  allTime_->setText(TotalsLine("全部", summary.allTime));
  speed_->setText(summary.charsPerMinute
                      ? QString::fromUtf8("阅读速度：每分钟 %1 字")
                            .arg(static_cast<qint64>(*summary.charsPerMinute + 0.5))
                      : QString::fromUtf8("阅读速度：读得还不够多"));
  streak_->setText(QString::fromUtf8("连续阅读：%1 天，最长 %2 天")
                       .arg(summary.currentStreak)
                       .arg(summary.longestStreak));
  heatMap_->SetDays(figures.today, figures.year);
  bars_->SetDays(figures.lastDays);
  books_ = figures.books;
  // A reload keeps the user's current sort instead of the default order.
  SortBookReading(books_, kOrders[sortColumn_], descending_);
  FillTable();
}

void ReadingStatisticsWindow::SortByColumn(int column) {
  // Ignores section indexes outside the table's columns.
  if (column < 0 || column >= kColumns) return;
  // A new column starts with the most (or the latest) first, titles A to Z.
  descending_ = column == sortColumn_ ? !descending_ : column != kTitle;
  sortColumn_ = column;
  SortBookReading(books_, kOrders[sortColumn_], descending_);
  FillTable();
}

void ReadingStatisticsWindow::FillTable() {
  // Every row is rebuilt on each call; setItem gives the table ownership of the new items.
  table_->setRowCount(int(books_.size()));
  for (int row = 0; row < int(books_.size()); ++row) {
    const BookReading& book = books_[std::size_t(row)];
    QString time = Duration(book.seconds);
    if (book.listeningSeconds > 0)
      time +=
          QString::fromUtf8("（听书 ") + Duration(book.listeningSeconds) + QString::fromUtf8("）");
    const QString cells[] = {
        book.title.empty() ? ToQt(book.book.bookId) : SiteTextToQt(book.title),
        time,
        QString::number(book.chars),
        QString::number(book.chapters),
        QDateTime::fromSecsSinceEpoch(book.lastReadAt).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
    };
    for (int column = 0; column < kColumns; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      if (column != kTitle) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(row, column, item);
    }
  }
  // The table does not sort by itself; the indicator only mirrors the order SortBookReading
  // applied.
  table_->horizontalHeader()->setSortIndicator(
      sortColumn_, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ReadingStatisticsWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // With WA_DeleteOnClose, Escape also deletes the window.
    close();
    return event->accept();
  }
  QWidget::keyPressEvent(event);
}
