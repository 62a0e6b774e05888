#pragma once

// A book's whole-book download: chapters done of all, the speed, pause or
// resume and cancel, and at the end the chapters that failed. The download
// runs on a job (book_download.h); the window only shows what it reports.
// Closing the window stops the download where it is: it is picked up again
// at the next start, like a download the program quit in the middle of.

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>

#include "base/job.h"
#include "downloads/book_download.h"

namespace Ui {
class BookDownloadWindow;
}

// Where the download windows say that a book's download has stopped (run
// to the end, paused, failed or cancelled): the chapters the library keeps
// of it have changed. Window thread.
class BookDownloadEvents final : public QObject {
  Q_OBJECT

 public:
  static BookDownloadEvents& Instance();

 signals:
  void downloadEnded(const QString& site, const QString& bookId);
};

class BookDownloadWindow final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(BookDownloadWindow)

 public:
  // Starts the download of `key` at once; `title` names the book.
  BookDownloadWindow(const BookKey& key, const QString& title, QWidget* parent = nullptr);
  ~BookDownloadWindow() override;

  const BookKey& Key() const { return key_; }
  // Whether the download's job is running (tests).
  bool Running() const { return job_.Valid() && !job_.Finished(); }

  void PauseOrResume();
  void Cancel();

  // The options every download window uses (tests make the pause short).
  static BookDownloadOptions& Options();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  friend struct FormSeam;  // the window tests read the form

  void StartDownload();
  void ShowProgress(const BookDownloadProgress& progress);
  void ShowResult(const BookDownloadResult& result);

  std::unique_ptr<Ui::BookDownloadWindow> ui_;
  BookKey key_;
  JobHandle job_;
  // What a stop of the job means, read by the download when it stops.
  std::shared_ptr<std::atomic<DownloadState>> stopAs_;
};
