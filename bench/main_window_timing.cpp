// What a user feels of the windows, against the in-process sample site:
//
// - the reader's chapter list of a 10,000-chapter book (about fifty volumes):
//   from opening the reader to the first and to the last row, beside the
//   time to fetch and cut the same pages without a window;
// - a chapter in a new reader, and the next chapter, from the request to the
//   view's loadFinished, beside a bare web view loading the same page, and
//   beside one with the reader's web page (profile, request filter, reading
//   settings script) loading it from the reading-page folder;
// - the window thread's stalls, seen by a probe timer that ticks every 5 ms:
//   every gap over 16 ms counts, while 20 list loads in one main window, a
//   search in another and the 10,000-chapter book in a reader run at once
//   against a slowed site;
// - the memory of the whole program (PSS of the process and of every process
//   below it: the web engine's helpers).
//
// Results are lines "measure<TAB>ours<TAB>floor<TAB>unit" (floor empty where
// there is none), after the options on stderr.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/main_window_timing [--chapters N]
//      [--runs N] [--list-only]
// or on a real X server, where native windows and the graphics stack count:
//      xvfb-run -a build/bench/main_window_timing
// TAVELIN_TIMING_SURFACES=1 names every native window made during the first
// chapters.
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPlatformSurfaceEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineView>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/shared_state.h"
#include "form_seam.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "gui/reader/reader_window.h"
#include "gui/reader/reading_profile.h"
#include "net/page_fetch.h"
#include "sample_site.h"
#include "scrape/chapter_list_page.h"
#include "scrape/character_references.h"
#include "scrape/reading_page.h"
#include "site_facts.h"
#include "site_fixture.h"
#include "window_test_kit.h"
#include "site_paths.h"
#include "store/known_folders.h"

namespace {

using sample_site::kLongBookId;

void Report(const char* measure, double ours, double floor, const char* unit) {
  if (floor < 0) {
    std::printf("%s\t%.1f\t\t%s\n", measure, ours, unit);
  } else {
    std::printf("%s\t%.1f\t%.1f\t%s\n", measure, ours, floor, unit);
  }
  std::fflush(stdout);
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Every gap over 16 ms between two ticks of a 5 ms timer on the window
// thread, while it is on.
class StallProbe final {
 public:
  StallProbe() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const double gap = sinceTick_.nsecsElapsed() / 1e6;
      sinceTick_.restart();
      if (gap > 16) stalls_.push_back(gap);
    });
    timer_.setTimerType(Qt::PreciseTimer);
  }
  void Start() {
    stalls_.clear();
    sinceTick_.restart();
    timer_.start(5);
  }
  void Stop() { timer_.stop(); }
  const std::vector<double>& Stalls() const { return stalls_; }
  double Longest() const {
    return stalls_.empty() ? 0 : *std::max_element(stalls_.begin(), stalls_.end());
  }
  double MedianStall() const { return stalls_.empty() ? 0 : Median(stalls_); }

 private:
  QTimer timer_;
  QElapsedTimer sinceTick_;
  std::vector<double> stalls_;
};

// PSS in KiB of `pid` and every process below it.
long TreePssKiB(pid_t root) {
  std::map<pid_t, std::vector<pid_t>> children;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool isPid = false;
    const pid_t pid = entry.toInt(&isPid);
    if (!isPid) continue;
    std::ifstream stat("/proc/" + entry.toStdString() + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The parent follows the command name, which may hold blanks: "pid (comm) S ppid".
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    children[parent].push_back(pid);
  }
  long total = 0;
  std::vector<pid_t> todo{root};
  while (!todo.empty()) {
    const pid_t pid = todo.back();
    todo.pop_back();
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
      if (line.rfind("Pss:", 0) == 0) total += std::stol(line.substr(4));
    }
    for (pid_t child : children[pid]) todo.push_back(child);
  }
  return total;
}

bool MainIdle(MainWindow& w) {
  return !w.ListLoadRunning() && FormOf(w).SearchButton->isEnabled() &&
         FormOf(w).LoadingPanel->isHidden();
}

void OpenBook(int id) {
  Shared().CurrentBookId.Set(std::to_string(id));
  Shared().CurrentBookUrl.Set(Shared().SiteBaseUrl.Get() + sample_site::BookInfoPath(id));
}

