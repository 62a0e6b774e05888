#include "gui/reader/reader_controller.h"

#include <QByteArray>
#include <QPointer>

#include <set>

#include "base/gbk_literal.h"
#include "base/shared_state.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "reader/book_loads.h"
#include "net/request_turns.h"
#include "reader/offline_chapters.h"
#include "reader/text_position.h"

ReaderController::ReaderController(ReaderBook book, QObject* parent)
    : QObject(parent), book_(std::move(book)) {}

ReaderController::~ReaderController() = default;

void ReaderController::LoadBook() {
  StartTracked([controller = QPointer<ReaderController>(this), book = book_] {
    if (!OnWindowThread(controller, [](ReaderController& c) { emit c.bookLoading(); })) return;
    const BookInfoLoad load = LoadBookInfo(book);
    if (load.stopped || StopRequested()) return;
    bool listKnown = false;
    const QImage cover = load.failure.empty()
                             ? QImage::fromData(QByteArray::fromStdString(load.cover))
                             : QImage();
    if (!OnWindowThread(controller, [&](ReaderController& c) {
          TakeBookInfo(c.book_, load);
          listKnown = !c.book_.chapterListUrl.empty();
          if (load.failure.empty()) {
            // The reader opened last is the one the shared values describe.
            PublishBook(c.book_);
            emit c.bookShown(load.info, cover, SiteTextToQt(load.recentChapter.value_or("")));
            return;
          }
          // What the library knows of the book fills its fields; the rest
          // (only the book's page has them) stay empty.
          emit c.bookFailed(ToQt(load.failure));
          if (load.hasStored) {
            emit c.storedBookShown();
          } else {
            listKnown = false;
          }
        }))
      return;
    if (!listKnown || StopRequested()) return;
    OnWindowThread(controller, [](ReaderController& c) { c.LoadChapterList(); });
  });
}

void ReaderController::LoadChapterList() {
  const LoadTicket ticket = newestList_ = listLoads_.Start();
  // Indices name other chapters in a new list: what was read ahead is not
  // shown from it (the library keeps the chapters all the same).
  StopReadAhead();
  ahead_.Forget();
  if (waitingForAhead_ >= 0) {
    // The chapter waited for is gone with the list.
    waitingForAhead_ = -1;
    chapterRunning_ = false;
  }
  book_.chapters.clear();
  book_.volumes.clear();
  emit listLoading();
  StartTracked([controller = QPointer<ReaderController>(this), ticket,
                          key = book_.Key(), listUrl = book_.chapterListUrl] {
    // Chapters appear batch by batch while the page is cut: each batch is one
    // short write, and the window answers between two batches.
    auto onBatch = [&](const std::vector<ChapterEntry>& batch) {
      bool current = false;
      const bool ran = OnWindowThread(controller, [&](ReaderController& c) {
        if (!(current = ticket.Current())) return;
        c.AppendChapters(batch);
      });
      return ran && current && !StopRequested();
    };
    const ChapterListLoad load = ::LoadChapterList(key, listUrl, ticket, onBatch);
    if (load.stopped || StopRequested()) return;
    OnWindowThread(controller, [&](ReaderController& c) {
      if (!ticket.Current()) return;
      c.book_.volumes = load.volumes;
      c.SetKept(load.keptNumbers);
      emit c.listLoaded(ToQt(load.failure), load.offline);
      // A list that came whole, or the library's whole list: a resume
      // waiting for its chapter goes on.
      if (load.complete) emit c.listKept();
    });

  });
}

void ReaderController::StartTracked(std::function<void()> load) {
  ++trackedRunning_;
  trackedJob_ = StartJob([controller = QPointer<ReaderController>(this), load = std::move(load)] {
    load();
    // The book's or the list's load is over (overtaken ones count too):
    // reading ahead may go on once none runs.
    PostToWindowThread(controller, [](ReaderController& c) {
      --c.trackedRunning_;
      c.StartReadAhead();
    });
  });
}

void ReaderController::AppendChapters(const std::vector<ChapterEntry>& entries) {
  const int first = static_cast<int>(book_.chapters.size());
  book_.chapters.insert(book_.chapters.end(), entries.begin(), entries.end());
  emit rowsAppended(first, static_cast<int>(entries.size()));
}

