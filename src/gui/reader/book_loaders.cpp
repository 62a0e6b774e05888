// The jobs that fill the reader: the book information page followed by the
// chapter list (one tracked job), the chapter list alone (the reload labels)
// and a chapter's reading page. Each fetches, cuts with the scrapers and
// writes the controls through the window thread; a write to a reader that
// has closed does nothing and ends the job.
//
// Of several chapter loads, or several chapter list loads, the newest wins:
// an overtaken load stops writing (it neither adds items nor navigates).
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCursor>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>
#include <vector>

#include "base/gbk_literal.h"
#include "base/shared_state.h"
#include "gui/kit/load_state_bar.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/window_calls.h"
#include "gui/reader/offline_chapters.h"
#include "gui/reader/reader_book.h"
#include "gui/reader/reader_loads.h"
#include "gui/reader/reader_window.h"
#include "gui/reader/reading_progress.h"
#include "net/http_read_file.h"
#include "net/page_fetch.h"
#include "scrape/book_info_page.h"
#include "scrape/chapter_list_page.h"
#include "scrape/chapter_page.h"
#include "scrape/reading_page.h"
#include "store/ini_file.h"
#include "store/known_folders.h"
#include "store/local_files.h"
#include "ui_ReaderWindow.h"

namespace {

// A page text as the edit box shows it: references decoded, CR LF as the
// box wants its line breaks.
QString ToEditText(const GbkText& text) {
  QString result = SiteTextToQt(text);
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  result.remove(QLatin1Char('\r'));
  return result;
}

// Rows handed to the window in one write: small enough that a write stays
// far below a frame, large enough that a list of a hundred thousand
// chapters takes a few hundred writes.
constexpr std::size_t kChapterRowBatch = 500;

struct ChapterRowBatch {
  QStringList titles;
  std::vector<int> numbers;
};

// Appends the rows of `batch` to the end of `list` (window thread).
void AddChapterRows(QListWidget& list, const ChapterRowBatch& batch) {
  for (qsizetype i = 0; i < batch.titles.size(); ++i) {
    auto* item = new QListWidgetItem(ReaderWindow::ChapterMark(false), batch.titles[i]);
    item->setData(Qt::UserRole, batch.numbers[static_cast<std::size_t>(i)]);
    list.addItem(item);
  }
}

}  // namespace

ReaderLoad::ReaderLoad(ReaderWindow* window) : window_(window) {}

bool ReaderLoad::Write(const std::function<void(ReaderWindow&, Ui::ReaderWindow&)>& write) const {
  const bool ran =
      OnWindowThread(window_, [&](ReaderWindow& window) { write(window, *window.ui_); });
  return ran && !StopRequested();
}

