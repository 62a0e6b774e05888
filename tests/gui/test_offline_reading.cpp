// Reading offline and the library's book actions on the real reader window
// against the in-process sample site: a chapter read once shows from the
// library when the site is gone (with the stored chapter list), "下载全书"
// runs to the end with its progress shown, and the export items write the
// file the file question names and say how many chapters are missing.
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QToolTip>
#include <QWebEngineView>

#include "base/shared_state.h"
#include "downloads/downloads.h"
#include "form_seam.h"
#include "gui/downloads/book_download_window.h"
#include "gui/downloads/download_actions.h"
#include "gui/kit/dialog_seam.h"
#include "gui/kit/load_state_bar.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "gui/reader/reader_window.h"
#include "gui/reader/reading_progress.h"
#include "library/chapter_lists.h"
#include "library/kept_chapters.h"
#include "library/library_store.h"
#include "library/reading_progress.h"
#include "sample_site.h"
#include "scrape/reading_page.h"
#include "shelf/shelf_books.h"
#include "site_facts.h"
#include "site_paths.h"
#include "store/known_folders.h"
#include "window_test_kit.h"

namespace {

using sample_site::kLongBookId;

// `rect` of `widget` in its window's coordinates.
QRect InWindow(const QWidget& widget, const QRect& rect) {
  return QRect(widget.mapTo(widget.window(), rect.topLeft()), rect.size());
}
QRect InWindow(const QWidget& widget) {
  return InWindow(widget, widget.rect());
}

// Where a frame draws its caption, in its window's coordinates.
QRect CaptionOf(const QGroupBox& box) {
  QStyleOptionGroupBox option;
  option.initFrom(&box);
  option.text = box.title();
  option.lineWidth = 1;
  option.textAlignment = box.alignment();
  option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  return InWindow(box, box.style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                   QStyle::SC_GroupBoxLabel, &box));
}

// The names of the places in `covered` that the bar lies over; empty when it
// hides none of them.
QString Hidden(const LoadStateBar& bar, const std::vector<std::pair<const char*, QRect>>& covered) {
  QString hidden;
  for (const auto& [name, place] : covered)
    if (place.isEmpty() || InWindow(bar).intersects(place))
      hidden += QString("%1 (%2,%3 %4x%5 under %6,%7 %8x%9) ")
                    .arg(QString::fromUtf8(name))
                    .arg(place.x())
                    .arg(place.y())
                    .arg(place.width())
                    .arg(place.height())
                    .arg(InWindow(bar).x())
                    .arg(InWindow(bar).y())
                    .arg(bar.width())
                    .arg(bar.height());
  return hidden;
}

}  // namespace