void ReaderController::SetKept(const std::vector<long long>& numbers) {
  const std::set<long long> kept(numbers.begin(), numbers.end());
  bool changed = false;
  for (ChapterEntry& chapter : book_.chapters) {
    const bool isKept = kept.count(chapter.number) > 0;
    changed = changed || chapter.kept != isKept;
    chapter.kept = isKept;
  }
  if (changed) emit keptChanged();
}

void ReaderController::MarkKeptChapters() {
  StartJob([controller = QPointer<ReaderController>(this), key = book_.Key(),
            ticket = newestList_] {
    std::vector<long long> kept;
    for (const GbkText& id : KeptReadChapterIds(key)) kept.push_back(TextToInteger(id));
    OnWindowThread(controller, [&](ReaderController& c) {
      if (ticket.Current()) c.SetKept(kept);
    });
  });
}

void ReaderController::Select(int index) {
  if (index < -1 || index >= static_cast<int>(book_.chapters.size())) return;
  book_.current = index;
}

void ReaderController::OpenChapter(int index) {
  if (index >= 0) Select(index);
  lastStep_ = 0;
  RunChapterLoad(book_.current);
}

bool ReaderController::StepChapter(int step) {
  const int target = book_.current + step;
  if (target < 0 || target >= static_cast<int>(book_.chapters.size())) return false;
  book_.current = target;
  lastStep_ = step;
  emit selectionChanged(target);
  RunChapterLoad(target);
  return true;
}

void ReaderController::RetryChapter() {
  if (failedChapter_ >= 0 && failedChapter_ < static_cast<int>(book_.chapters.size())) {
    book_.current = failedChapter_;
    emit selectionChanged(failedChapter_);
  }
  RunChapterLoad(book_.current);
}

void ReaderController::Stop() {
  trackedJob_.RequestStop();
  chapterJob_.RequestStop();
  StopReadAhead();
}

void ReaderController::ShowPage(int generation, int index, const QString& pagePath,
                                qint64 textLength, bool kept) {
  failedChapter_ = -1;
  shownChapter_ = index;
  shownTicket_ = generation;
  if (kept && index >= 0 && !book_.chapters[static_cast<std::size_t>(index)].kept) {
    book_.chapters[static_cast<std::size_t>(index)].kept = true;
    emit keptChanged();
  }
  emit chapterReady(index, pagePath, textLength);
}

void ReaderController::ShowPrepared(int index, const PreparedChapter& chapter) {
  emit chapterComing(index);
  chapterRunning_ = false;
  ShowPage(newestChapter_.generation, index, QString::fromStdString(chapter.pagePath),
           chapter.textLength, true);
  StartReadAhead();
}

