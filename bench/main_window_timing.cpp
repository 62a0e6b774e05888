// What a user feels of the windows, against the in-process sample site:
//
// - the reader's chapter list of a 10,000-chapter book (about fifty volumes):
//   from opening the reader to the first and to the last row, beside the
//   time to fetch and cut the same pages without a window;
// - a reader opening from the main window: the window thread's longest
//   stall from the request a click on a book makes to the reader shown;
// - a chapter in a new reader (a double click on the list), a jump from the
//   chapter list (a double click on a row further on) and the next chapter
//   (the Right key; with reading ahead off, and with it on, pressed once the
//   chapter has been prepared ahead), from the user's input to the chapter
//   painted, beside a
//   bare web view loading the same page, and beside one with the reader's web
//   page (profile, request filter, reading settings script) loading it from
//   the reading-page folder, painted too. Painted: the page's own script has
//   seen two animation frames after the document was ready, so the frame
//   that holds the page has been made (the same script on every view);
// - program start to the first row of the first list painted, the program
//   and a bare list program each started as processes of their own;
// - the window thread's stalls, seen by a probe timer that ticks every 5 ms:
//   every gap over 16 ms counts, while 20 list loads in one main window, a
//   search in another and the 10,000-chapter book in a reader run at once
//   against a slowed site;
// - the memory of the whole program (PSS of the process and of every process
//   below it: the web engine's helpers), also after a reader has read 1,000
//   chapters in a row against the same reader after 10.
//
// Results are lines "measure<TAB>ours<TAB>floor<TAB>unit" (floor empty where
// there is none), after the options on stderr.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/main_window_timing [--chapters N]
//      [--runs N] [--list-only] [--no-long-read]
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
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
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
#include "first_row_watch.h"
#include "form_seam.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "gui/reader/open_reader.h"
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

// Marks `page` painted: two animation frames after its document is ready,
// its script puts "painted" in the title, so the frame that holds the page
// has been made. The same on the reader's page and on the bare views.
void AddPaintedScript(QWebEnginePage* page) {
  QWebEngineScript script;
  script.setName("bench-painted");
  script.setInjectionPoint(QWebEngineScript::DocumentReady);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(QStringLiteral(
      "requestAnimationFrame(() => requestAnimationFrame(() => {"
      " document.title = 'painted ' + performance.timeOrigin; }));"));
  page->scripts().insert(script);
}

// Waits until `view` says painted for a load begun after `titles` was made.
bool WaitPainted(QSignalSpy& titles) {
  auto painted = [&] {
    for (const QList<QVariant>& args : titles) {
      if (args.at(0).toString().startsWith("painted ")) return true;
    }
    return false;
  };
  QElapsedTimer waited;
  waited.start();
  while (!painted()) {
    if (waited.elapsed() > 30000) return false;
    titles.wait(30000 - static_cast<int>(waited.elapsed()));
  }
  return true;
}

struct ChapterTimes {
  std::vector<double> firstOurs, jumpOurs, nextOurs, aheadOurs;
  // The bare view loading the same pages, and the bare view with the
  // reader's own web page and profile: its request filter and reading
  // settings script are part of showing a chapter.
  std::vector<double> firstBare, laterBare, firstProfiled, laterProfiled;
  int nativeWindowsMade = 0;  // while the first chapters were painted
};

