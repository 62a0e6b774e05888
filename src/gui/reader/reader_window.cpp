#include "gui/reader/reader_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "base/desktop_seam.h"
#include "base/gbk_literal.h"
#include "base/shared_state.h"
#include "gui/clean/clean_rules_window.h"
#include "gui/downloads/book_download_window.h"
#include "gui/downloads/download_actions.h"
#include "gui/export/export_actions.h"
#include "gui/kit/click_label.h"
#include "gui/kit/hot_keys.h"
#include "gui/kit/library_search_entry.h"
#include "gui/kit/load_state_bar.h"
#include "gui/kit/text_convert.h"
#include "gui/kit/work_area_fit.h"
#include "gui/notices/about_window.h"
#include "gui/notices/ticker_driver.h"
#include "gui/reader/auto_scroller.h"
#include "gui/reader/listener.h"
#include "gui/reader/book_info_view.h"
#include "gui/reader/chapter_list_view.h"
#include "gui/reader/reader_colours.h"
#include "gui/reader/reader_layout.h"
#include "gui/reader/reading_profile.h"
#include "gui/reader/reading_progress.h"
#include "gui/reader/reading_view_actions.h"
#include "gui/reading_settings/page_comfort.h"
#include "gui/reading_settings/reading_comfort.h"
#include "notices/outside_links.h"
#include "notices/ticker_cycle.h"
#include "scrape/character_references.h"
#include "scrape/reading_page.h"
#include "store/bookmark_file.h"
#include "store/ini_file.h"
#include "store/known_folders.h"
#include "store/local_files.h"
#include "ui_ReaderWindow.h"

namespace {

// A load still running after this long shows that it is running.
constexpr int kSlowLoadMs = 300;

}  // namespace

ReaderWindow::ReaderWindow(ReaderBook book, QWidget* mainWindow)
    : QWidget(nullptr), ui_(new Ui::ReaderWindow), mainWindow_(mainWindow) {
  setAttribute(Qt::WA_DeleteOnClose);
  ui_->setupUi(this);
  controller_ = new ReaderController(std::move(book), this);
  layout_ = new ReaderLayout(*this, *ui_);
  chapterList_ = new ChapterListView(*ui_->ChapterListBox);
  ApplyInitialState();
  PrepareChapterView();
  progress_ = new ReadingProgressRecorder(*controller_, *chapterView_, this);
  BuildActions();
  ConnectControls();
  ConnectController();
  PrepareReadingComfort();
  FollowReaderPalette(*menu_, *ui_);

  // The creation steps.
  // The reading pages are the user's own: private, and their folder made with
  // any missing parents (a fresh account may have no ~/.local/share yet).
  CreateFolderPath(ChapterCacheDir(), 0700);
  const GbkText notices = Shared().NoticeBaseUrl.Get();
  infoTicker_->LoadTexts(notices);
  readerTicker_->LoadTexts(notices);
  controller_->LoadBook();
  show();
  hotKeyId_ = RegisterHotKeyCallback(this, [guard = QPointer<ReaderWindow>(this)] {
    if (guard) guard->ToggleBothWindows();
  });
}

ReaderWindow::~ReaderWindow() {
  UnregisterHotKey(hotKeyId_);
}