void ReaderController::RunChapterLoad(int index) {
  // The newest load wins: an older one still running neither shows its page
  // nor moves the selection, and its transfer is stopped.
  chapterJob_.RequestStop();
  chapterJob_ = JobHandle();
  newestChapter_ = chapterLoads_.Start();
  waitingForAhead_ = -1;
  const ChapterEntry* chapter = index >= 0 ? &book_.chapters[static_cast<std::size_t>(index)] : nullptr;
  const long long number = chapter ? chapter->number : -1;
  book_.chapterId = NumberToText(number);
  PublishBook(book_);
  chapterRunning_ = true;

  if (index >= 0) {
    // A chapter read ahead shows at once, with no request.
    if (std::optional<PreparedChapter> prepared = ahead_.Take(index)) {
      emit chapterRequested(index);
      ShowPrepared(index, *prepared);
      return;
    }
    // The chapter being read ahead: its request is the load's.
    if (aheadIndex_ == index) {
      waitingForAhead_ = index;
      emit chapterRequested(index);
      return;
    }
  }
  // Any other load the user asks for goes first: the read-ahead stops and
  // starts again once this load is over.
  StopReadAhead();
  if (index >= 0) ahead_.Asked(index);

  chapterJob_ = StartJob([controller = QPointer<ReaderController>(this), ticket = newestChapter_,
                          index, number, key = book_.Key(), listUrl = book_.chapterListUrl,
                          title = chapter ? chapter->title : GbkText()] {
    // Writes the reading page of `text` and hands it to the window; false
    // when overtaken.
    auto show = [&](const GbkText& text, bool kept) {
      // The caption names the chapter, and the loading panel comes up: both
      // are handed over without waiting, so that the window draws them while
      // the page is written, not later, when the web engine, which works on
      // the window thread too, is starting the page's load.
      PostToWindowThread(controller, [ticket, index](ReaderController& c) {
        if (ticket.Current()) emit c.chapterComing(index);
      });
      if (StopRequested()) return false;
      const qint64 length = ChapterTextLength(text);
      const GbkText path = WriteShownPage(key, number, text);
      bool shown = false;
      OnWindowThread(controller, [&](ReaderController& c) {
        if (!ticket.Current()) return;
        c.ShowPage(ticket.generation, index, QString::fromStdString(path), length, kept);
        shown = true;
      });
      return shown && !StopRequested();
    };
    auto load = [&] {
      // A kept chapter shows at once, without waiting for the site.
      const std::optional<GbkText> kept = KeptChapterText(key, number);
      if (kept && !show(*kept, true)) return;
      const ChapterLoad load = FetchChapter(key, listUrl, number, title, kept);
      if (load.stopped || StopRequested()) return;
      if (!load.failure.empty()) {
        // A kept chapter already shown stays: only the check with the site failed.
        if (kept) return;
        OnWindowThread(controller, [&](ReaderController& c) {
          if (!ticket.Current()) return;
          c.failedChapter_ = index;
          // The selection goes back to the chapter the page shows.
          if (c.shownChapter_ >= 0 && c.shownChapter_ != index) {
            c.book_.current = c.shownChapter_;
            c.book_.chapterId =
                NumberToText(c.book_.chapters[static_cast<std::size_t>(c.shownChapter_)].number);
            PublishBook(c.book_);
            emit c.selectionChanged(c.shownChapter_);
          }
          emit c.chapterFailed(index, ToQt(load.failure));
        });
        return;
      }
      if (load.show) show(load.text, load.keptNow);
    };
    load();
    // The load is over: reading ahead may go on from the chapter shown.
    PostToWindowThread(controller, [ticket](ReaderController& c) {
      if (!ticket.Current()) return;
      c.chapterRunning_ = false;
      c.StartReadAhead();
    });
  });
  emit chapterRequested(index);
}

void ReaderController::StartReadAhead() {
  if (!Shared().ReadAhead || chapterRunning_ || aheadIndex_ >= 0 || shownChapter_ < 0) return;
  if (book_.chapterListUrl.empty() || trackedRunning_ > 0) return;
  const int index =
      ahead_.Next(shownChapter_, lastStep_, static_cast<int>(book_.chapters.size()));
  if (index < 0) return;
  const ChapterEntry& chapter = book_.chapters[static_cast<std::size_t>(index)];
  aheadIndex_ = index;
  newestAhead_ = aheadLoads_.Start();
  aheadJob_ = StartJob([controller = QPointer<ReaderController>(this), ticket = newestAhead_,
                        index, number = chapter.number, title = chapter.title,
                        key = book_.Key(), listUrl = book_.chapterListUrl] {
    // Reading ahead is background work: its request waits while the user's
    // loads fill the program's requests at a time.
    const BackgroundRequests background;
    const AheadChapter ahead = ReadChapterAhead(key, listUrl, number, title);
    if (StopRequested()) return;
    OnWindowThread(controller, [&](ReaderController& c) {
      if (ticket.Current()) c.ReadAheadEnded(index, ahead);
    });
  });
}

void ReaderController::StopReadAhead() {
  aheadJob_.RequestStop();
  newestAhead_ = aheadLoads_.Start();  // whatever it still does is not used
  aheadIndex_ = -1;
}

void ReaderController::ReadAheadEnded(int index, const AheadChapter& ahead) {
  aheadIndex_ = -1;
  ahead_.Asked(index);
  ChapterEntry& chapter = book_.chapters[static_cast<std::size_t>(index)];
  if (ahead.keptNow && !chapter.kept) {
    chapter.kept = true;
    emit keptChanged();
  }
  if (ahead.prepared) {
    ahead_.Prepared(index, *ahead.prepared);
    emit chapterPreparedAhead(index);
  }
  if (waitingForAhead_ == index) {
    // The user stepped to this chapter while it was read ahead: it shows
    // now, or, when the site gave nothing, loads the usual way (which says
    // why it failed, or shows the kept copy).
    waitingForAhead_ = -1;
    if (std::optional<PreparedChapter> prepared = ahead_.Take(index)) {
      ShowPrepared(index, *prepared);
    } else {
      RunChapterLoad(index);
    }
    return;
  }
  StartReadAhead();
}