void Close(ReaderWindow* w) {
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct ListTimes {
  double firstRowMs = -1;
  double lastRowMs = -1;
  int rows = 0;
};

// Opens a reader on `bookId` and times its chapter list; the reader stays open.
// The probe runs from the moment the window is made (its making, the first
// web view of the program among it, is not the list's).
ListTimes TimeChapterList(int bookId, ReaderWindow*& reader, StallProbe& probe) {
  ListTimes times;
  QElapsedTimer clock;
  clock.start();
  OpenBook(bookId);
  reader = new ReaderWindow(CurrentReaderBook());
  probe.Start();
  QListWidget* list = FormOf(*reader).ChapterListBox;
  WaitFor(
      [&] {
        if (times.firstRowMs < 0 && list->count() > 0)
          times.firstRowMs = clock.nsecsElapsed() / 1e6;
        return ListLoaded(*reader);
      },
      120000);
  times.lastRowMs = clock.nsecsElapsed() / 1e6;
  times.rows = list->count();
  return times;
}

// The same pages fetched and cut with no window: the floor of the list.
double FetchAndCutMs(int bookId) {
  QElapsedTimer clock;
  clock.start();
  FetchPage(Shared().SiteBaseUrl.Get() + sample_site::BookInfoPath(bookId));
  const PageFetch list =
      FetchPage(Shared().SiteBaseUrl.Get() + sample_site::ChapterListPath(bookId), true);
  QStringList titles;
  for (const GbkText& volume : ChapterListVolumes(list.page)) {
    for (const ChapterLink& link : CutChapterLinks(volume))
      titles.append(ToQt(DecodeCharacterReferences(link.title)));
  }
  return clock.nsecsElapsed() / 1e6;
}

// Waits until `view` has finished a load that began after `spy` was made,
// in an event loop as the program's own: a loop that sleeps between its turns
// would hold up every task the web engine runs on the window thread.
bool WaitLoaded(QSignalSpy& spy) {
  return spy.count() > 0 || spy.wait(30000);
}

// Counts the native windows made (platform surfaces created) while it is on.
class SurfaceCounter final : public QObject {
 public:
  SurfaceCounter() { qApp->installEventFilter(this); }
  ~SurfaceCounter() override { qApp->removeEventFilter(this); }
  int made = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::PlatformSurface && watched->isWindowType() &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceCreated) {
      ++made;
      // Which window it was, and for which kind of drawing.
      if (qEnvironmentVariableIsSet("TAVELIN_TIMING_SURFACES"))
        qWarning() << "native window made:" << watched
                   << static_cast<QWindow*>(watched)->surfaceType();
    }
    return false;
  }
};

struct ChapterTimes {
  std::vector<double> firstOurs, firstBare, nextOurs, nextBare;
  // The bare view with the reader's own web page and profile: its request
  // filter and reading-settings script are part of showing a chapter.
  std::vector<double> firstProfiled, nextProfiled;
  int nativeWindowsMade = 0;  // while the first chapters loaded
};