void ReaderWindow::ApplyInitialState() {
  move(50, 50);  // the form's place (a top-level form only gives its size)
  for (QWidget* hidden :
       {static_cast<QWidget*>(ui_->ReadingView), static_cast<QWidget*>(ui_->ReaderLoadingPanel),
        static_cast<QWidget*>(ui_->ChapterLoadingPanel), static_cast<QWidget*>(ui_->hiddenEdit1),
        static_cast<QWidget*>(ui_->hiddenEdit2), static_cast<QWidget*>(ui_->spareLabel2),
        static_cast<QWidget*>(ui_->spareLabel3)})
    hidden->hide();
  // The reading view covers the information view whole, its caption too.
  ui_->ReadingView->setAutoFillBackground(true);
  for (QWidget* panel : {ui_->ReaderLoadingPanel, ui_->ChapterLoadingPanel}) {
    panel->setAutoFillBackground(true);
    panel->raise();
  }
  // The book's fields are the site's text, shown as they are, never as markup
  // (the ticker links and the recent-reading label are plain by their class).
  for (QLabel* value :
       {ui_->TitleValueLabel, ui_->CategoryValueLabel, ui_->AuthorValueLabel, ui_->LengthValueLabel,
        ui_->StateValueLabel, ui_->FirstPublishValueLabel, ui_->AuthorisationValueLabel,
        ui_->LastUpdateValueLabel, ui_->LatestChapterValueLabel})
    value->setTextFormat(Qt::PlainText);
  // "【内容介绍】" then an empty line and an indent: the introduction follows.
  ui_->IntroEdit->setPlainText(QString::fromUtf8("【内容介绍】\n\n    "));
  const GbkText home = TickerFormTarget(Shared().NoticeBaseUrl.Get());
  ui_->InfoTickerLink->SetTarget(home);
  ui_->ReaderTickerLink->SetTarget(home);
  infoTicker_ = new TickerDriver(ui_->InfoTickerLink, TickerKind::kInfo, "1", this);
  readerTicker_ = new TickerDriver(ui_->ReaderTickerLink, TickerKind::kReader, QString(), this);
  // The whole-book downloads: a caption on the part of each button that the
  // next one leaves uncovered.
  const std::pair<QPushButton*, const char*> downloads[] = {
      {ui_->PictureButton3, "TXT"}, {ui_->PictureButton4, "UDM"}, {ui_->PictureButton5, "JAR"}};
  for (const auto& [button, caption] : downloads) {
    // Drawn as links, in the colours of the scheme (ApplyReaderComfort).
    button->setText(QString::fromUtf8(caption) + QString::fromUtf8("下载"));
    button->setCursor(Qt::PointingHandCursor);
  }
  // Between the ticker and the introduction, where the eye falls after the
  // title: the first thing to press when coming back to a book. It scrolls
  // with the information view's other controls.
  auto* resume = new QPushButton(layout_->InfoScroll().widget());
  resume->setObjectName("ResumeButton");
  resume->setGeometry(90, 180, 414, 20);
  resume->setStyleSheet("QPushButton { text-align: left; padding-left: 4px; }");
  resume->setToolTip(QString::fromUtf8("回到上次读到的章节和位置 (Ctrl+R)"));
  resume->hide();
  connect(resume, &QPushButton::clicked, this, &ReaderWindow::ResumeReading);
}

void ReaderWindow::BuildActions() {
  menu_ = new QMenu(ToQt("菜单"_gbk), this);
  int section = 0;
  for (const ReaderAction& item : ReaderActions()) {
    if (!item.run) continue;
    QAction* action;
    if (item.caption) {
      if (item.section != section) menu_->addSeparator();
      section = item.section;
      action = menu_->addAction(QString::fromUtf8(item.caption));
      action->setShortcutVisibleInContextMenu(true);
    } else {
      action = new QAction(this);
    }
    action->setObjectName(item.objectName);
    connect(action, &QAction::triggered, this, [this, run = item.run] { (this->*run)(); });
    if (item.checked) {
      action->setCheckable(true);
      connect(menu_, &QMenu::aboutToShow, action,
              [this, action, checked = item.checked] { action->setChecked((this->*checked)()); });
    }
    if (item.enabled) {
      action->setEnabled((this->*item.enabled)());
      connect(menu_, &QMenu::aboutToShow, action,
              [this, action, enabled = item.enabled] { action->setEnabled((this->*enabled)()); });
    }
    if (!item.windowKeys.isEmpty()) {
      // A key of the whole reader window, wherever its focus is.
      action->setShortcuts(item.windowKeys);
      action->setShortcutContext(Qt::WindowShortcut);
      addAction(action);
    }
  }
}