void DoubleClickRow(QListWidget* list, int row) {
  list->scrollToItem(list->item(row));
  const QPoint at = list->visualItemRect(list->item(row)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// The Right key as the user presses it: to the widget that has the focus in
// the reader (the page after a chapter has shown).
void PressRight(ReaderWindow& reader) {
  QWidget* target = reader.focusWidget();
  QTest::keyClick(target ? target : &reader, Qt::Key_Right);
}

// A chapter in a new reader, a jump from the list and the next ones, each
// beside bare views loading the same pages from copies.
void TimeChapters(int bookId, int runs, const QString& copies, ChapterTimes& out) {
  constexpr int kNextSteps = 4;
  constexpr int kAheadSteps = 3;
  for (int run = 0; run < runs; ++run) {
    OpenBook(bookId);
    auto* reader = new ReaderWindow(CurrentReaderBook());
    if (!WaitFor([&] { return ListLoaded(*reader); }, 60000)) break;
    QTest::qWait(200);
    auto& f = FormOf(*reader);
    if (qEnvironmentVariableIsSet("TAVELIN_TIMING_SURFACES")) {
      for (QWidget* widget : reader->findChildren<QWidget*>()) {
        if (widget->internalWinId()) qWarning() << "native in the reader:" << widget;
      }
    }
    AddPaintedScript(f.ChapterView->page());
    // A row further on, with the next chapters after it in the book.
    const int jumpRow = std::min(10, f.ChapterListBox->count() - kNextSteps - kAheadSteps - 2);
    if (jumpRow < 2) break;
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
    QElapsedTimer clock;
    {
      SurfaceCounter surfaces;
      QSignalSpy titles(f.ChapterView, &QWebEngineView::titleChanged);
      clock.start();
      DoubleClickRow(f.ChapterListBox, 0);
      WaitPainted(titles);
      out.firstOurs.push_back(clock.nsecsElapsed() / 1e6);
      out.nativeWindowsMade += surfaces.made;
    }
    keepPage(0);
    {
      QTest::qWait(100);
      QSignalSpy titles(f.ChapterView, &QWebEngineView::titleChanged);
      clock.restart();
      DoubleClickRow(f.ChapterListBox, jumpRow);
      WaitPainted(titles);
      out.jumpOurs.push_back(clock.nsecsElapsed() / 1e6);
      keepPage(jumpRow);
    }
    // The next chapters: first with reading ahead off (each chapter fetched
    // when asked for), then with it on, each step pressed once the chapter
    // has been prepared ahead.
    Shared().ReadAhead.store(false);
    int row = jumpRow;
    auto step = [&](std::vector<double>& into) {
      QSignalSpy titles(f.ChapterView, &QWebEngineView::titleChanged);
      clock.restart();
      PressRight(*reader);
      WaitPainted(titles);
      into.push_back(clock.nsecsElapsed() / 1e6);
      keepPage(++row);
    };
    for (int i = 0; i < kNextSteps; ++i) {
      QTest::qWait(100);
      step(out.nextOurs);
    }
    Shared().ReadAhead.store(true);
    // Every chapter prepared ahead from here on (one may be ready before the
    // step that shows its predecessor has been painted).
    QSignalSpy prepared(&reader->Controller(), &ReaderController::chapterPreparedAhead);
    for (int i = 0; i <= kAheadSteps; ++i) {
      // Reading ahead starts once a chapter asked for has shown: the step
      // after turning it on is not read ahead yet.
      if (i == 0) {
        QTest::qWait(100);
        step(out.nextOurs);
        continue;
      }
      const bool ahead = WaitFor(
          [&] {
            for (const QList<QVariant>& args : prepared)
              if (args.at(0).toInt() == row + 1) return true;
            return false;
          },
          30000);
      QTest::qWait(100);
      step(ahead ? out.aheadOurs : out.nextOurs);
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
      AddPaintedScript(bare->page());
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
        QSignalSpy titles(bare, &QWebEngineView::titleChanged);
        clock.restart();
        bare->setUrl(QUrl::fromLocalFile(page));
        WaitPainted(titles);
        const double ms = clock.nsecsElapsed() / 1e6;
        if (profiled) {
          (i == 0 ? out.firstProfiled : out.laterProfiled).push_back(ms);
        } else {
          (i == 0 ? out.firstBare : out.laterBare).push_back(ms);
        }
        QTest::qWait(100);
      }
      delete bare;
    }
  }
}

// A reader reads `count` chapters in a row, each to its page painted, from
// its current one on.
bool ReadOn(ReaderWindow& reader, int count) {
  auto& f = FormOf(reader);
  for (int i = 0; i < count; ++i) {
    QSignalSpy titles(f.ChapterView, &QWebEngineView::titleChanged);
    PressRight(reader);
    if (!WaitPainted(titles)) return false;
  }
  return true;
}

// The whole program's memory with a reader that has read 10 chapters, then
// with the same reader after 1,000.
void TimeLongRead(int bookId) {
  OpenBook(bookId);
  auto* reader = new ReaderWindow(CurrentReaderBook());
  if (!WaitFor([&] { return ListLoaded(*reader); }, 120000)) return;
  auto& f = FormOf(*reader);
  if (f.ChapterListBox->count() < 1001) return;
  AddPaintedScript(f.ChapterView->page());
  QSignalSpy titles(f.ChapterView, &QWebEngineView::titleChanged);
  DoubleClickRow(f.ChapterListBox, 0);
  WaitPainted(titles);
  ReadOn(*reader, 9);
  QTest::qWait(500);
  const double after10 = TreePssKiB(getpid()) / 1024.0;
  QElapsedTimer clock;
  clock.start();
  const bool read = ReadOn(*reader, 990);
  const double perChapter = clock.nsecsElapsed() / 1e6 / 990;
  QTest::qWait(500);
  const double after1000 = TreePssKiB(getpid()) / 1024.0;
  if (!read) std::fprintf(stderr, "the long read stopped before 1,000 chapters\n");
  Report("memory: whole program, reader after 1,000 chapters (floor: after 10)", after1000,
         after10, "MiB");
  Report("1,000 chapters in a row: per chapter, Right to painted", perChapter, -1, "ms");
  Close(reader);
}

// Program start to the first row of the first list painted: `program`
// started `runs` times as a process of its own, the median.
double FirstRowMs(const QString& program, int runs) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    QProcess process;
    process.setProgram(program);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const double started = MonotonicMs();
    process.start();
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished();
      continue;
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
      if (line.startsWith("first row shown\t"))
        times.push_back(line.mid(16).toDouble() - started);
    }
  }
  return Median(times);
}

