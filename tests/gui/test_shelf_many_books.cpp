// A shelf of two hundred books on a slow site: F5 checks them all while the
// window keeps answering (a timer on the window thread never waits long
// between ticks), never more than two chapter lists are asked for at once,
// and every row ends with a count, also the books whose chapter list address
// had first to be found on their information page.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "base/gbk_literal.h"
#include "base/shared_state.h"
#include "form_seam.h"
#include "gui/kit/text_convert.h"
#include "gui/shelf/shelf_window.h"
#include "library/chapter_lists.h"
#include "library/library_store.h"
#include "sample_site.h"
#include "shelf/shelf_books.h"
#include "shelf/shelf_checks.h"
#include "site_facts.h"
#include "site_paths.h"
#include "window_test_kit.h"

namespace {

constexpr int kShelfBooks = 200;
// The chapter lists answer this much later than asked.
constexpr std::chrono::milliseconds kListDelay{40};
// The window thread may be late this much at most: far above what a
// table of two hundred rows needs, far below a window that waits on the
// network.
constexpr qint64 kLongestAllowedStallMs = 500;

sample_site::SampleSiteOptions ManyBooksSite() {
  sample_site::SampleSiteOptions options;
  options.catalogue.books = kShelfBooks + 20;
  options.catalogue.chapters = 10000;
  return options;
}

// The shelf's books: from the first id on, leaving out the book without
// chapters (its check fails however often it is made).
std::vector<int> ShelfBookIds() {
  std::vector<int> ids;
  for (int id = sample_site::kFirstBookId; static_cast<int>(ids.size()) < kShelfBooks; ++id) {
    if (id != sample_site::kEmptyBookId) ids.push_back(id);
  }
  return ids;
}

bool IsChapterListPath(const std::string& path) {
  return path.starts_with("/html/") && path.ends_with("/");
}

// The most requests whose answers were being made at one moment.
int MostAtOnce(const std::vector<sample_site::LoggedRequest>& requests) {
  std::vector<std::pair<std::chrono::steady_clock::time_point, int>> edges;
  for (const sample_site::LoggedRequest& request : requests) {
    edges.emplace_back(request.received, +1);
    edges.emplace_back(request.answered, -1);
  }
  // An answer handed over at the moment another arrives is not overlapping.
  std::sort(edges.begin(), edges.end());
  int now = 0;
  int most = 0;
  for (const auto& [when, step] : edges) {
    now += step;
    most = std::max(most, now);
  }
  return most;
}

}  // namespace

class TestShelfManyBooks : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;

 private slots:
  void initTestCase() {
    fixture_ = std::make_unique<SiteFixture>(ManyBooksSite());
    QVERIFY(OpenProgramLibrary().store);
  }
  void cleanupTestCase() {
    CloseTopLevels();
    fixture_.reset();
  }

  void twoHundredBooksAreCheckedWithoutBlockingTheWindow() {
    LibraryStore& library = *ProgramLibrary();
    const GbkText site = Shared().SiteBaseUrl.Get();
    const std::vector<int> ids = ShelfBookIds();
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const sample_site::Book& book = *fixture_->site().catalogue().FindBook(ids[i]);
      BookRecord record;
      record.key = {site, std::to_string(book.id)};
      record.title = book.title;
      record.author = book.author;
      QVERIFY(AddToShelf(library, record));
      // Half the books were read, so their chapter list address is known;
      // the others have to look it up on their information page.
      if (i % 2 == 0) {
        QVERIFY(SaveChapterListAddress(library, record.key,
                                       site + sample_site::ChapterListPath(book.id)));
      }
      // A failed check a moment ago: opening the shelf leaves every book
      // alone, and every row starts without a count.
      QVERIFY(RecordCheckFailure(library, record.key, "网络不通"_gbk));
    }
    sample_site::Misbehaviour slow;
    slow.delay = kListDelay;
    fixture_->site().SetMisbehaviour("/html/*", slow);

    auto* shelf = new ShelfWindow;
    shelf->show();
    QTableView* table = FormOf(*shelf).ShelfTable;
    QVERIFY(WaitFor([&] { return TableRows(table) == kShelfBooks && !shelf->Busy(); }, 60000));
    for (int row = 0; row < kShelfBooks; ++row)
      QCOMPARE(CellText(table, row, ShelfWindow::kNewChapters), U("检查失败"));

    // A timer on the window thread records the longest wait between ticks.
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer probe;
    connect(&probe, &QTimer::timeout,
            [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
    auto countedRows = [&] {
      int counted = 0;
      for (int row = 0; row < TableRows(table); ++row) {
        bool number = false;
        CellText(table, row, ShelfWindow::kNewChapters).toInt(&number);
        if (number) ++counted;
      }
      return counted;
    };

    fixture_->ClearRequestLog();
    shelf->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shelf));
    QElapsedTimer sinceF5;
    sinceF5.start();
    sinceTick.start();
    probe.start(10);
    QTest::keyClick(shelf, Qt::Key_F5);
    QVERIFY(WaitFor([&] { return countedRows() == kShelfBooks; }, 240000));
    const qint64 toLastCount = sinceF5.elapsed();
    probe.stop();
    QVERIFY(WaitFor([&] { return !shelf->Busy(); }, 30000));
    qInfo("%d books: last count after %lld ms, longest window-thread stall %lld ms", kShelfBooks,
          static_cast<long long>(toLastCount), static_cast<long long>(longestStall));
    QVERIFY2(longestStall < kLongestAllowedStallMs, qPrintable(QString::number(longestStall)));

    // Every book's list was asked for once, two at most at a time.
    std::vector<sample_site::LoggedRequest> lists;
    int infoPages = 0;
    for (sample_site::LoggedRequest& request : fixture_->site().RequestLog()) {
      if (IsChapterListPath(request.path)) {
        QVERIFY(request.answered != std::chrono::steady_clock::time_point{});
        lists.push_back(std::move(request));
      } else if (request.path.starts_with("/book/")) {
        ++infoPages;
      }
    }
    QCOMPARE(static_cast<int>(lists.size()), kShelfBooks);
    QCOMPARE(infoPages, kShelfBooks / 2);
    const int atOnce = MostAtOnce(lists);
    QVERIFY2(atOnce <= 2, qPrintable(QString::number(atOnce)));
    // Both lanes were used: the run is not one request after the other.
    QCOMPARE(atOnce, 2);

    // Every row a count; the first list a book gets counts as seen.
    for (int row = 0; row < kShelfBooks; ++row) {
      QCOMPARE(CellText(table, row, ShelfWindow::kNewChapters), QString("0"));
      const ChapterCheckState check = ChapterCheck(library, shelf->RowKey(row));
      QCOMPARE(check.state, ChapterCheckState::State::kChecked);
      const sample_site::Book& book =
          *fixture_->site().catalogue().FindBook(std::stoi(shelf->RowKey(row).bookId));
      QCOMPARE(check.chapterCount, book.chapterCount);
    }
    QCOMPARE(FormOf(*shelf).StateLabel->text(), U("共 %1 本书，新章节已检查").arg(kShelfBooks));
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TestShelfManyBooks test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_shelf_many_books.moc"