void ReaderWindow::PrepareChapterView() {
  chapterView_ = ui_->ChapterView;
  chapterView_->setPage(TakeReadingPage(chapterView_));
  // The page is made ready now, before the window has a native window: the
  // view's drawing surface (a child drawn through the graphics stack) then
  // exists when the window is first shown, and the window is made for it
  // once. Made at the first chapter instead, it would make the shown window
  // give up its native window for a new one, in the middle of that load.
  chapterView_->page()->runJavaScript(QString());
  // The engine's own context menu never shows: right clicks open the reader
  // menu (also those the reading page itself swallows, caught below).
  chapterView_->setContextMenuPolicy(Qt::NoContextMenu);
  chapterView_->installEventFilter(this);
  for (QObject* child : chapterView_->children()) {
    if (child->isWidgetType()) child->installEventFilter(this);
  }
  connect(chapterView_, &QWebEngineView::loadStarted, this,
          [this] { ui_->ReaderLoadingPanel->show(); });
  connect(chapterView_, &QWebEngineView::loadFinished, this, [this] {
    ui_->ReaderLoadingPanel->hide();
    // The reader moves between chapters itself and never goes back through
    // the view: the pages left behind are not kept, so that a long read does
    // not grow the program by every chapter it showed.
    chapterView_->page()->history()->clear();
    // A hit of the search window is marked once its chapter shows.
    if (pendingHit_ && pendingHit_->index >= 0 && Book().current == pendingHit_->index) {
      viewActions_->FindAt(pendingHit_->query, pendingHit_->matchesBefore);
      pendingHit_.reset();
    }
  });
}

void ReaderWindow::ConnectControls() {
  connect(ui_->PanelToggleBox, &ClickLabel::released, this, &ReaderWindow::TogglePanel);
  connect(ui_->BackToInfoLabel, &ClickLabel::released, this, &ReaderWindow::ShowInfoView);
  connect(ui_->PrevChapterLabel, &ClickLabel::released, this, [this] { StepChapter(-1); });
  connect(ui_->NextChapterLabel, &ClickLabel::released, this, [this] { StepChapter(+1); });
  connect(ui_->RedownloadLabel, &ClickLabel::released, this, &ReaderWindow::ReloadChapterList);
  connect(ui_->UpdateChaptersLabel, &ClickLabel::released, this, &ReaderWindow::ReloadChapterList);
  connect(ui_->RecentReadingLabel, &ClickLabel::released, this, &ReaderWindow::OpenRecentChapter);
  connect(ui_->ChapterListBox, &QListWidget::currentRowChanged, controller_,
          &ReaderController::Select);
  connect(ui_->ChapterListBox, &QListWidget::itemDoubleClicked, this,
          &ReaderWindow::OpenSelectedChapter);
  connect(&layout_->InfoState(), &LoadStateBar::retryClicked, controller_,
          &ReaderController::LoadBook);
  connect(&layout_->ListState(), &LoadStateBar::retryClicked, this,
          &ReaderWindow::ReloadChapterList);
  connect(&layout_->ChapterState(), &LoadStateBar::retryClicked, controller_,
          &ReaderController::RetryChapter);
  // A whole-book download of this book has kept its chapters: marked now.
  connect(&BookDownloadEvents::Instance(), &BookDownloadEvents::downloadEnded, this,
          [this](const QString& site, const QString& bookId) {
            const BookKey key = Book().Key();
            if (FromQt(site) == key.site && FromQt(bookId) == key.bookId)
              controller_->MarkKeptChapters();
          });
  // The downloads of this reader's book, which a click has made the shared one.
  const std::pair<QPushButton*, BookDownload> downloads[] = {
      {ui_->PictureButton3, BookDownload::kTxt},
      {ui_->PictureButton4, BookDownload::kUdm},
      {ui_->PictureButton5, BookDownload::kJar}};
  for (const auto& [button, which] : downloads) {
    connect(button, &QPushButton::clicked, this, [this, which = which] {
      PublishBook(Book());
      OpenBookDownload(which, Shared());
    });
  }
  connect(progress_, &ReadingProgressRecorder::progressFound, this,
          [this](const QString& chapterTitle) {
            auto* resume = findChild<QPushButton*>("ResumeButton");
            resume->setText(QString::fromUtf8("继续阅读：") + chapterTitle);
            resume->show();
            if (ui_->ReadingView->isHidden()) resume->setFocus();
          });
  connect(progress_, &ReadingProgressRecorder::openChapter, this, &ReaderWindow::OpenChapterAt);
}

