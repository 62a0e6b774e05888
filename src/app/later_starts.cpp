/*
 * Answers later starts of the program for the rest of the run. AnswerLaterStarts hands a listening
 * InstanceListener to a LaterStarts object owned by the application. That object registers the
 * socket's removal as a program-end task and watches the descriptor for reads. On each read it
 * answers one caller with this run's site, brings a window forward, and tells the user when the
 * caller wanted another site.
 */
#include "app/later_starts.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <memory>
#include <utility>

#include "base/desktop_seam.h"
#include "base/gbk_literal.h"
#include "library/site_identity.h"

namespace {

void BringForward(QWidget* window) {
  if (window->isMinimized()) window->showNormal();
  window->show();
  window->raise();
  window->activateWindow();
}

// The listener and its watch, owned by the application.
class LaterStarts final : public QObject {
 public:
  LaterStarts(InstanceListener listener, QWidget* window, std::string site)
      : QObject(qApp), listener_(std::move(listener)), window_(window), site_(std::move(site)) {
    // The program ends without destructors when its main window closes.
    AddProgramEndTask(listener_.SocketRemoval());
    // Parented to this object, so the watch lives as long as the listener it reads.
    auto* watch = new QSocketNotifier(listener_.Descriptor(), QSocketNotifier::Read, this);
    connect(watch, &QSocketNotifier::activated, this, [this] { AnswerOne(); });
  }

 private:
  void AnswerOne() {
    std::string otherSite;
    // The callback keeps the site the caller's hand-over line asks for and replies with the line
    // naming this run's site.
    const bool answered = listener_.AnswerOne([&](const std::string& line) {
      if (const std::optional<InstanceHandOver> handOver = ReadHandOverLine(line))
        otherSite = handOver->site;
      return RunningSiteLine(site_);
    });
    if (!answered) return;
    QWidget* window = window_;
    // window_ is a QPointer, so it reads null once that window is gone; the last visible top-level
    // window is used instead.
    if (!window) {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) window = top;
    }
    if (window) BringForward(window);
    if (!otherSite.empty() && otherSite != site_) {
      // Site identities are ASCII, the same in GBK.
      Desktop().ShowMessage("又一次启动想读 "_gbk + SiteForUser(otherSite) +
                                "，但这个书库正由本程序使用，本程序读的是 "_gbk +
                                SiteForUser(site_) + "。要读另一个站点，请先退出本程序。"_gbk,
                            GbkText(), MessageIcon::kInformation);
    }
  }

  InstanceListener listener_;
  QPointer<QWidget> window_;
  std::string site_;
};

}  // namespace

void AnswerLaterStarts(InstanceListener listener, QWidget* window, const std::string& site) {
  // With no listener, nothing is created and later starts go unanswered.
  if (!listener.Listening()) return;
  new LaterStarts(std::move(listener), window, site);
}

std::string SiteForUser(const std::string& site) {
  return site == kBuiltInSiteIdentity ? "内置示例站点"_gbk : site;
}

std::string HandedOverNote(const std::string& ownSite, const std::string& runningSite) {
  const auto named = [](const std::string& site) {
    return site == kBuiltInSiteIdentity ? std::string("the built-in sample site") : site;
  };
  std::string note = "tavelin: a reader is already running on this library";
  // The extra clause appears only when the running site is known and differs; an empty runningSite
  // gives just the base note.
  if (!runningSite.empty() && runningSite != ownSite)
    note += " and reads " + named(runningSite) + ", not " + named(ownSite) +
            "; quit it first to read another site";
  return note + "; its window was brought to the front\n";
}