// The window thread's longest stall from the request a click on a book
// makes (the current book set, the reader asked for) until the reader's list
// has loaded, the main window open with its first list, as a user has it.
std::vector<double> TimeReaderOpen(MainWindow& main, int bookId, int runs,
                                   std::vector<double>& requestMs) {
  std::vector<double> longest;
  for (int run = 0; run < runs; ++run) {
    OpenBook(bookId);
    StallProbe probe;
    probe.Start();
    QElapsedTimer clock;
    clock.start();
    ReaderWindow* reader = OpenReader(&main);
    requestMs.push_back(clock.nsecsElapsed() / 1e6);
    if (qEnvironmentVariableIsSet("TAVELIN_TIMING_SURFACES")) {
      QTest::qWait(300);
      for (double stall : probe.Stalls()) qWarning() << "stall while opening" << stall;
    }
    WaitFor([&] { return ListLoaded(*reader); }, 120000);
    QTest::qWait(300);
    probe.Stop();
    longest.push_back(probe.Longest());
    Close(reader);
    QTest::qWait(300);
  }
  return longest;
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

// With TAVELIN_TIMING_SURFACES set, names every event that held the window
// thread for over 16 ms: what a stall was.
class EventTimingApplication final : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (!watch_ || depth_ > 0) return QApplication::notify(receiver, event);
    ++depth_;
    QElapsedTimer clock;
    clock.start();
    const int type = event->type();
    // Named before: the event may delete its receiver.
    const QString who =
        QString::fromLatin1(receiver->metaObject()->className()) + " " + receiver->objectName();
    const bool result = QApplication::notify(receiver, event);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (ms > 16) qWarning() << "event" << type << "to" << who << "took" << ms << "ms";
    --depth_;
    return result;
  }

 private:
  bool watch_ = qEnvironmentVariableIsSet("TAVELIN_TIMING_SURFACES");
  int depth_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int chapters = 10000;
  int runs = 3;
  bool listOnly = false;
  bool longRead = true;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--no-long-read")) longRead = false;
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
  EventTimingApplication app(argc, argv);

  sample_site::SampleSiteOptions options;
  options.catalogue.books = 200;
  options.catalogue.chapters = chapters;
  options.catalogue.rankingPageSize = 50;
  SiteFixture fixture(options);
  const sample_site::Book& longBook = *fixture.site().catalogue().FindBook(kLongBookId);
  std::fprintf(stderr, "platform %s, %d chapters in %d volumes, %d runs\n",
               qPrintable(QGuiApplication::platformName()), longBook.chapterCount,
               sample_site::Catalogue::VolumeCount(longBook), runs);

  // Program start to the first row, each program a process of its own.
  const double programFirstRow = FirstRowMs(TAVELIN_PROGRAM_FIRST_ROW, runs + 2);
  const double bareFirstRow = FirstRowMs(TAVELIN_BARE_LIST_PROGRAM, runs + 2);
  Report("program start to the first row of the first list (floor: bare list program)",
         programFirstRow, bareFirstRow, "ms");

  // A reader opened from a main window that shows its first list.
  {
    MainWindow main;
    OpenReadersFrom(&main);
    main.show();
    WaitFor([&] { return MainIdle(main); }, 60000);
    QTest::qWait(1000);
    std::vector<double> requestMs;
    Report("reader open: longest stall from the request to its list shown",
           Median(TimeReaderOpen(main, kLongBookId, runs, requestMs)), -1, "ms");
    Report("reader open: the request itself (the window made and shown)", Median(requestMs), -1,
           "ms");
  }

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
  ChapterTimes t;
  TimeChapters(sample_site::kFirstBookId + 1, runs, copies, t);
  Report("first chapter in a new reader, painted (floor: bare view)", Median(t.firstOurs),
         Median(t.firstBare), "ms");
  Report("first chapter in a new reader, painted (floor: bare view, reading profile)",
         Median(t.firstOurs), Median(t.firstProfiled), "ms");
  Report("jump from the chapter list, painted (floor: bare view, reading profile)",
         Median(t.jumpOurs), Median(t.laterProfiled), "ms");
  Report("next chapter, not read ahead, painted (floor: bare view)", Median(t.nextOurs),
         Median(t.laterBare), "ms");
  Report("next chapter, not read ahead, painted (floor: bare view, reading profile)",
         Median(t.nextOurs), Median(t.laterProfiled), "ms");
  Report("next chapter, read ahead, painted (floor: bare view, reading profile)",
         Median(t.aheadOurs), Median(t.laterProfiled), "ms");
  Report("native windows made by first chapters (all readers)", t.nativeWindowsMade, -1,
         "count");

  if (longRead) TimeLongRead(kLongBookId);
  AllAtOnce(fixture);
  return 0;
}