void ReaderWindow::ConnectController() {
  ReaderController& c = *controller_;
  connect(&c, &ReaderController::bookLoading, this, [this] {
    layout_->InfoState().Clear();
    ui_->ReaderLoadingPanel->show();
  });
  connect(&c, &ReaderController::bookFailed, this, [this](const QString& failure) {
    ui_->ReaderLoadingPanel->hide();
    layout_->InfoState().ShowFailure(failure);
  });
  connect(&c, &ReaderController::storedBookShown, this, [this] {
    if (!Book().title.empty()) ShowBookTitle();
    if (!Book().author.empty()) ui_->AuthorValueLabel->setText(SiteTextToQt(Book().author));
  });
  connect(&c, &ReaderController::bookShown, this,
          [this](const BookInfo& info, const QImage& cover, const QString& recent) {
            ShowBookInfo(*ui_, info, cover, recent);
            ShowBookTitle();
            ui_->ReaderLoadingPanel->hide();
          });
  connect(&c, &ReaderController::listLoading, this, [this] {
    layout_->ListState().Clear();
    chapterList_->Clear();
    ui_->ChapterLoadingPanel->show();
    ui_->ChapterPanel->setTitle(ToQt("章节列表(正在下载列表)"_gbk));
  });
  connect(&c, &ReaderController::rowsAppended, this, [this](int first, int count) {
    chapterList_->AppendRows(Book(), first, count);
    OpenPendingHit();
  });
  connect(&c, &ReaderController::listLoaded, this, [this](const QString& failure, bool offline) {
    ui_->ChapterLoadingPanel->hide();
    OpenPendingHit();
    if (offline) {
      ui_->ChapterPanel->setTitle(ToQt("章节列表(离线,双击章节阅读)"_gbk));
      layout_->ListState().ShowFailure(failure + QString::fromUtf8("，显示书库中保存的章节列表"));
    } else if (failure.isEmpty()) {
      // Only a list that came with chapters reads "下载完成".
      ui_->ChapterPanel->setTitle(ToQt("章节列表(下载完成,双击章节阅读)"_gbk));
    } else {
      ui_->ChapterPanel->setTitle(ToQt("章节列表(下载失败)"_gbk));
      layout_->ListState().ShowFailure(failure);
    }
  });
  connect(&c, &ReaderController::keptChanged, this, [this] { chapterList_->ShowKept(Book()); });
  connect(&c, &ReaderController::selectionChanged, chapterList_, &ChapterListView::Select);
  connect(&c, &ReaderController::chapterRequested, this, [this](int index) {
    if (index != landAtEndChapter_) landAtEndChapter_ = -1;  // another chapter was asked for
    layout_->ChapterState().Clear();
    // A chapter that takes a while says that it is coming, where the reader
    // looks; the load clears it when it is done. A kept chapter already
    // shown is not coming: only its check with the site may still run.
    QTimer::singleShot(kSlowLoadMs, this, [this, index, load = controller_->NewestChapterLoad()] {
      if (load == controller_->NewestChapterLoad() && controller_->ChapterLoading())
        ShowSlowChapter(index);
    });
  });
  connect(&c, &ReaderController::chapterComing, this, [this](int index) {
    ui_->ReadingView->setTitle(
        index >= 0 ? SiteTextToQt(Book().chapters[static_cast<std::size_t>(index)].title)
                   : QString());
    ui_->ReaderLoadingPanel->show();
  });
  connect(&c, &ReaderController::chapterReady, this, [this](int index, const QString& pagePath) {
    layout_->ChapterState().Clear();
    QUrl page = QUrl::fromLocalFile(pagePath);
    // The page itself lands at its end when asked in its address: the
    // request travels with the load, so no other load's end can take it.
    if (index == landAtEndChapter_) page.setFragment(QString::fromLatin1(kPageEndFragment));
    landAtEndChapter_ = -1;
    chapterView_->setUrl(page);
    chapterView_->setFocus();
  });
  connect(&c, &ReaderController::chapterFailed, this, &ReaderWindow::ShowChapterFailure);
}

void ReaderWindow::ShowSlowChapter(int index) {
  const QString title =
      index >= 0 ? SiteTextToQt(Book().chapters[static_cast<std::size_t>(index)].title) : QString();
  layout_->ChapterState().ShowState(QString::fromUtf8("正在读取：") + title +
                                    QString::fromUtf8("…"));
}