// A chapter in a new reader and the next ones, each beside a bare view
// loading the same page from a copy.
void TimeChapters(int bookId, int runs, const QString& copies, ChapterTimes& out) {
  for (int run = 0; run < runs; ++run) {
    OpenBook(bookId);
    auto* reader = new ReaderWindow(CurrentReaderBook());
    if (!WaitFor([&] { return ListLoaded(*reader); }, 60000)) break;
    QTest::qWait(200);
    auto& f = FormOf(*reader);
    SurfaceCounter surfaces;
    QSignalSpy firstLoad(f.ChapterView, &QWebEngineView::loadFinished);
    QElapsedTimer clock;
    clock.start();
    f.ChapterListBox->setCurrentRow(0);
    reader->OpenSelectedChapter();
    WaitLoaded(firstLoad);
    out.firstOurs.push_back(clock.nsecsElapsed() / 1e6);
    out.nativeWindowsMade += surfaces.made;
    QStringList pages;
    auto keepPage = [&](int row) {
      const int number = f.ChapterListBox->item(row)->data(Qt::UserRole).toInt();
      const QString from =
          QString::fromStdString(ChapterCacheDir() + "/" + ReadingPageFileName(number));
      const QString to = copies + QString("/%1-%2.html").arg(run).arg(row);
      QFile::remove(to);
      QFile::copy(from, to);
      pages << to;
    };
    keepPage(0);
    for (int step = 1; step <= 5; ++step) {
      QTest::qWait(100);
      QSignalSpy next(f.ChapterView, &QWebEngineView::loadFinished);
      clock.restart();
      reader->StepChapter(+1);
      WaitLoaded(next);
      out.nextOurs.push_back(clock.nsecsElapsed() / 1e6);
      keepPage(step);
    }
    const QSize viewSize = f.ChapterView->size();
    Close(reader);

    // The bare views: a web view of the reader's chapter view's size, shown,
    // then loading the same pages; the second with the reader's web page
    // (its profile, request filter and script), from the reading-page folder,
    // the one place that page loads files from.
    for (const bool profiled : {false, true}) {
      auto* bare = new QWebEngineView;
      if (profiled) bare->setPage(NewReadingPage(bare));
      bare->resize(viewSize);
      bare->show();
      QTest::qWait(200);
      for (int i = 0; i < pages.size(); ++i) {
        QString page = pages[i];
        if (profiled) {
          page = QString::fromStdString(ChapterCacheDir()) + "/bare-" + QFileInfo(page).fileName();
          QFile::remove(page);
          QFile::copy(pages[i], page);
        }
        QSignalSpy loaded(bare, &QWebEngineView::loadFinished);
        clock.restart();
        bare->setUrl(QUrl::fromLocalFile(page));
        WaitLoaded(loaded);
        const double ms = clock.nsecsElapsed() / 1e6;
        if (profiled) {
          (i == 0 ? out.firstProfiled : out.nextProfiled).push_back(ms);
        } else {
          (i == 0 ? out.firstBare : out.nextBare).push_back(ms);
        }
        QTest::qWait(100);
      }
      delete bare;
    }
  }
}

// 20 list loads in one main window, a search in another and the long book in
// a reader, all at once, against a site that answers slowly.
void AllAtOnce(SiteFixture& fixture) {
  sample_site::Misbehaviour slowList;
  slowList.delay = std::chrono::milliseconds(40);
  slowList.chunkDelay = std::chrono::milliseconds(5);
  slowList.chunkBytes = 4096;
  fixture.site().SetMisbehaviour("/book/Top*", slowList);
  sample_site::Misbehaviour slowSearch;
  slowSearch.delay = std::chrono::milliseconds(300);
  fixture.site().SetMisbehaviour(std::string(sample_site::kSearchPathOnly), slowSearch);
  sample_site::Misbehaviour slowChapters;
  slowChapters.chunkDelay = std::chrono::milliseconds(2);
  slowChapters.chunkBytes = 64 * 1024;
  fixture.site().SetMisbehaviour(sample_site::ChapterListPath(kLongBookId), slowChapters);

  MainWindow lists;
  lists.show();
  MainWindow search;
  search.move(100, 100);
  search.show();
  WaitFor([&] { return MainIdle(lists) && MainIdle(search); }, 60000);
  const ListLabel* label = nullptr;
  for (const ListLabel& l : MainWindow::ListLabels()) {
    if (std::string_view(l.path) == "/book/Topallvisit/") label = &l;
  }

  StallProbe probe;
  probe.Start();
  QElapsedTimer clock;
  clock.start();
  // The loads follow each other as a user clicks: the next one as soon as
  // the last has shown its rows.
  int loadsDone = 0;
  bool loadRunning = false;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (loadRunning && !MainIdle(lists)) return;
    if (loadRunning) ++loadsDone;
    loadRunning = false;
    if (loadsDone == 20) return;
    QTest::mouseRelease(lists.Label(*label), Qt::LeftButton, {}, QPoint(4, 4));
    loadRunning = true;
  });
  driver.start(1);
  FormOf(search).KeywordEdit->setText(QString::fromUtf8("天"));
  FormOf(search).TitleRadio->setChecked(true);
  search.SearchClicked();
  ListTimes book;
  OpenBook(kLongBookId);
  auto* reader = new ReaderWindow(CurrentReaderBook());
  QListWidget* rows = FormOf(*reader).ChapterListBox;
  WaitFor(
      [&] {
        if (book.firstRowMs < 0 && rows->count() > 0) book.firstRowMs = clock.nsecsElapsed() / 1e6;
        if (book.lastRowMs < 0 && ListLoaded(*reader)) book.lastRowMs = clock.nsecsElapsed() / 1e6;
        return loadsDone == 20 && book.lastRowMs >= 0 && MainIdle(search);
      },
      180000);
  const double allMs = clock.nsecsElapsed() / 1e6;
  probe.Stop();
  driver.stop();
  Report("all at once: stalls over 16 ms", static_cast<double>(probe.Stalls().size()), -1, "count");
  Report("all at once: median stall", probe.MedianStall(), -1, "ms");
  Report("all at once: longest stall", probe.Longest(), -1, "ms");
  Report("all at once: chapter list first row", book.firstRowMs, -1, "ms");
  Report("all at once: chapter list last row", book.lastRowMs, -1, "ms");
  Report("all at once: everything done", allMs, -1, "ms");
  Report("memory: whole program, 2 main windows and a reader (PSS)", TreePssKiB(getpid()) / 1024.0,
         -1, "MiB");
  Close(reader);
  fixture.site().ClearAllMisbehaviour();
}

}  // namespace

