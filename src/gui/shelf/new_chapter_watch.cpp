/*
 * Runs repeated background checks of the followed shelf books and tells of new chapters in a
 * desktop notification. Start ties the watch to the main window's libraryOpened signal, which
 * schedules a delayed first run and starts the repeating timer. Each run is one job. It reads the
 * library, checks the books, and reaches the window thread through OnWindowThread to test the
 * window's visibility and to show the news. Every way a run ends, except a stopped check, emits
 * runEnded with the number of news entries told.
 */
#include "gui/shelf/new_chapter_watch.h"

#include <ctime>

#include "base/gbk_literal.h"
#include "gui/kit/desktop_notifications.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/main/main_window.h"
#include "gui/shelf/open_shelf.h"
#include "shelf/chapter_news.h"
#include "shelf/shelf_checks.h"

namespace {

// The first run waits this long after the library opens, so that it does
// not compete with the first list the user asked for.
constexpr int kFirstRunDelayMs = 10'000;

// localtime_r keeps the job thread off the C library's shared result buffer. Example: 22:30 local
// time gives 22*60+30 = 1350.
int LocalMinuteOfDay(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&time, &local);
  return local.tm_hour * 60 + local.tm_min;
}

// Shows the news; its action opens the one book, or the shelf.
void Tell(MainWindow& window, const std::vector<ChapterNews>& news) {
  // The notification's action may run after the window is gone; the QPointer makes it do nothing
  // then.
  QPointer<MainWindow> main(&window);
  std::function<void()> open;
  QString caption;
  if (news.size() == 1) {
    caption = QString::fromUtf8("打开这本书");
    // The key is copied into the action, because the news vector no longer exists when the action
    // runs.
    open = [main, key = news.front().key] {
      if (main) OpenBookWhereLeft(main, key);
    };
  } else {
    caption = QString::fromUtf8("打开书架");
    open = [main] {
      if (main) emit main->shelfRequested();
    };
  }
  DesktopNotifications::Instance().Show(SiteTextToQt(NewsSummary(news)),
                                        SiteTextToQt(NewsBody(news)), caption, std::move(open));
}

}  // namespace

NewChapterWatch* NewChapterWatch::Start(MainWindow* window) {
  auto* watch = new NewChapterWatch(window);
  // Each libraryOpened schedules a fresh delayed run and restarts the timer; a run still going
  // makes the next CheckNow return at once.
  connect(window, &MainWindow::libraryOpened, watch, [watch] {
    QTimer::singleShot(kFirstRunDelayMs, watch, [watch] { watch->CheckNow(); });
    watch->timer_.start();
  });
  return watch;
}

NewChapterWatch::NewChapterWatch(MainWindow* window) : QObject(window), window_(window) {
  setObjectName("NewChapterWatch");
  // kLookMinutes in milliseconds: 10 * 60 * 1000 = 600000.
  timer_.setInterval(kLookMinutes * 60 * 1000);
  connect(&timer_, &QTimer::timeout, this, &NewChapterWatch::CheckNow);
}

NewChapterWatch::~NewChapterWatch() {
  job_.RequestStop();
}

bool NewChapterWatch::Busy() const {
  // An empty handle, before the first run, counts as not busy.
  return job_.Valid() && !job_.Finished();
}

void NewChapterWatch::CheckNow() {
  // A run still going (a slow site) is left to finish.
  if (Busy()) return;
  job_ = StartJob([watch = QPointer<NewChapterWatch>(this)] {
    int told = 0;
    // Captures told by reference and is called on every return path, so the count it sends is the
    // final one.
    const auto report = [&] {
      OnWindowThread(watch, [&](NewChapterWatch& w) { emit w.runEnded(told); });
    };
    const std::shared_ptr<LibraryStore> library = ProgramLibrary();
    if (!library) return report();
    const NewsSettings settings = LoadNewsSettings(*library);
    // With notifications off nothing is fetched in the background.
    if (!settings.notify) return report();
    std::vector<BookRecord> books;
    for (BookRecord& book : ShelfBooks(*library))
      if (BookFollowed(*library, book.key)) books.push_back(std::move(book));
    // An empty list skips the check but still goes on to take news stored by earlier runs.
    if (!books.empty() && !CheckShelfBooks(*library, books, ChapterCheckRunOptions{}))
      return;  // stopped: the program is ending
    // Tested after the check, so books are still checked in quiet hours; the news stays stored and
    // a later run takes it.
    if (InQuietHours(settings.quiet, LocalMinuteOfDay(library->Now()))) return report();
    // Starts as true, so a call that never runs counts as hidden.
    bool hidden = true;
    OnWindowThread(watch, [&](NewChapterWatch& w) {
      hidden = !w.window_ || !w.window_->isVisible();
    });
    if (hidden) return report();
    // Taken only after the visibility test, so news found while the windows are hidden stays
    // stored.
    const std::vector<ChapterNews> news = TakeChapterNews(*library);
    told = static_cast<int>(news.size());
    if (!news.empty())
      OnWindowThread(watch, [&](NewChapterWatch& w) {
        if (w.window_) Tell(*w.window_, news);
      });
    report();
  });
}