void ReaderWindow::ShowChapterFailure(int index, const QString& failure) {
  // The bar names the chapter that failed: the list and the view's caption
  // name the one the page still shows.
  const QString title =
      index >= 0 ? SiteTextToQt(Book().chapters[static_cast<std::size_t>(index)].title) : QString();
  layout_->ChapterState().ShowFailure(title.isEmpty() ? failure
                                                      : title + QString::fromUtf8("：") + failure);
  // An overtaken load may have put up the loading panel for a page that
  // this load was to show; with no page loading, it goes.
  if (!chapterView_->page()->isLoading()) ui_->ReaderLoadingPanel->hide();
}

void ReaderWindow::ShowBookTitle() {
  ui_->TitleValueLabel->setText(ShownTitle());
  setWindowTitle(ReaderCaption(ShownTitle()));
}

QString ReaderWindow::ShownTitle() const {
  return SiteTextToQt(Book().title);
}

void ReaderWindow::OpenChapterAt(int index) {
  QListWidget* list = ui_->ChapterListBox;
  if (index >= 0 && index < list->count()) {
    list->setCurrentRow(index);
    list->scrollToItem(list->item(index));
  }
  OpenSelectedChapter();
}

void ReaderWindow::OpenSelectedChapter() {
  ui_->ReadingView->show();
  controller_->OpenChapter(ui_->ChapterListBox->currentRow());
}

void ReaderWindow::StepChapter(int step) {
  // At either end the reader stays on its chapter and says so.
  if (!controller_->StepChapter(step))
    Desktop().ShowMessage(step < 0 ? "已经是第一章了!"_gbk : "已经是最后一章了!"_gbk, {},
                          MessageIcon::kNone);
}

void ReaderWindow::ReloadChapterList() {
  controller_->LoadChapterList();
}

void ReaderWindow::RetryFailedLoad() {
  if (!ui_->ReadingView->isHidden() && !layout_->ChapterState().isHidden()) {
    controller_->RetryChapter();
  } else if (!layout_->InfoState().isHidden()) {
    controller_->LoadBook();
  } else if (!layout_->ListState().isHidden()) {
    ReloadChapterList();
  }
}

void ReaderWindow::ShowReaderMenu() {
  menu_->popup(QCursor::pos());
}

const QIcon& ReaderWindow::ChapterMark(bool kept) {
  return ChapterListView::ChapterMark(kept);
}

void ReaderWindow::SetBookmark() {
  CreateFolder(BookmarkFolder());
  const ReaderBook& book = Book();
  const GbkText file = BookmarkFile(book.id);
  // The titles as the window shows them: references decoded.
  const GbkText chapterTitle =
      book.Current() ? DecodeCharacterReferences(book.Current()->title) : GbkText();
  const GbkText title = DecodeCharacterReferences(book.title);
  // All four keys in one write: the file never holds the title of one save
  // beside the chapter of another.
  const bool written =
      !file.empty() && SaveBookmark(file, {title, chapterTitle, book.id, book.current});
  // Whoever lists bookmarks shows the book at once, not only from the next
  // start.
  if (written) emit bookmarkSet(TextToInteger(book.id), ToQt(title));
  // A bookmark that could not be written is not reported as set.
  Desktop().ShowMessage(written ? "设置成功!"_gbk : "设置书签失败!"_gbk, {}, MessageIcon::kNone);
}

void ReaderWindow::OpenRecentChapter() {
  if (ui_->RecentReadingLabel->text().isEmpty()) return;
  const GbkText file = BookmarkFile(Book().id);
  const int position = file.empty() ? 0 : TextToInteger(ReadIniValue(file, "0", "章节数"_gbk));
  // A position outside the list selects nothing; the load then works with
  // whatever is current.
  if (position >= 0 && position < ui_->ChapterListBox->count())
    ui_->ChapterListBox->setCurrentRow(position);
  OpenSelectedChapter();
}

void ReaderWindow::ShowAbout() {
  ShowAboutWindow(this);
}

void ReaderWindow::OpenBlog() {
  ::OpenBlog(Shared().NoticeBaseUrl.Get());
}

void ReaderWindow::TurnBossKeyOff() {
  TurnHotKeyOff();
}

bool ReaderWindow::BossKeyOn() const {
  return HotKeyEnabled();
}