void ReaderLoad::LoadBookInfoPage() const {
  ReaderBook book;
  if (!Write([&](ReaderWindow& window, Ui::ReaderWindow& ui) {
        book = window.book_;
        window.infoState_->Clear();
        ui.ReaderLoadingPanel->show();
      }))
    return;
  const PageFetch fetch = FetchPage(book.url);
  if (fetch.stopped || StopRequested()) return;
  const BookInfo info = ScrapeBookInfoPage(fetch.page, Shared().SiteBaseUrl.Get());
  // A page that did not come, or holds no book, leaves the fields as they
  // are and says so; the chapter list needs the page's address of it.
  if (!fetch.ok() || (info.title.empty() && info.chapterListUrl.empty())) {
    const GbkText failure = fetch.ok() ? "页面中没有书籍信息"_gbk : fetch.failure;
    Write([&](ReaderWindow& window, Ui::ReaderWindow& ui) {
      ui.ReaderLoadingPanel->hide();
      window.infoState_->ShowFailure(ToQt(failure));
    });
    LoadStoredBook(book);
    return;
  }

  // The cover is fetched before any label is written; an empty address
  // gives no picture without asking the site.
  const ByteString coverBytes = info.coverUrl.empty() ? ByteString() : HttpReadFile(info.coverUrl);
  if (StopRequested()) return;
  const QImage cover = QImage::fromData(QByteArray::fromStdString(coverBytes));
  if (!Write([&](ReaderWindow&, Ui::ReaderWindow& ui) {
        if (cover.isNull()) {
          ui.CoverBox->clear();
        } else {
          ui.CoverBox->setPixmap(QPixmap::fromImage(cover));
        }
      }))
    return;

  if (!Write([&](ReaderWindow& window, Ui::ReaderWindow& ui) {
        ui.TitleValueLabel->setText(SiteTextToQt(info.title));
        window.setWindowTitle(
            ToQt("您正在阅读：《"_gbk + FromQt(ui.TitleValueLabel->text()) + "》"_gbk));
      }))
    return;
  const std::pair<QLabel * Ui::ReaderWindow::*, const GbkText*> fields[] = {
      {&Ui::ReaderWindow::CategoryValueLabel, &info.category},
      {&Ui::ReaderWindow::AuthorValueLabel, &info.author},
      {&Ui::ReaderWindow::LengthValueLabel, &info.length},
      {&Ui::ReaderWindow::StateValueLabel, &info.state},
      {&Ui::ReaderWindow::FirstPublishValueLabel, &info.firstPublish},
      {&Ui::ReaderWindow::AuthorisationValueLabel, &info.authorisation},
  };
  for (const auto& [label, value] : fields) {
    if (!Write([&](ReaderWindow&, Ui::ReaderWindow& ui) {
          (ui.*label)->setText(SiteTextToQt(*value));
        }))
      return;
  }
  if (!Write([&](ReaderWindow&, Ui::ReaderWindow& ui) {
        // Appended after the form's own "【内容介绍】" text.
        ui.IntroEdit->moveCursor(QTextCursor::End);
        ui.IntroEdit->insertPlainText(ToEditText(info.intro));
        ui.IntroEdit->moveCursor(QTextCursor::Start);
        ui.LastUpdateValueLabel->setText(SiteTextToQt(info.lastUpdate));
        ui.LatestChapterValueLabel->setText(SiteTextToQt(info.latestChapter));
      }))
    return;
  if (!Write([&](ReaderWindow& window, Ui::ReaderWindow&) {
        window.book_.chapterListUrl = info.chapterListUrl;
        window.book_.coverUrl = info.coverUrl;
        window.book_.txtDownloadUrl = info.txtDownloadUrl;
        window.book_.udmDownloadUrl = info.udmDownloadUrl;
        window.book_.jarDownloadUrl = info.jarDownloadUrl;
        // The reader opened last is the one the shared values describe.
        PublishBook(window.book_);
      }))
    return;

  // Reading history: the bookmarked chapter's title, when the book has a
  // bookmark file.
  const GbkText bookmarkFile = BookmarkFile(book.id);
  if (!bookmarkFile.empty() && FileExists(bookmarkFile)) {
    const GbkText recent = ReadIniValue(bookmarkFile, "0", "章节名"_gbk);
    if (!Write([&](ReaderWindow&, Ui::ReaderWindow& ui) {
          ui.RecentReadingLabel->setText(SiteTextToQt(recent));
        }))
      return;
  }
  if (!Write([](ReaderWindow&, Ui::ReaderWindow& ui) { ui.ReaderLoadingPanel->hide(); })) return;
  LoadChapterListPage();
}

