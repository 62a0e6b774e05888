#include "app/reader_app.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/app_setup.h"
#include "app/later_starts.h"
#include "app/quit_signals.h"
#include "app/reader_start.h"
#include "base/app_options.h"
#include "base/single_instance.h"
#include "gui/downloads/download_actions.h"
#include "gui/find/open_library_search.h"
#include "gui/kit/qt_desktop_seam.h"
#include "gui/main/main_window.h"
#include "gui/reader/open_reader.h"
#include "gui/shelf/new_chapter_watch.h"
#include "gui/shelf/open_shelf.h"
#include "gui/stats/open_reading_statistics.h"
#include "gui/sync/sync_service.h"
#include "library/library_store.h"
#include "library/site_identity.h"

namespace {

// Qt WebEngine's browser process refuses to run as root with its sandbox.
void PrepareWebEngine() {
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

std::string ExecutableDir(const char* argv0) {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string path = n > 0 ? std::string(buffer, n) : std::string(argv0);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int RunReader(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  int exitCode = 0;
  std::optional<AppOptions> options = ParseAppOptions(args, &exitCode);
  if (!options) return exitCode;

  // One program per library: a later start hands its arguments to the one
  // running and ends, before it starts a site or a window.
  const std::string site =
      options->demo ? std::string(kBuiltInSiteIdentity) : SiteIdentity(options->siteUrl, false);
  InstanceClaim claim = ClaimLibraryInstance(LibraryFolder(), HandOverLine({site, args}));
  if (claim.outcome == InstanceClaim::Outcome::kHandedOver) {
    std::fputs(HandedOverNote(site, ReadRunningSiteLine(claim.answer)).c_str(), stderr);
    return 0;
  }
  if (claim.outcome == InstanceClaim::Outcome::kFailed)
    std::fprintf(stderr, "tavelin: %s; running without the check for another reader\n",
                 claim.error.c_str());

  PrepareWebEngine();
  QApplication app(argc, argv);
  SetUpApplication();
  // From here on a quit signal ends the program as closing its window does.
  CloseOnQuitSignals();
  const std::string exeDir = ExecutableDir(argv[0]);
  for (const std::string& icon : {exeDir + "/assets/icons/tavelin.png",
                                  exeDir + "/../share/tavelin/assets/icons/tavelin.png"}) {
    if (QFile::exists(QString::fromStdString(icon))) {
      QApplication::setWindowIcon(QIcon(QString::fromStdString(icon)));
      break;
    }
  }

  if (!ApplyAppOptions(*options, exeDir)) {
    std::fputs("tavelin: the sample site could not be started\n", stderr);
    return 1;
  }

  SetDesktopSeam(std::make_shared<QtDesktopSeam>());
  auto* window = new MainWindow;
  OpenReadersFrom(window);
  OpenShelfFrom(window);
  // New chapters of followed books are told of while the program runs.
  NewChapterWatch::Start(window);
  OpenLibrarySearchFrom(window);
  OpenReadingStatisticsFrom(window);
  // Downloads the last run quit in the middle of go on once the library is open.
  ResumeDownloadsOnceLibraryOpens(window);
  // The shelf and the places in the books are synced with the configured
  // WebDAV folder, if any.
  SyncService::Start(window, {options->syncUrl, options->syncUser, options->syncPassword});
  window->move(50, 50);
  window->show();
  AnswerLaterStarts(std::move(claim.listener), window, site);
  return app.exec();
}