void ReaderWindow::AddToShelf() {
  progress_->AddBookToShelf();
}

void ReaderWindow::ResumeReading() {
  if (progress_->HasProgress()) progress_->ResumeReading();
}

void ReaderWindow::DownloadBook() {
  StartBookDownload(Book().Key(), ShownTitle(), this);
}

void ReaderWindow::ExportTxt() {
  ExportBookFromLibrary(Book().Key(), ShownTitle(), ExportFormat::kTxt, this);
}

void ReaderWindow::ExportEpub() {
  ExportBookFromLibrary(Book().Key(), ShownTitle(), ExportFormat::kEpub, this);
}

void ReaderWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The reader used last is the one the shared values describe.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) PublishBook(Book());
}

void ReaderWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutReaderWindow();
}

void ReaderWindow::closeEvent(QCloseEvent* event) {
  // The close steps: the loads are asked to stop (their transfers end and
  // they write nothing more), so that no request of a closed reader goes on.
  controller_->Stop();
  // Listening stops with the reader.
  listener_->Stop();
  // The place in the book is kept as it was left.
  progress_->SaveSoon();
  event->accept();
}

bool ReaderWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == chapterView_ && event->type() == QEvent::ChildAdded) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) child->installEventFilter(this);
    return QWidget::eventFilter(watched, event);
  }
  if (watched == chapterView_ || (watched->isWidgetType() && watched->parent() == chapterView_)) {
    if (HandleChapterViewEvent(event)) return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool ReaderWindow::HandleChapterViewEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::RightButton) return false;
      ShowReaderMenu();
      return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    case QEvent::ContextMenu:
      return true;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
      // The page would keep these keys for itself: the reader takes them.
      const auto* key = static_cast<QKeyEvent*>(event);
      const ReaderAction* action = PageKeyAction(key->key(), key->modifiers());
      if (!action) return false;
      event->accept();
      if (event->type() == QEvent::KeyPress) (this->*action->run)();
      return true;
    }
    default:
      return false;
  }
}

void ReaderWindow::ToggleBothWindows() {
  // MainWindow alone decides; both end with the same visibility.
  const bool visible = mainWindow_ && mainWindow_->isVisible();
  if (mainWindow_) mainWindow_->setVisible(!visible);
  setVisible(!visible);
}

// Layout.

void ReaderWindow::LayoutReaderWindow() {
  layout_->Lay();
}

void ReaderWindow::TogglePanel() {
  layout_->TogglePanel();
}

bool ReaderWindow::PanelHidden() {
  return ReaderLayout::PanelHidden();
}

QSize ReaderWindow::OuterSize() const {
  return layout_->OuterSize();
}

bool ReaderWindow::InFullScreen() const {
  return layout_->FullScreen();
}

void ReaderWindow::ShowInfoView() {
  autoScroller_->Stop();
  if (layout_->FullScreen()) LeaveFullScreen();
  layout_->ShowInfoView();
}

void ReaderWindow::ToggleFullScreen() {
  if (layout_->FullScreen()) return LeaveFullScreen();
  if (ui_->ReadingView->isHidden()) return;  // the text alone: only while reading
  stateBeforeFullScreen_ = windowState() & ~(Qt::WindowFullScreen | Qt::WindowMinimized);
  layout_->SetFullScreen(true);
  showFullScreen();
  layout_->Lay();
  chapterView_->setFocus();
}

void ReaderWindow::LeaveFullScreen() {
  if (!layout_->FullScreen()) return;
  // Back to the window it was, maximised too; the layout puts the views and
  // the page back in their frames at once, and again at the size the window
  // comes back to.
  layout_->SetFullScreen(false);
  setWindowState(stateBeforeFullScreen_);
  show();
  layout_->Lay();
}

void ReaderWindow::Escape() {
  if (!viewActions_->CloseFindBar()) LeaveFullScreen();
}

// Reading comfort: the reading settings on the window and its page, and
// what the reader does with the page itself (ReadingViewActions).