void ReaderLoad::LoadChapterListPage() const {
  int generation = 0;
  GbkText chapterListUrl;
  BookKey key;
  // Taken on the window thread, so that the load started last is the newest.
  auto current = [&](ReaderWindow& window) {
    return window.chapterListGeneration_.load() == generation;
  };
  if (!Write([&](ReaderWindow& window, Ui::ReaderWindow& ui) {
        generation = ++window.chapterListGeneration_;
        chapterListUrl = window.book_.chapterListUrl;
        key = LibraryKeyOf(window.book_);
        window.listState_->Clear();
        ui.ChapterListBox->clear();
        ui.ChapterLoadingPanel->show();
        ui.ChapterPanel->setTitle(ToQt("章节列表(正在下载列表)"_gbk));
      }))
    return;
  const PageFetch fetch = FetchPage(chapterListUrl, /*plainGet=*/true);
  if (fetch.stopped || StopRequested()) return;
  // Chapters appear batch by batch while the page is cut. Titles are decoded
  // and converted here, so that the window thread only adds the rows; each
  // batch is one short write, and the window answers (paints, scrolls,
  // takes clicks) between two batches, however long the list.
  std::size_t chapters = 0;
  std::vector<ChapterRow> rows;  // for the library
  ChapterRowBatch batch;
  auto addBatch = [&] {
    bool overtaken = false;
    const bool written = Write([&](ReaderWindow& window, Ui::ReaderWindow& ui) {
      if (!(overtaken = !current(window))) AddChapterRows(*ui.ChapterListBox, batch);
    });
    batch.titles.clear();
    batch.numbers.clear();
    return written && !overtaken;
  };
  for (const GbkText& volume : ChapterListVolumes(fetch.page)) {
    for (const ChapterLink& link : CutChapterLinks(volume)) {
      batch.titles.append(SiteTextToQt(link.title));
      batch.numbers.push_back(link.number);
      rows.push_back({false, NumberToText(link.number), link.title, static_cast<int>(chapters)});
      ++chapters;
      if (batch.numbers.size() >= kChapterRowBatch && !addBatch()) return;
    }
  }
  if (!batch.numbers.empty() && !addBatch()) return;
  // The rows of the chapters kept for reading offline carry a mark.
  auto markKept = [&] {
    if (StopRequested()) return;
    const std::vector<GbkText> kept = KeptReadChapterIds(key);
    Write([&](ReaderWindow& window, Ui::ReaderWindow&) {
      if (current(window)) window.MarkKeptChapters(kept);
    });
  };
  // Only a list that came with chapters reads "下载完成".
  const GbkText failure = !fetch.ok()     ? fetch.failure
                          : chapters == 0 ? "页面中没有章节列表"_gbk
                                          : GbkText();
  if (failure.empty()) StoreReaderChapterList(key, chapterListUrl, rows);
  // A list that did not come: the one the library keeps, if any, saying so.
  if (!failure.empty() && chapters == 0) {
    for (const ChapterRow& row : StoredReaderChapterList(key)) {
      if (row.volume) continue;
      batch.titles.append(SiteTextToQt(row.title));
      batch.numbers.push_back(static_cast<int>(std::strtol(row.chapterId.c_str(), nullptr, 10)));
      if (batch.numbers.size() >= kChapterRowBatch && !addBatch()) return;
      ++chapters;
    }
    if (!batch.numbers.empty() && !addBatch()) return;
    if (chapters > 0) {
      Write([&](ReaderWindow& window, Ui::ReaderWindow& ui) {
        if (!current(window)) return;
        ui.ChapterLoadingPanel->hide();
        ui.ChapterPanel->setTitle(ToQt("章节列表(离线,双击章节阅读)"_gbk));
        window.listState_->ShowFailure(ToQt(failure + "，显示书库中保存的章节列表"_gbk));
      });
      markKept();
      // The stored list is whole: a resume waiting for its chapter goes on.
      if (!StopRequested()) TellChapterListKept(window_);
      return;
    }
  }
  Write([&](ReaderWindow& window, Ui::ReaderWindow& ui) {
    if (!current(window)) return;
    ui.ChapterLoadingPanel->hide();
    if (failure.empty()) {
      ui.ChapterPanel->setTitle(ToQt("章节列表(下载完成,双击章节阅读)"_gbk));
    } else {
      ui.ChapterPanel->setTitle(ToQt("章节列表(下载失败)"_gbk));
      window.listState_->ShowFailure(ToQt(failure));
    }
  });
  if (chapters > 0) markKept();
  if (failure.empty() && !StopRequested()) TellChapterListKept(window_);
}

