// The reader with a book of ten thousand chapters in some fifty volumes: the
// chapter list arrives in batches while the window keeps answering, ends with
// every chapter in page order, and the chapter view keeps the one drawing
// surface it was made with when its first chapter loads.
#include <QApplication>
#include <QListWidget>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include <set>

#include "base/shared_state.h"
#include "form_seam.h"
#include "gui/kit/text_convert.h"
#include "gui/reader/reader_window.h"
#include "sample_site.h"
#include "site_facts.h"
#include "site_paths.h"
#include "window_test_kit.h"

namespace {

using sample_site::kLongBookId;

constexpr int kChapters = 10000;

sample_site::SampleSiteOptions BigBookSite() {
  sample_site::SampleSiteOptions options;
  options.catalogue.books = 60;
  options.catalogue.chapters = kChapters;
  return options;
}

// Counts the native windows made for `window` while it lives.
class SurfaceCount final : public QObject {
 public:
  explicit SurfaceCount(QWindow* window) { window->installEventFilter(this); }
  int made = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceCreated)
      ++made;
    return false;
  }
};

}  // namespace

class TestReaderBigBook : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;
  QPointer<ReaderWindow> reader_;

  const sample_site::Book& LongBook() {
    return *fixture_->site().catalogue().FindBook(kLongBookId);
  }

 private slots:
  void initTestCase() { fixture_ = std::make_unique<SiteFixture>(BigBookSite()); }
  void cleanup() {
    if (reader_) {
      reader_->TrackedJob().WaitFinished(30000);
      reader_->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    fixture_->site().ClearAllMisbehaviour();
  }
  void cleanupTestCase() { fixture_.reset(); }

  void tenThousandChaptersArriveInBatchesWhileTheWindowAnswers() {
    const sample_site::Book& book = LongBook();
    QCOMPARE(book.chapterCount, kChapters);
    const int volumes = sample_site::Catalogue::VolumeCount(book);
    QVERIFY(volumes >= 30);
    // A slow answer keeps the list arriving long enough to watch it.
    sample_site::Misbehaviour slow;
    slow.chunkDelay = std::chrono::milliseconds(3);
    slow.chunkBytes = 32 * 1024;
    fixture_->site().SetMisbehaviour(sample_site::ChapterListPath(kLongBookId), slow);

    reader_ = OpenReader(kLongBookId);
    QListWidget* list = FormOf(*reader_).ChapterListBox;
    // A timer on the window thread: it fires between the batches, and each
    // time it scrolls to the newest row, as a reader watching the list would.
    std::set<int> countsSeen;
    int scrolledToEnd = 0;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
      const int count = list->count();
      countsSeen.insert(count);
      if (count > 0 && count < kChapters) {
        list->scrollToBottom();
        if (list->verticalScrollBar()->value() == list->verticalScrollBar()->maximum())
          ++scrolledToEnd;
      }
    });
    probe.start(2);
    QVERIFY(WaitFor([&] { return ListLoaded(*reader_); }, 60000));
    probe.stop();

    // The window answered while the rows came, more than once.
    std::set<int> partial;
    for (int count : countsSeen) {
      if (count > 0 && count < kChapters) partial.insert(count);
    }
    QVERIFY2(partial.size() >= 3, qPrintable(QString::number(partial.size())));
    QVERIFY(scrolledToEnd > 0);
    // No batch is the whole list.
    QVERIFY(*partial.begin() < kChapters / 2);

    // Every chapter, in page order, with its number; the empty links that
    // end every second volume are left out, so that each volume's first
    // chapter stands right after the last chapter of the volume before.
    QCOMPARE(list->count(), kChapters);
    const sample_site::Catalogue& catalogue = fixture_->site().catalogue();
    for (int volume = 0; volume < volumes; ++volume) {
      const int first = volume * book.volumeLength;
      for (int index : {first, std::min(first + book.volumeLength, kChapters) - 1}) {
        const sample_site::Chapter chapter = catalogue.ChapterAt(book, index);
        QCOMPARE(chapter.volume, volume);
        QCOMPARE(list->item(index)->text(), ToQt(chapter.title));
        QCOMPARE(list->item(index)->data(Qt::UserRole).toInt(), chapter.number);
      }
    }
    QVERIFY(FormOf(*reader_).ChapterLoadingPanel->isHidden());
  }

  void aReloadWhileTheListArrivesLeavesOnlyTheNewList() {
    sample_site::Misbehaviour slow;
    slow.chunkDelay = std::chrono::milliseconds(3);
    slow.chunkBytes = 32 * 1024;
    fixture_->site().SetMisbehaviour(sample_site::ChapterListPath(kLongBookId), slow);
    reader_ = OpenReader(kLongBookId);
    QListWidget* list = FormOf(*reader_).ChapterListBox;
    QVERIFY(WaitFor([&] { return list->count() > 0; }, 60000));
    // The first load is overtaken in the middle of its batches.
    reader_->ReloadChapterList();
    QVERIFY(WaitFor([&] { return ListLoaded(*reader_); }, 60000));
    QTest::qWait(100);
    QCOMPARE(list->count(), kChapters);
    const sample_site::Chapter last =
        fixture_->site().catalogue().ChapterAt(LongBook(), kChapters - 1);
    QCOMPARE(list->item(kChapters - 1)->data(Qt::UserRole).toInt(), last.number);
  }

  void theFirstChapterKeepsTheWindowAndTheViewsSurface() {
    reader_ = OpenReader(kLongBookId);
    QVERIFY(WaitFor([&] { return ListLoaded(*reader_); }, 60000));
    auto& f = FormOf(*reader_);
    // The view draws through a child of its own, there before any chapter.
    QPointer<QWidget> surface = f.ChapterView->focusProxy();
    QVERIFY(surface);
    QWindow* window = reader_->windowHandle();
    QVERIFY(window);
    const WId id = reader_->winId();
    SurfaceCount surfaces(window);

    LoadWatch loaded(f.ChapterView);
    f.ChapterListBox->setCurrentRow(0);
    reader_->OpenSelectedChapter();
    QVERIFY(loaded.Wait());
    QVERIFY(loaded.FirstSucceeded());
    QCOMPARE(f.ChapterView->focusProxy(), surface.data());
    QCOMPARE(reader_->windowHandle(), window);
    QCOMPARE(reader_->winId(), id);
    QCOMPARE(surfaces.made, 0);
    QVERIFY(f.ReaderLoadingPanel->isHidden());
  }
};

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  TestReaderBigBook test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_reader_big_book.moc"