class TestOfflineReading : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;
  QPointer<ReaderWindow> reader_;

  ReaderWindow& Open(int id) {
    reader_ = OpenReader(id);
    return *reader_;
  }
  void Close() {
    if (!reader_) return;
    reader_->TrackedJob().WaitFinished(10000);
    reader_->ChapterJob().WaitFinished(10000);
    reader_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static bool ListTitled(ReaderWindow& w, const char* title) {
    return FormOf(w).ChapterPanel->title() == U(title) && w.TrackedJob().Finished();
  }
  // Opens the chapter at `row` and waits until the view shows its page.
  static bool ReadChapter(ReaderWindow& w, int row) {
    QListWidget* list = FormOf(w).ChapterListBox;
    list->setCurrentRow(row);
    w.OpenSelectedChapter();
    const int number = list->item(row)->data(Qt::UserRole).toInt();
    const QUrl expected = QUrl::fromLocalFile(ReadingPagePath(number));
    return WaitFor([&] { return FormOf(w).ChapterView->url() == expected; });
  }

 private slots:
  void init() {
    fixture_ = std::make_unique<SiteFixture>();
    QVERIFY(OpenProgramLibrary().store != nullptr);
    BookDownloadWindow::Options().pause = std::chrono::milliseconds(0);
    BookDownloadWindow::Options().retryWait = std::chrono::milliseconds(5);
  }
  void cleanup() {
    Close();
    if (BookDownloadWindow* window = FindTopLevel<BookDownloadWindow>()) {
      WaitFor([&] { return !window->Running(); }, 30000);
      window->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTest::qWait(50);
    CloseProgramLibrary();
    fixture_.reset();
  }

  void aReadChapterShowsFromTheLibraryWhenTheSiteIsGone() {
    ReaderWindow& w = Open(kLongBookId);
    QVERIFY(WaitFor([&] { return ListTitled(w, "章节列表(下载完成,双击章节阅读)"); }));
    const int rows = FormOf(w).ChapterListBox->count();
    QVERIFY(ReadChapter(w, 1));
    const QString title = FormOf(w).ChapterListBox->item(1)->text();
    const int number = FormOf(w).ChapterListBox->item(1)->data(Qt::UserRole).toInt();
    QVERIFY(WaitForJob(w.ChapterJob()));
    const std::optional<KeptChapter> kept =
        FindKeptChapter(*ProgramLibrary(), Key(kLongBookId), std::to_string(number));
    QVERIFY(kept.has_value());
    QCOMPARE(ToQt(kept->title), title);
    QCOMPARE(StoredChapterList(*ProgramLibrary(), Key(kLongBookId)).size(),
             static_cast<std::size_t>(rows));
    Close();

    // The site is gone and the reading page with it.
    fixture_->site().Stop();
    QVERIFY(QFile::remove(ReadingPagePath(number)));
    ReaderWindow& again = Open(kLongBookId);
    QVERIFY(WaitFor([&] { return ListTitled(again, "章节列表(离线,双击章节阅读)"); }, 30000));
    auto& f = FormOf(again);
    QCOMPARE(f.ChapterListBox->count(), rows);
    QCOMPARE(f.ChapterListBox->item(1)->text(), title);
    auto* listState = again.findChild<LoadStateBar*>("ChapterListLoadState");
    QVERIFY(listState && listState->isVisible());
    QVERIFY(listState->Text().contains(U("书库中保存的章节列表")));

    QVERIFY(ReadChapter(again, 1));
    QFile page(ReadingPagePath(number));
    QVERIFY(page.open(QIODevice::ReadOnly));
    QCOMPARE(
        page.readAll().toStdString(),
        ReadingPage(kept->text, Shared().ReadingAssetBaseUrl.Get(), Shared().NoticeBaseUrl.Get()));
    QCOMPARE(f.ReadingView->title(), title);
    // The failed check in the background changed nothing.
    QVERIFY(WaitForJob(again.ChapterJob()));
    QCOMPARE(FindKeptChapter(*ProgramLibrary(), Key(kLongBookId), std::to_string(number))->text,
             kept->text);
    auto* chapterState = again.findChild<LoadStateBar*>("ChapterLoadState");
    QVERIFY(chapterState && !chapterState->isVisible());
  }

  // Offline, each bar says what failed above what it reports on (its
  // frame's caption, the first fields and rows, the chapter's title and
  // page); a chapter that is not kept leaves the list on the chapter the
  // page shows, and the bar's "重试" asks for the failed one again.
  void offlineTheBarsHideNothingAndTheListFollowsThePage() {
    ReaderWindow& w = Open(kLongBookId);
    QVERIFY(WaitFor([&] { return ListTitled(w, "章节列表(下载完成,双击章节阅读)"); }, 30000));
    QVERIFY(ReadChapter(w, 1));
    // Chapter 2 is read ahead and kept too.
    QVERIFY(WaitFor([&] { return w.Controller().ChaptersSettled(); }));
    Close();

    fixture_->site().Stop();
    ReaderWindow& again = Open(kLongBookId);
    QVERIFY(WaitFor([&] { return ListTitled(again, "章节列表(离线,双击章节阅读)"); }, 30000));
    auto& f = FormOf(again);
    auto* infoState = again.findChild<LoadStateBar*>("InfoLoadState");
    auto* listState = again.findChild<LoadStateBar*>("ChapterListLoadState");
    auto* chapterState = again.findChild<LoadStateBar*>("ChapterLoadState");
    QVERIFY(infoState->isVisible() && listState->isVisible());
    QCOMPARE(Hidden(*infoState, {{"caption", CaptionOf(*f.InfoView)},
                                 {"cover", InWindow(*f.CoverBox)},
                                 {"title", InWindow(*f.TitleValueLabel)}}),
             QString());
    QListWidget* list = f.ChapterListBox;
    QCOMPARE(
        Hidden(*listState,
               {{"caption", CaptionOf(*f.ChapterPanel)},
                {"first row", InWindow(*list->viewport(), list->visualItemRect(list->item(0)))}}),
        QString());

    // Chapters 1 and 2 are kept, chapter 3 is not.
    QVERIFY(ReadChapter(again, 1));
    const QUrl shown = f.ChapterView->url();
    const QString shownTitle = list->item(1)->text();
    const QString failedTitle = list->item(3)->text();
    const int failedNumber = list->item(3)->data(Qt::UserRole).toInt();
    list->setCurrentRow(3);
    again.OpenSelectedChapter();
    QVERIFY(WaitFor([&] { return chapterState->RetryButton()->isVisible(); }, 30000));
    QVERIFY2(chapterState->Text().startsWith(failedTitle), qPrintable(chapterState->Text()));
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(f.ChapterView->url(), shown);
    QCOMPARE(f.ReadingView->title(), shownTitle);
    QCOMPARE(Hidden(*chapterState, {{"chapter title", CaptionOf(*f.ReadingView)},
                                    {"page", InWindow(*f.ChapterView)}}),
             QString());

    // Kept meanwhile (as a download of the book would keep it): one click.
    QVERIFY(KeepChapter(*ProgramLibrary(), Key(kLongBookId), std::to_string(failedNumber),
                        FromQt(failedTitle), FromQt(U("第二章的文字"))));
    QTest::mouseClick(chapterState->RetryButton(), Qt::LeftButton);
    QVERIFY(WaitFor(
        [&] { return f.ChapterView->url() == QUrl::fromLocalFile(ReadingPagePath(failedNumber)); },
        30000));
    QCOMPARE(list->currentRow(), 3);
    QVERIFY(WaitForJob(again.ChapterJob()));
    QVERIFY(chapterState->isHidden());
    // Without the bar, the page has its whole place again.
    QCOMPARE(f.ChapterView->pos(), QPoint(8, 16));
  }

  // The rows of the chapters kept for reading offline carry a mark and say
  // so in their tip, online and offline.
  void theChapterListMarksTheChaptersKeptOffline() {
    ReaderWindow& w = Open(kLongBookId);
    QVERIFY(WaitFor([&] { return ListTitled(w, "章节列表(下载完成,双击章节阅读)"); }, 30000));
    auto marked = [](ReaderWindow& reader, int row) {
      const QListWidgetItem* item = FormOf(reader).ChapterListBox->item(row);
      return item->data(ReaderWindow::kKeptRole).toBool() &&
             item->icon().cacheKey() == ReaderWindow::ChapterMark(true).cacheKey();
    };
    QVERIFY(!marked(w, 1));
    QVERIFY(ReadChapter(w, 1));
    QVERIFY(WaitFor([&] { return marked(w, 1); }, 30000));
    // The chapter read ahead is kept like one read, and marked.
    QVERIFY(WaitFor([&] { return w.Controller().ChaptersSettled(); }));
    QVERIFY(marked(w, 2));
    QVERIFY(!marked(w, 0) && !marked(w, 3));
    Close();

    fixture_->site().Stop();
    ReaderWindow& again = Open(kLongBookId);
    QVERIFY(WaitFor([&] { return ListTitled(again, "章节列表(离线,双击章节阅读)"); }, 30000));
    QVERIFY(WaitFor([&] { return marked(again, 1) && marked(again, 2); }, 30000));
    QVERIFY(!marked(again, 0) && !marked(again, 3));
    again.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&again));
    QListWidget* list = FormOf(again).ChapterListBox;
    MoveOver(list->viewport(), list->visualItemRect(list->item(3)).center());
    QCOMPARE(QToolTip::text(), list->item(3)->text());
    MoveOver(list->viewport(), list->visualItemRect(list->item(1)).center());
    QCOMPARE(QToolTip::text(), list->item(1)->text() + U("\n已保存，可离线阅读"));
  }

  void readingOfflineFillsWhatTheLibraryKnowsAndRecordsProgress() {
    ReaderWindow& w = Open(kLongBookId);
    QVERIFY(WaitFor([&] { return ListTitled(w, "章节列表(下载完成,双击章节阅读)"); }));
    const QString bookTitle = FormOf(w).TitleValueLabel->text();
    const QString author = FormOf(w).AuthorValueLabel->text();
    QVERIFY(!bookTitle.isEmpty() && !author.isEmpty());
    // Chapter 3 is kept, and the place is left at chapter 0.
    for (int row : {3, 0}) {
      QVERIFY(ReadChapter(w, row));
      QVERIFY(WaitFor([&] {
        const std::optional<ReadingProgress> p = LoadProgress(*ProgramLibrary(), Key(kLongBookId));
        return w.ChapterJob().Finished() && p && p->chapterIndex == row;
      }));
    }
    const QString title = FormOf(w).ChapterListBox->item(3)->text();
    const int number = FormOf(w).ChapterListBox->item(3)->data(Qt::UserRole).toInt();
    Close();
    const std::int64_t readBefore = FindBook(*ProgramLibrary(), Key(kLongBookId))->lastReadAt;

    fixture_->site().Stop();
    ProgramLibrary()->SetClock([] { return std::int64_t{4'000'000'000}; });
    ReaderWindow& again = Open(kLongBookId);
    QVERIFY(WaitFor([&] { return ListTitled(again, "章节列表(离线,双击章节阅读)"); }, 30000));
    auto& f = FormOf(again);
    // The book's page did not come: the library's title and author stand in.
    QCOMPARE(f.TitleValueLabel->text(), bookTitle);
    QCOMPARE(f.AuthorValueLabel->text(), author);
    QVERIFY(f.CategoryValueLabel->text().isEmpty());
    QCOMPARE(again.windowTitle(), U("您正在阅读：《%1》").arg(bookTitle));

    // A kept chapter read offline is recorded as a fetched one is.
    QVERIFY(ReadChapter(again, 3));
    QVERIFY(WaitFor([&] {
      const std::optional<ReadingProgress> p = LoadProgress(*ProgramLibrary(), Key(kLongBookId));
      return p && p->chapterIndex == 3;
    }));
    const ReadingProgress progress = *LoadProgress(*ProgramLibrary(), Key(kLongBookId));
    QCOMPARE(progress.chapterId, std::to_string(number));
    QCOMPARE(ToQt(progress.chapterTitle), title);
    const std::optional<BookRecord> book = FindBook(*ProgramLibrary(), Key(kLongBookId));
    QVERIFY(book && book->onShelf);
    QVERIFY(book->lastReadAt > readBefore);
    QCOMPARE(book->lastReadAt, std::int64_t{4'000'000'000});
    QCOMPARE(ToQt(book->title), bookTitle);
    QCOMPARE(ToQt(book->author), author);
    Close();

    // The shelf's resume, asked before the stored list is in, goes back to
    // it once the list is shown.
    ReaderWindow& third = Open(kLongBookId);
    third.Progress().ResumeReading();
    QVERIFY(WaitFor(
        [&] {
          return FormOf(third).ChapterView->url() == QUrl::fromLocalFile(ReadingPagePath(number));
        },
        30000));
  }

  void downloadTheWholeBookThenExportIt() {
    ReaderWindow& w = Open(kLongBookId);
    QVERIFY(WaitFor([&] { return ListTitled(w, "章节列表(下载完成,双击章节阅读)"); }));
    const int rows = FormOf(w).ChapterListBox->count();
    QVERIFY(ReadChapter(w, 0));
    QVERIFY(WaitFor([&] { return w.Controller().ChaptersSettled(); }));

    // Export with two chapters kept (the one read, the one read ahead): the
    // file has them, the box counts the rest.
    const QString txt = fixture_->HomeDir() + "/book.txt";
    SetNextFileName(txt);
    w.ReaderMenu().findChild<QAction*>("ExportTxtAction")->trigger();
    QVERIFY(WaitFor([&] { return !fixture_->seam().Messages().empty(); }));
    QVERIFY(QFile::exists(txt));
    const QString said = fixture_->seam().Messages().back().text;
    QVERIFY2(said.contains(QString::number(rows - 2)), qPrintable(said));
    QVERIFY2(said.contains(U("没有下载")), qPrintable(said));
    fixture_->seam().Clear();

    // A slow chapter shows the progress on the way.
    sample_site::Misbehaviour slow;
    slow.delay = std::chrono::milliseconds(300);
    fixture_->site().SetMisbehaviour("/html/*", slow);
    w.ReaderMenu().findChild<QAction*>("DownloadBookAction")->trigger();
    BookDownloadWindow* window = FindTopLevel<BookDownloadWindow>();
    QVERIFY(window != nullptr);
    QProgressBar* bar = window->findChild<QProgressBar*>("DownloadProgressBar");
    QLabel* state = window->findChild<QLabel*>("StateLabel");
    QVERIFY(WaitFor([&] { return bar->maximum() == rows && bar->value() > 1; }, 30000));
    QVERIFY(state->text().contains(U("每秒")));
    fixture_->site().ClearAllMisbehaviour();
    QVERIFY(WaitFor([&] { return !window->Running(); }, 60000));
    QCOMPARE(bar->value(), rows);
    QCOMPARE(state->text(), U("全书下载完成：%1 章").arg(rows));
    QVERIFY(window->findChild<QListWidget*>("FailedList")->isHidden());
    QVERIFY(WholeListKept(*ProgramLibrary(), Key(kLongBookId)));
    // The reader's list marks every chapter kept now.
    QListWidget* list = FormOf(w).ChapterListBox;
    QVERIFY(WaitFor(
        [&] {
          for (int row = 0; row < list->count(); ++row)
            if (!list->item(row)->data(ReaderWindow::kKeptRole).toBool()) return false;
          return true;
        },
        30000));

    // The whole book now: nothing missing.
    const QString epub = fixture_->HomeDir() + "/book.epub";
    SetNextFileName(epub);
    w.ReaderMenu().findChild<QAction*>("ExportEpubAction")->trigger();
    QVERIFY(WaitFor([&] { return !fixture_->seam().Messages().empty(); }));
    QVERIFY(QFile::exists(epub));
    QVERIFY(!fixture_->seam().Messages().back().text.contains(U("没有下载")));
    QVERIFY(QFile(epub).size() > 0);
  }

  // A download the program quit in the middle of goes on at the next start,
  // once the main window's start-up job has opened the library.
  void aDownloadLeftRunningGoesOnAtTheNextStart() {
    ReaderWindow& w = Open(kLongBookId);
    QVERIFY(WaitFor([&] { return ListTitled(w, "章节列表(下载完成,双击章节阅读)"); }));
    const int rows = FormOf(w).ChapterListBox->count();
    Close();
    DownloadRecord record;
    record.key = Key(kLongBookId);
    record.state = DownloadState::kRunning;
    record.total = rows;
    QVERIFY(SaveDownload(*ProgramLibrary(), record));
    CloseProgramLibrary();  // the program has quit

    QPointer<MainWindow> main = new MainWindow;
    ResumeDownloadsOnceLibraryOpens(main);
    QVERIFY(WaitFor([] { return FindTopLevel<BookDownloadWindow>() != nullptr; }, 30000));
    BookDownloadWindow* window = FindTopLevel<BookDownloadWindow>();
    QVERIFY(WaitFor([&] { return !window->Running(); }, 60000));
    QCOMPARE(window->findChild<QProgressBar*>("DownloadProgressBar")->value(), rows);
    QVERIFY(WholeListKept(*ProgramLibrary(), Key(kLongBookId)));
    QCOMPARE(FindDownload(*ProgramLibrary(), Key(kLongBookId))->state, DownloadState::kDone);
    delete main;
  }

  void aChapterThatAlwaysFailsIsListedAtTheEnd() {
    ReaderWindow& w = Open(kLongBookId);
    QVERIFY(WaitFor([&] { return ListTitled(w, "章节列表(下载完成,双击章节阅读)"); }));
    QListWidget* list = FormOf(w).ChapterListBox;
    const int rows = list->count();
    const QString failingTitle = list->item(2)->text();
    const int number = list->item(2)->data(Qt::UserRole).toInt();
    sample_site::Misbehaviour failing;
    failing.status = 500;
    const std::string chapterPath = sample_site::ChapterPath(kLongBookId, number);
    fixture_->site().SetMisbehaviour(chapterPath, failing);
    w.ReaderMenu().findChild<QAction*>("DownloadBookAction")->trigger();
    BookDownloadWindow* window = FindTopLevel<BookDownloadWindow>();
    QVERIFY(window != nullptr);
    QVERIFY(WaitFor([&] { return !window->Running(); }, 60000));
    QCOMPARE(window->findChild<QProgressBar*>("DownloadProgressBar")->value(), rows - 1);
    QListWidget* failed = window->findChild<QListWidget*>("FailedList");
    QVERIFY(failed->isVisible());
    QCOMPARE(failed->count(), 1);
    QVERIFY(failed->item(0)->text().startsWith(failingTitle));

    // "继续" once the site serves it fetches the rest.
    fixture_->site().ClearAllMisbehaviour();
    window->findChild<QPushButton*>("PauseButton")->click();
    QVERIFY(WaitFor([&] { return !window->Running(); }, 60000));
    QCOMPARE(window->findChild<QProgressBar*>("DownloadProgressBar")->value(), rows);
    QVERIFY(failed->isHidden());
  }
};

QTEST_MAIN(TestOfflineReading)
#include "test_offline_reading.moc"