void ReaderLoad::LoadChapterPage(const ChapterRequest& request) const {
  auto current = [&](ReaderWindow& window) {
    return window.chapterGeneration_.load() == request.generation;
  };
  const long long number = request.number;
  const BookKey& key = request.key;
  // Writes the reading page of `text` and shows it; false when overtaken.
  // A chapter `kept` in the library gets its mark in the list.
  auto show = [&](const GbkText& text, bool kept) {
    // The caption names the chapter that is current now, and the loading
    // panel comes up (the view's load-started shows it too). Both are handed
    // over without waiting: the window draws them while the page is written,
    // not later, when the web engine, which works on the window thread too,
    // is starting the page's load.
    PostToWindowThread(window_, [generation = request.generation](ReaderWindow& window) {
      if (window.chapterGeneration_.load() != generation) return;
      const QListWidgetItem* item = window.ui_->ChapterListBox->currentItem();
      window.ui_->ReadingView->setTitle(item ? item->text() : QString());
      window.ui_->ReaderLoadingPanel->show();
    });
    if (StopRequested()) return false;
    const GbkText path = ChapterCacheDir() + "/" + ReadingPageFileName(number);
    WriteWholeFile(
        path, ReadingPage(text, Shared().ReadingAssetBaseUrl.Get(), Shared().NoticeBaseUrl.Get()));
    bool shown = false;
    Write([&](ReaderWindow& window, Ui::ReaderWindow&) {
      if (!current(window)) return;
      window.chapterState_->Clear();
      window.failedChapter_ = -1;
      window.shownChapter_ = number;
      window.shownGeneration_ = request.generation;
      if (kept) window.MarkKeptChapter(number);
      window.chapterView_->setUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
      window.chapterView_->setFocus();
      shown = true;
    });
    return shown;
  };
  // A kept chapter shows at once, without waiting for the site; the site is
  // asked afterwards, and only a chapter that came replaces the kept one.
  const std::optional<KeptChapter> kept = FindReadChapter(key, NumberToText(number));
  if (kept && !show(kept->text, true)) return;

  // The request goes out at once: the window has already taken the chapter
  // number (StartChapterLoad), and the window thread, busy drawing the new
  // selection, is not waited for before the page is on its way.
  const PageFetch fetch = FetchPage(ChapterAddress(request.chapterListUrl, number));
  if (fetch.stopped || StopRequested()) return;
  const GbkText text = fetch.ok() ? ScrapeChapterText(fetch.page) : GbkText();
  if (kept) {
    if (!text.empty() && text != kept->text)
      KeepReadChapter(key, NumberToText(number), request.title, text);
    return;
  }
  // A chapter that did not come writes no reading page: the page written
  // when it last loaded well stays, and the view stays on what it showed.
  if (text.empty()) {
    const GbkText failure = fetch.ok() ? "页面中没有章节内容"_gbk : fetch.failure;
    Write([&](ReaderWindow& window, Ui::ReaderWindow& ui) {
      if (!current(window)) return;
      window.ShowChapterFailure(number, request.title, ToQt(failure));
      // An overtaken load may have put up the loading panel for a page that
      // this load was to show; with no page loading, it goes.
      if (!window.chapterView_->page()->isLoading()) ui.ReaderLoadingPanel->hide();
    });
    return;
  }
  const bool keptNow = KeepReadChapter(key, NumberToText(number), request.title, text);
  show(text, keptNow);
}

void ReaderLoad::LoadStoredBook(const ReaderBook& book) const {
  const BookKey key = LibraryKeyOf(book);
  if (StoredReaderChapterList(key).empty()) return;
  const GbkText listUrl = StoredChapterListAddress(key);
  // What the library knows of the book fills its fields; the rest (only the
  // book's page has them) stay empty.
  const BookRecord stored = StoredBook(key).value_or(BookRecord{});
  if (!Write([&](ReaderWindow& window, Ui::ReaderWindow& ui) {
        if (window.book_.chapterListUrl.empty()) window.book_.chapterListUrl = listUrl;
        if (window.book_.coverUrl.empty()) window.book_.coverUrl = stored.coverUrl;
        if (!stored.title.empty()) {
          ui.TitleValueLabel->setText(SiteTextToQt(stored.title));
          window.setWindowTitle(
              ToQt("您正在阅读：《"_gbk + FromQt(ui.TitleValueLabel->text()) + "》"_gbk));
        }
        if (!stored.author.empty()) ui.AuthorValueLabel->setText(SiteTextToQt(stored.author));
      }))
    return;
  LoadChapterListPage();
}