int main(int argc, char** argv) {
  int chapters = 10000;
  int runs = 3;
  bool listOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--chapters") && i + 1 < argc) chapters = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--list-only")) listOnly = true;
  }
  // The web engine as the window tests run it, unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);

  sample_site::SampleSiteOptions options;
  options.catalogue.books = 200;
  options.catalogue.chapters = chapters;
  options.catalogue.rankingPageSize = 50;
  SiteFixture fixture(options);
  const sample_site::Book& longBook = *fixture.site().catalogue().FindBook(kLongBookId);
  std::fprintf(stderr, "platform %s, %d chapters in %d volumes, %d runs\n",
               qPrintable(QGuiApplication::platformName()), longBook.chapterCount,
               sample_site::Catalogue::VolumeCount(longBook), runs);

  // The chapter list alone, the window thread probed.
  std::vector<double> first, last, floor, longest;
  long listKiB = 0;
  long programKiB = 0;
  for (int run = 0; run < runs; ++run) {
    floor.push_back(FetchAndCutMs(kLongBookId));
    const long before = TreePssKiB(getpid());
    StallProbe probe;
    ReaderWindow* reader = nullptr;
    const ListTimes times = TimeChapterList(kLongBookId, reader, probe);
    probe.Stop();
    programKiB = TreePssKiB(getpid());
    listKiB = programKiB - before;
    first.push_back(times.firstRowMs);
    last.push_back(times.lastRowMs);
    longest.push_back(probe.Longest());
    // Scrolling through the whole list, as a check that all rows are there.
    FormOf(*reader).ChapterListBox->scrollToBottom();
    if (times.rows != longBook.chapterCount)
      std::fprintf(stderr, "rows shown %d, chapters %d\n", times.rows, longBook.chapterCount);
    Close(reader);
    QTest::qWait(200);
  }
  Report("chapter list: open to first row", Median(first), -1, "ms");
  Report("chapter list: open to last row (floor: fetch and cut, no window)", Median(last),
         Median(floor), "ms");
  Report("chapter list: longest stall while it fills", Median(longest), -1, "ms");
  Report("chapter list: memory a reader with the list adds (PSS, whole program)", listKiB / 1024.0,
         -1, "MiB");
  Report("chapter list: memory of the program with that reader open (PSS)", programKiB / 1024.0, -1,
         "MiB");
  if (listOnly) return 0;

  const QString copies = fixture.HomeDir() + "/bare-pages";
  QDir().mkpath(copies);
  ChapterTimes chapterTimes;
  TimeChapters(sample_site::kFirstBookId + 1, runs, copies, chapterTimes);
  Report("first chapter in a new reader (floor: bare view)", Median(chapterTimes.firstOurs),
         Median(chapterTimes.firstBare), "ms");
  Report("next chapter (floor: bare view)", Median(chapterTimes.nextOurs),
         Median(chapterTimes.nextBare), "ms");
  Report("first chapter in a new reader (floor: bare view, reading profile)",
         Median(chapterTimes.firstOurs), Median(chapterTimes.firstProfiled), "ms");
  Report("next chapter (floor: bare view, reading profile)", Median(chapterTimes.nextOurs),
         Median(chapterTimes.nextProfiled), "ms");
  Report("native windows made by first chapters (all readers)", chapterTimes.nativeWindowsMade, -1,
         "count");

  AllAtOnce(fixture);
  return 0;
}