void ReaderWindow::PrepareReadingComfort() {
  viewActions_ = new ReadingViewActions(*chapterView_, *ui_->ReadingView, *this);
  autoScroller_ = new AutoScroller(*chapterView_, *ui_->ReadingView, *this, *progress_);
  connect(autoScroller_, &AutoScroller::nextChapterWanted, this, [this] {
    if (!controller_->StepChapter(+1)) autoScroller_->StopAtLastChapter();
  });
  listener_ = new ::Listener(*controller_, *chapterView_, *ui_->ReadingView, *this, *progress_);
  connect(viewActions_, &ReadingViewActions::chapterStepWanted, this, [this](int step) {
    // Back from a chapter's top: the previous chapter shows from its end.
    if (step < 0 && Book().current > 0) landAtEndChapter_ = Book().current - 1;
    StepChapter(step);
  });
  // On a small or scaled screen (a device pixel ratio of 2 leaves 683x384
  // of a 1366x768 screen) the reader starts inside the work area, its frame
  // too; the layout follows any size down to this minimum, the text column
  // with it.
  setMinimumSize(480, 340);
  KeepInsideWorkArea(*this);
  connect(&ReadingComfort::Instance(), &ReadingComfort::changed, this,
          &ReaderWindow::ApplyReadingComfort);
  connect(chapterView_, &QWebEngineView::loadFinished, this, [this] { ApplyReadingComfort(); });
  ApplyReadingComfort();
}

void ReaderWindow::ApplyReadingComfort() {
  ApplyReaderComfort(*this, *ui_, *layout_, *chapterView_);
}

void ReaderWindow::ToggleAutoScroll() {
  // Only a chapter on show moves; stopping is always possible.
  if (!ChapterOnShow() && !AutoScrolling()) return;
  autoScroller_->Toggle();
}

void ReaderWindow::AutoScrollFaster() {
  autoScroller_->Faster();
}

void ReaderWindow::AutoScrollSlower() {
  autoScroller_->Slower();
}

void ReaderWindow::ToggleListening() {
  // Only a chapter on show is read; stopping is always possible.
  if (!ChapterOnShow() && !Listening()) return;
  listener_->Toggle();
}

bool ReaderWindow::Listening() const {
  return listener_->On();
}

bool ReaderWindow::ChapterOnShow() const {
  return !ui_->ReadingView->isHidden();
}

bool ReaderWindow::AutoScrolling() const {
  return autoScroller_->Running();
}

void ReaderWindow::ScreenDown() {
  viewActions_->ScreenDown();
}

void ReaderWindow::ScreenUp() {
  viewActions_->ScreenUp();
}

void ReaderWindow::ChapterStart() {
  viewActions_->ChapterStart();
}

void ReaderWindow::ChapterEnd() {
  viewActions_->ChapterEnd();
}

void ReaderWindow::StepFontSize(int steps) {
  ReadingViewActions::StepFontSize(steps);
}

void ReaderWindow::ShowFindBar() {
  viewActions_->ShowFindBar();
}

void ReaderWindow::ShowLibrarySearch() {
  const BookKey key = Book().Key();
  OpenLibrarySearch(SearchScope::kBook, &key);
}

void ReaderWindow::ShowCleanRules() {
  const ReaderBook& book = Book();
  const int shown = controller_->ShownChapter();
  const long long number = shown >= 0 && shown < static_cast<int>(book.chapters.size())
                               ? book.chapters[static_cast<std::size_t>(shown)].number
                               : -1;
  OpenCleanRulesWindow(book.Key(), number, this);
}

void ReaderWindow::OpenAtHit(const GbkText& chapterId, const QString& query, int matchesBefore) {
  char* end = nullptr;
  const long long number = std::strtoll(chapterId.c_str(), &end, 10);
  if (chapterId.empty() || end == nullptr || *end != '\0') return;
  pendingHit_ = PendingHit{number, query, matchesBefore, -1};
  OpenPendingHit();
}

void ReaderWindow::OpenPendingHit() {
  if (!pendingHit_ || pendingHit_->index >= 0) return;
  const int index = Book().IndexOf(pendingHit_->number);
  if (index < 0) return;
  pendingHit_->index = index;
  OpenChapterAt(index);
}

void ReaderWindow::ShowReadingSettings() {
  viewActions_->ShowReadingSettings();
}

void ReaderWindow::CopySelection() {
  viewActions_->CopySelection();
}
