// MainWindow on the real widgets against the in-process sample site: the
// start state, the 22 list labels, paging with its messages, search in both
// answer shapes, the site's error page, a slow site and a dead one.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include "base/charset.h"
#include "base/form_encoding.h"
#include "base/gbk_literal.h"
#include "base/shared_state.h"
#include "form_seam.h"
#include "gui/kit/click_label.h"
#include "gui/kit/load_state_bar.h"
#include "gui/kit/qt_desktop_seam.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "net/http_read_file.h"
#include "net/request_limits.h"
#include "notices/notice_files.h"
#include "notices/ticker_lists.h"
#include "notices/update_check.h"
#include "sample_site.h"
#include "site_facts.h"
#include "test_paths.h"
#include "window_test_kit.h"

namespace {

bool Idle(MainWindow& w) {
  return FormOf(w).SearchButton->isEnabled() && FormOf(w).LoadingPanel->isHidden();
}

int Rows(MainWindow& w) {
  return FormOf(w).BookListView->topLevelItemCount();
}

bool PairsHold(MainWindow& w) {
  auto& f = FormOf(w);
  if (f.BookListView->topLevelItemCount() != f.BookIdListView->topLevelItemCount()) return false;
  for (int i = 0; i < f.BookListView->topLevelItemCount(); ++i) {
    if (f.BookIdListView->topLevelItem(i)->text(0).isEmpty()) return false;
  }
  return true;
}

const ListLabel& LabelFor(const char* path) {
  for (const ListLabel& label : MainWindow::ListLabels()) {
    if (std::string_view(label.path) == path) return label;
  }
  return MainWindow::ListLabels().front();
}

const ListLabel& LabelNamed(MainWindow& w, const char* caption) {
  for (const ListLabel& label : MainWindow::ListLabels()) {
    if (w.Label(label)->text() == U(caption)) return label;
  }
  return MainWindow::ListLabels().front();
}

// The program's own message boxes, with the browser and the end of the
// program recorded instead of done.
class RealBoxesSeam final : public DesktopSeam {
 public:
  void ShowMessage(const GbkText& text, const GbkText& title, MessageIcon icon) override {
    boxes_.ShowMessage(text, title, icon);
  }
  void OpenUrl(const GbkText& url) override {
    std::lock_guard lock(mutex_);
    urls_ << ToQt(url);
  }
  void EndProgram(int) override { ++ends_; }

  QStringList Urls() const {
    std::lock_guard lock(mutex_);
    return urls_;
  }
  int EndRequests() const { return ends_; }

 private:
  QtDesktopSeam boxes_;
  mutable std::mutex mutex_;
  QStringList urls_;
  std::atomic<int> ends_{0};
};

// The message boxes on the screen.
QList<QMessageBox*> OpenBoxes() {
  QList<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box && box->isVisible()) boxes << box;
  }
  return boxes;
}

QMessageBox* OpenBox(const QString& text) {
  for (QMessageBox* box : OpenBoxes())
    if (box->text() == text) return box;
  return nullptr;
}

// Watches for a box that holds up the windows: one that is modal, found by
// a timer that only runs while the window thread turns. Such a box is closed
// (so that the test goes on to fail instead of hanging) and remembered.
class ModalBoxGuard final {
 public:
  ModalBoxGuard() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen_ << box->text();
        box->reject();
      }
    });
    timer_.start(20);
  }
  const QStringList& Seen() const { return seen_; }

 private:
  QTimer timer_;
  QStringList seen_;
};

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SiteFixture> fixture_;
  std::unique_ptr<MainWindow> window_;

  MainWindow& StartWindow() {
    window_ = std::make_unique<MainWindow>();
    window_->show();
    return *window_;
  }

  // The site's list and search requests (the notice server's files, which
  // start-up jobs fetch meanwhile, left out).
  QStringList ListRequests() const {
    QStringList paths;
    for (const QString& path : fixture_->RequestedPaths())
      if (!path.startsWith("/ad/")) paths << path;
    return paths;
  }

  // Waits for the load started last to finish.
  bool WaitIdle(MainWindow& w) {
    return WaitFor([&] { return !w.ListLoadRunning() && Idle(w); });
  }

 private slots:
  void init() { fixture_ = std::make_unique<SiteFixture>(); }
  void cleanup() {
    // Boxes left open let the jobs waiting for them go on.
    for (QMessageBox* box : OpenBoxes()) box->reject();
    QTest::qWait(20);
    window_.reset();
    fixture_.reset();
  }

  void startShowsTheLatestUpdates() {
    MainWindow& w = StartWindow();
    QCOMPARE(w.windowTitle(),
             U("Tavelin小说阅读器 V0.9.3 beta版 - 摆脱关不尽的弹窗,尽情享受绿色阅读的快感!"));
    QCOMPARE(Shared().CurrentPage.load(), 1);
    QVERIFY(WaitIdle(w));
    QVERIFY(Rows(w) > 0);
    QVERIFY(PairsHold(w));
    for (const ListLabel& label : MainWindow::ListLabels()) {
      const bool chosen = std::string_view(label.path) == "/book/toplastupdate/";
      QCOMPARE(w.Label(label)->TextColor(), chosen ? 255 : 0);
    }
    QVERIFY(ListRequests().contains("/book/toplastupdate/1.html"));
    QVERIFY(FormOf(w).PageCounterLabel->text().startsWith("1/"));
    QCOMPARE(FormOf(w).ListUrlEdit->text(), fixture_->BaseUrl() + "/book/toplastupdate/");
    QCOMPARE(ToQt(Shared().BrowseMode.Get()), U("排行阅读"));
    // Every cell of the first row was cut.
    for (int column = 0; column < 5; ++column)
      QVERIFY(!FormOf(w).BookListView->topLevelItem(0)->text(column).isEmpty());
  }

  void everyLabelLoadsItsList() {
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    for (const ListLabel& label : MainWindow::ListLabels()) {
      fixture_->ClearRequestLog();
      Release(w.Label(label));
      QVERIFY2(WaitIdle(w), label.path);
      QCOMPARE(ListRequests(), QStringList{QString(label.path) + "1.html"});
      QCOMPARE(w.Label(label)->TextColor(), 255);
      QVERIFY2(Rows(w) > 0, label.path);
      QVERIFY(PairsHold(w));
      QCOMPARE(ToQt(Shared().BrowseMode.Get()), label.category ? U("分类阅读") : U("排行阅读"));
    }
    int red = 0;
    for (const ListLabel& label : MainWindow::ListLabels())
      red += w.Label(label)->TextColor() == 255;
    QCOMPARE(red, 1);
  }

  void pagingMovesAndRefuses() {
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    const QString title = U("Tavelin小说阅读器 V0.9.3 beta版");
    const int pages = TextToInteger(Shared().PageCountText.Get());
    QVERIFY2(pages >= 3, "the sample site's latest-update ranking has several pages");

    Release(FormOf(w).PrevPageLabel);
    QCOMPARE(fixture_->seam().Messages().back().text, U("已经是首页了!"));
    QCOMPARE(fixture_->seam().Messages().back().title, title);

    fixture_->ClearRequestLog();
    Release(FormOf(w).NextPageLabel);
    QVERIFY(WaitIdle(w));
    QCOMPARE(ListRequests(), QStringList{"/book/toplastupdate/2.html"});
    QVERIFY(FormOf(w).PageCounterLabel->text().startsWith("2/"));

    fixture_->ClearRequestLog();
    Release(FormOf(w).LastPageLabel);
    QVERIFY(WaitIdle(w));
    QCOMPARE(ListRequests(), QStringList{QString("/book/toplastupdate/%1.html").arg(pages)});
    QCOMPARE(Shared().CurrentPage.load(), pages);

    Release(FormOf(w).NextPageLabel);
    QCOMPARE(fixture_->seam().Messages().back().text, U("已经是尾页了!"));

    Release(FormOf(w).FirstPageLabel);
    QVERIFY(WaitIdle(w));
    QCOMPARE(Shared().CurrentPage.load(), 1);

    // GO: beyond the count, a fraction, and a page of 1 or less.
    FormOf(w).PageJumpEdit->setText(QString::number(pages + 4));
    QTest::mouseClick(FormOf(w).GoButton, Qt::LeftButton);
    QCOMPARE(fixture_->seam().Messages().back().text,
             U("输入的页码有误,一共才") + QString::number(pages) + U(",请重新输入!"));
    fixture_->ClearRequestLog();
    FormOf(w).PageJumpEdit->setText("2.9");
    QTest::mouseClick(FormOf(w).GoButton, Qt::LeftButton);
    QVERIFY(WaitIdle(w));
    QCOMPARE(ListRequests(), QStringList{"/book/toplastupdate/2.html"});

    // With an empty list every control refuses.
    FormOf(w).BookListView->clear();
    FormOf(w).BookIdListView->clear();
    fixture_->seam().Clear();
    fixture_->ClearRequestLog();
    Release(FormOf(w).FirstPageLabel);
    Release(FormOf(w).LastPageLabel);
    Release(FormOf(w).PrevPageLabel);
    Release(FormOf(w).NextPageLabel);
    QTest::mouseClick(FormOf(w).GoButton, Qt::LeftButton);
    const auto messages = fixture_->seam().Messages();
    QCOMPARE(int(messages.size()), 5);
    QCOMPARE(messages[0].text, U("现在不能输入,请搜索书籍后再选择跳转的页数"));
    QCOMPARE(messages[1].text, U("现在不能输入,请搜索书籍后再选择跳转的页数"));
    for (int i = 2; i < 5; ++i)
      QCOMPARE(messages[i].text, U("现在不能对页数进行操作,请搜索书籍后重试!"));
    QTest::qWait(50);
    QVERIFY(ListRequests().isEmpty());
  }

  void goWithoutAPageCountAcceptsAnyPage() {
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    // A ranking page that shows its rows but no page count.
    const std::string path = "/book/list1/1.html";
    std::string page = HttpReadFile(Shared().SiteBaseUrl.Get() + GbkText(path));
    const std::string counter = "<em id=\"pagestats\">";
    QVERIFY(page.find(counter) != std::string::npos);
    page.replace(page.find(counter), counter.size(), "<em>");
    sample_site::Misbehaviour noCount;
    noCount.body = page;
    fixture_->site().SetMisbehaviour(path, noCount);
    Release(w.Label(LabelFor("/book/list1/")));
    QVERIFY(WaitIdle(w));
    QVERIFY(Rows(w) > 0);
    QCOMPARE(ToQt(Shared().PageCountText.Get()), QString());

    fixture_->seam().Clear();
    fixture_->ClearRequestLog();
    FormOf(w).PageJumpEdit->setText("99");
    QTest::mouseClick(FormOf(w).GoButton, Qt::LeftButton);
    QVERIFY(WaitIdle(w));
    QCOMPARE(ListRequests(), QStringList{"/book/list1/99.html"});
    QCOMPARE(int(fixture_->seam().Messages().size()), 0);
  }

  void categoryPagingUsesTheCategoryLoader() {
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    Release(w.Label(LabelFor("/book/list6/")));
    QVERIFY(WaitIdle(w));
    fixture_->ClearRequestLog();
    Release(FormOf(w).NextPageLabel);
    QVERIFY(WaitIdle(w));
    QCOMPARE(ListRequests(), QStringList{"/book/list6/2.html"});
    QVERIFY(Rows(w) > 0);
    QVERIFY(PairsHold(w));
  }

  void searchByTitleAndByAuthor() {
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    const QString counter = FormOf(w).PageCounterLabel->text();

    // Empty keyword: a message, and the labels lose their marking.
    Release(w.Label(LabelFor("/book/list6/")));
    QVERIFY(WaitIdle(w));
    const int rowsBefore = Rows(w);
    FormOf(w).KeywordEdit->clear();
    QTest::mouseClick(FormOf(w).SearchButton, Qt::LeftButton);
    QCOMPARE(fixture_->seam().Messages().back().text, U("请输入正确的数据!"));
    QCOMPARE(fixture_->seam().Messages().back().title, QString());
    QCOMPARE(Rows(w), rowsBefore);
    for (const ListLabel& label : MainWindow::ListLabels())
      QCOMPARE(w.Label(label)->TextColor(), 0);

    // A title that matches one book: its information page, one row, no counter.
    fixture_->ClearRequestLog();
    FormOf(w).KeywordEdit->setText(U(sample_site::kTitleKeyword));
    FormOf(w).TitleRadio->setChecked(true);
    QTest::mouseClick(FormOf(w).SearchButton, Qt::LeftButton);
    QVERIFY(WaitIdle(w));
    const GbkText key = FormEncode(Utf8ToGbk(std::string(sample_site::kTitleKeyword)));
    QCOMPARE(ListRequests(),
             QStringList{"/modules/article/search.php?searchtype=articlename&searchkey=" +
                         QString::fromLatin1(key.c_str())});
    QCOMPARE(Rows(w), 1);
    QCOMPARE(FormOf(w).BookIdListView->topLevelItem(0)->text(0),
             QString::number(sample_site::kTitleKeywordBookId));
    QVERIFY(
        FormOf(w).BookListView->topLevelItem(0)->text(0).contains(U(sample_site::kTitleKeyword)));
    QCOMPARE(FormOf(w).PageCounterLabel->text(), QString());

    // An author search with many results: a result list with its counter.
    fixture_->ClearRequestLog();
    FormOf(w).AuthorRadio->setChecked(true);
    FormOf(w).KeywordEdit->setText(U(sample_site::kAuthorKeyword));
    QTest::mouseClick(FormOf(w).SearchButton, Qt::LeftButton);
    QVERIFY(WaitIdle(w));
    QVERIFY(ListRequests().value(0).startsWith(
        "/modules/article/search.php?searchtype=author&searchkey="));
    QVERIFY(Rows(w) >= 1);
    QVERIFY(PairsHold(w));

    // A search that finds nothing says so in the list area, keyword and all;
    // the next search clears it.
    auto* state = w.findChild<LoadStateBar*>("ListLoadState");
    QVERIFY(state->isHidden());
    FormOf(w).TitleRadio->setChecked(true);
    FormOf(w).KeywordEdit->setText(U("无此书名"));
    QTest::mouseClick(FormOf(w).SearchButton, Qt::LeftButton);
    QVERIFY(WaitIdle(w));
    QCOMPARE(Rows(w), 0);
    QVERIFY(!state->isHidden());
    QCOMPARE(state->Text(), U("没有找到“无此书名”有关的书籍"));
    QVERIFY(!state->RetryButton()->isVisible());

    // A search by title with many results fills the list and its counter.
    FormOf(w).TitleRadio->setChecked(true);
    FormOf(w).KeywordEdit->setText(U(sample_site::kCommonTitleKeyword));
    QTest::mouseClick(FormOf(w).SearchButton, Qt::LeftButton);
    QVERIFY(WaitIdle(w));
    QVERIFY(Rows(w) > 1);
    QVERIFY(PairsHold(w));
    QVERIFY(FormOf(w).PageCounterLabel->text().contains("/"));
    QVERIFY(state->isHidden());

    // Paging now moves through the search's result list, not list 6.
    fixture_->ClearRequestLog();
    Release(FormOf(w).NextPageLabel);
    QVERIFY(WaitIdle(w));
    QCOMPARE(ListRequests().size(), 1);
    QVERIFY(
        ListRequests().value(0).startsWith("/modules/article/search.php?searchtype=articlename"));
    QVERIFY(ListRequests().value(0).endsWith("&page=2"));
    (void)counter;
  }

  // After a search that gave a result list, the paging controls move through
  // that list under the rules of any list; a label returns them to its list.
  void pagingMovesThroughTheSearchResults() {
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    Release(w.Label(LabelFor("/book/list6/")));
    QVERIFY(WaitIdle(w));
    Release(FormOf(w).NextPageLabel);
    QVERIFY(WaitIdle(w));
    QCOMPARE(Shared().CurrentPage.load(), 2);

    const QString keyword = U(sample_site::kCommonTitleKeyword);
    const GbkText key = FormEncode(Utf8ToGbk(std::string(sample_site::kCommonTitleKeyword)));
    const QString search = "/modules/article/search.php?searchtype=articlename&searchkey=" +
                           QString::fromLatin1(key.c_str());
    fixture_->ClearRequestLog();
    FormOf(w).TitleRadio->setChecked(true);
    FormOf(w).KeywordEdit->setText(keyword);
    QTest::mouseClick(FormOf(w).SearchButton, Qt::LeftButton);
    QVERIFY(WaitIdle(w));
    QCOMPARE(ListRequests(), QStringList{search});
    const int pages = TextToInteger(Shared().PageCountText.Get());
    QVERIFY2(pages >= 3, "the common title keyword finds several pages of books");
    QCOMPARE(FormOf(w).PageCounterLabel->text(), QString("1/%1").arg(pages));
    QCOMPARE(Shared().CurrentPage.load(), 1);

    Release(FormOf(w).PrevPageLabel);
    QCOMPARE(fixture_->seam().Messages().back().text, U("已经是首页了!"));

    // Typing another keyword without searching does not change what is paged.
    FormOf(w).KeywordEdit->setText(U("无此书名"));
    fixture_->ClearRequestLog();
    Release(FormOf(w).NextPageLabel);
    QVERIFY(WaitIdle(w));
    QCOMPARE(ListRequests(), QStringList{search + "&page=2"});
    QCOMPARE(FormOf(w).PageCounterLabel->text(), QString("2/%1").arg(pages));
    QVERIFY(Rows(w) > 0);
    QVERIFY(PairsHold(w));

    fixture_->ClearRequestLog();
    Release(FormOf(w).LastPageLabel);
    QVERIFY(WaitIdle(w));
    QCOMPARE(ListRequests(), QStringList{search + QString("&page=%1").arg(pages)});
    QCOMPARE(FormOf(w).PageCounterLabel->text(), QString("%1/%1").arg(pages));
    QVERIFY(Rows(w) > 0);

    Release(FormOf(w).NextPageLabel);
    QCOMPARE(fixture_->seam().Messages().back().text, U("已经是尾页了!"));

    FormOf(w).PageJumpEdit->setText(QString::number(pages + 4));
    QTest::mouseClick(FormOf(w).GoButton, Qt::LeftButton);
    QCOMPARE(fixture_->seam().Messages().back().text,
             U("输入的页码有误,一共才") + QString::number(pages) + U(",请重新输入!"));

    fixture_->ClearRequestLog();
    FormOf(w).PageJumpEdit->setText("2.9");
    QTest::mouseClick(FormOf(w).GoButton, Qt::LeftButton);
    QVERIFY(WaitIdle(w));
    QCOMPARE(ListRequests(), QStringList{search + "&page=2"});

    // "首页" asks for the first page as the search did.
    fixture_->ClearRequestLog();
    Release(FormOf(w).FirstPageLabel);
    QVERIFY(WaitIdle(w));
    QCOMPARE(ListRequests(), QStringList{search});
    QCOMPARE(FormOf(w).PageCounterLabel->text(), QString("1/%1").arg(pages));

    // Choosing a list again returns paging to that list.
    fixture_->ClearRequestLog();
    Release(w.Label(LabelFor("/book/list6/")));
    QVERIFY(WaitIdle(w));
    Release(FormOf(w).NextPageLabel);
    QVERIFY(WaitIdle(w));
    QCOMPARE(ListRequests(), (QStringList{"/book/list6/1.html", "/book/list6/2.html"}));
  }

  // The keyboard does what the mouse does: Tab reaches every list label,
  // Enter and Space choose it, a focused label shows it has the focus, and
  // Enter on a selected row or bookmark opens that book.
  void keysChooseListsAndOpenBooks() {
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    FormOf(w).KeywordEdit->setFocus();
    QSet<QWidget*> reached;
    for (int i = 0; i < 200 && QApplication::focusWidget(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      reached.insert(QApplication::focusWidget());
    }
    for (const ListLabel& label : MainWindow::ListLabels())
      QVERIFY2(reached.contains(w.Label(label)), label.objectName);

    // A focused label looks different from the same label without focus.
    ClickLabel* shown = w.Label(LabelFor("/book/list3/"));
    FormOf(w).KeywordEdit->setFocus();
    const QImage unfocused = shown->grab().toImage();
    shown->setFocus();
    QVERIFY(shown->hasFocus());
    QVERIFY(shown->grab().toImage() != unfocused);

    const struct {
      const char* path;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
    } choices[] = {{"/book/list3/", Qt::Key_Return, {}},
                   {"/book/Topsize/", Qt::Key_Enter, Qt::KeypadModifier},
                   {"/book/list9/", Qt::Key_Space, {}}};
    for (const auto& c : choices) {
      ClickLabel* label = w.Label(LabelFor(c.path));
      label->setFocus();
      fixture_->ClearRequestLog();
      QTest::keyClick(label, c.key, c.modifiers);
      QVERIFY2(WaitIdle(w), c.path);
      QCOMPARE(ListRequests(), QStringList{QString(c.path) + "1.html"});
      QCOMPARE(label->TextColor(), 255);
    }

    int opened = 0;
    connect(&w, &MainWindow::bookOpened, this, [&] { ++opened; });
    QTreeWidget* list = FormOf(w).BookListView;
    QVERIFY(list->topLevelItemCount() > 2);
    list->setFocus();
    list->clearSelection();
    list->setCurrentItem(nullptr);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(opened, 0);  // nothing selected, nothing opened
    const struct {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
    } enters[] = {{Qt::Key_Return, {}}, {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& e : enters) {
      list->setCurrentItem(list->topLevelItem(2));
      const int before = opened;
      QTest::keyClick(list, e.key, e.modifiers);
      QCOMPARE(opened, before + 1);
      QCOMPARE(ToQt(Shared().CurrentBookId.Get()),
               FormOf(w).BookIdListView->topLevelItem(2)->text(0));
    }

    w.ShowBookmarkedBook(777, U("书签之书"));
    QListWidget* marks = FormOf(w).BookmarkListBox;
    marks->setFocus();
    marks->setCurrentRow(marks->count() - 1);
    for (const auto& e : enters) {
      const int before = opened;
      Shared().CurrentBookId.Set({});
      QTest::keyClick(marks, e.key, e.modifiers);
      QCOMPARE(opened, before + 1);
      QCOMPARE(ToQt(Shared().CurrentBookId.Get()), QString("777"));
    }
  }

  // A search answered with one book's page has no pages: every paging
  // control says so and nothing is requested.
  void aOneBookSearchAnswerLeavesNothingToPage() {
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    Release(FormOf(w).NextPageLabel);  // the ranking list on page 2
    QVERIFY(WaitIdle(w));
    FormOf(w).TitleRadio->setChecked(true);
    FormOf(w).KeywordEdit->setText(U(sample_site::kTitleKeyword));
    QTest::mouseClick(FormOf(w).SearchButton, Qt::LeftButton);
    QVERIFY(WaitIdle(w));
    QCOMPARE(Rows(w), 1);
    QCOMPARE(FormOf(w).PageCounterLabel->text(), QString());

    fixture_->ClearRequestLog();
    FormOf(w).PageJumpEdit->setText("2");
    const struct {
      QWidget* control;
      const char* message;
    } cases[] = {{FormOf(w).FirstPageLabel, "已经是首页了!"},
                 {FormOf(w).PrevPageLabel, "已经是首页了!"},
                 {FormOf(w).NextPageLabel, "已经是尾页了!"},
                 {FormOf(w).LastPageLabel, "已经是尾页了!"},
                 {FormOf(w).GoButton, "已经是尾页了!"}};
    for (const auto& c : cases) {
      fixture_->seam().Clear();
      if (c.control == FormOf(w).GoButton)
        QTest::mouseClick(FormOf(w).GoButton, Qt::LeftButton);
      else
        Release(c.control);
      QCOMPARE(int(fixture_->seam().Messages().size()), 1);
      QCOMPARE(fixture_->seam().Messages().back().text, U(c.message));
    }
    QTest::qWait(50);
    QVERIFY(ListRequests().isEmpty());
    QCOMPARE(Rows(w), 1);
  }

  void siteErrorPageShowsTheMessageBeforeIdle() {
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    sample_site::Misbehaviour errorPage;
    errorPage.errorPage = true;
    fixture_->site().SetMisbehaviour("/book/list1/1.html", errorPage);
    fixture_->seam().Clear();
    Release(w.Label(LabelFor("/book/list1/")));
    QVERIFY(WaitIdle(w));
    QCOMPARE(int(fixture_->seam().Messages().size()), 1);
    QCOMPARE(fixture_->seam().Messages()[0].text, U("对不起，两次搜索的间隔时间不得少于 30 秒!"));
    QCOMPARE(Rows(w), 0);
  }

  void slowSiteKeepsTheWindowResponsiveAndTheNewerLoadWins() {
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    sample_site::Misbehaviour slow;
    slow.delay = std::chrono::milliseconds(1500);
    fixture_->site().SetMisbehaviour("/book/list2/1.html", slow);
    Release(w.Label(LabelFor("/book/list2/")));
    // The window thread keeps turning while the slow load waits.
    int ticks = 0;
    // Only ticks while the load runs count: a window thread that waited
    // for the load would see none.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (!FormOf(w).SearchButton->isEnabled()) ++ticks;
    });
    timer.start(10);
    QVERIFY2(WaitFor([&] { return ticks >= 3; }, 30000), "the window thread stalled");
    QVERIFY(!FormOf(w).SearchButton->isEnabled());
    QCOMPARE(FormOf(w).SearchButton->text(), U("搜索中"));
    // A newer load of another list wins; the slow one adds nothing.
    Release(w.Label(LabelFor("/book/list3/")));
    QVERIFY(WaitIdle(w));
    QTest::qWait(1600);
    QVERIFY(PairsHold(w));
    QCOMPARE(FormOf(w).ListUrlEdit->text(), fixture_->BaseUrl() + "/book/list3/");
    const int rows = Rows(w);
    QVERIFY(rows > 0);
    QVERIFY(Idle(w));
    QVERIFY(FormOf(w).PageCounterLabel->text().startsWith("1/"));
  }

  void deadSiteLeavesAnEmptyList() {
    fixture_->UseDeadSite();
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    QCOMPARE(Rows(w), 0);
    QCOMPARE(FormOf(w).PageCounterLabel->text(), QString("/"));
    QCOMPARE(FormOf(w).SearchButton->text(), U("搜 索"));
    // The list area says why it is empty, and offers to try again.
    auto* state = w.findChild<LoadStateBar*>("ListLoadState");
    QVERIFY(state && !state->isHidden());
    QVERIFY2(state->Text().startsWith(U("无法连接站点 127.0.0.1:")), qPrintable(state->Text()));
    QVERIFY(state->RetryButton()->isVisible());
    // The bar takes its own room: the list and its header stand below it.
    QTreeWidget* list = FormOf(w).BookListView;
    const QRect bar(state->mapTo(&w, QPoint(0, 0)), state->size());
    const QRect header(list->header()->mapTo(&w, QPoint(0, 0)), list->header()->size());
    QVERIFY2(!bar.intersects(header), qPrintable(QString("bar %1,%2 %3x%4, header at y %5")
                                                     .arg(bar.x())
                                                     .arg(bar.y())
                                                     .arg(bar.width())
                                                     .arg(bar.height())
                                                     .arg(header.y())));
    QVERIFY(!bar.intersects(QRect(list->mapTo(&w, QPoint(0, 0)), list->size())));
    // The only message is the failed version check's, once it has failed.
    QVERIFY(WaitFor([&] { return !fixture_->seam().Messages().empty(); }));
    QCOMPARE(int(fixture_->seam().Messages().size()), 1);
    QCOMPARE(fixture_->seam().Messages()[0].text, U("更新检测失败!!"));
    QCOMPARE(fixture_->seam().EndRequests(), 0);
  }

  void aMisbehavingSiteEndsEachLoadWithANamedState_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("garbage");
    QTest::addColumn<bool>("redirectLoop");
    QTest::addColumn<bool>("huge");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("trickle");
    QTest::addColumn<QString>("said");
    // clang-format off
    QTest::newRow("error status")   << 500 << false << false << false << false << false << false << false << "HTTP 500";
    QTest::newRow("cut mid-body")   << 0 << true  << false << false << false << false << false << false << U("连接中断");
    QTest::newRow("empty body")     << 0 << false << true  << false << false << false << false << false << U("空页面");
    QTest::newRow("garbage")        << 0 << false << false << true  << false << false << false << false << U("没有书籍列表");
    QTest::newRow("redirect loop")  << 0 << false << false << false << true  << false << false << false << U("无法读取页面");
    QTest::newRow("body over the size limit") << 0 << false << false << false << false << true  << false << false << U("页面太大");
    QTest::newRow("no answer")      << 0 << false << false << false << false << false << true  << false << U("响应超时");
    QTest::newRow("one byte a while") << 0 << false << false << false << false << false << false << true << U("响应超时");
    // clang-format on
  }
  void aMisbehavingSiteEndsEachLoadWithANamedState() {
    QFETCH(int, status);
    QFETCH(bool, cut);
    QFETCH(bool, empty);
    QFETCH(bool, garbage);
    QFETCH(bool, redirectLoop);
    QFETCH(bool, huge);
    QFETCH(bool, silent);
    QFETCH(bool, trickle);
    QFETCH(QString, said);
    // Each case lowers only the limit it is about, so that its outcome is
    // the same however fast the machine is: a site that never answers meets
    // the deadline, a trickle of one byte per 150 ms the low-speed limit, a
    // body twice the (lowered) size limit the size limit.
    if (silent) SetRequestDeadlineForTesting(5000);
    if (trickle) SetRequestLowSpeedForTesting(100, 600);
    if (huge) SetRequestBodyLimitForTesting(1 << 20);
    const std::string path = "/book/toplastupdate/1.html";
    sample_site::Misbehaviour bad;
    bad.status = status;
    bad.closeMidBody = cut;
    bad.emptyBody = empty;
    if (garbage) bad.body = ByteString("\x81\xfe<html><p>nothing of a list</p>\x00\xff");
    if (redirectLoop) bad.redirectTo = path;
    if (huge) bad.hugeBodyBytes = std::size_t(2) << 20;
    if (silent) bad.delay = std::chrono::milliseconds(120000);
    if (trickle) {
      bad.chunkDelay = std::chrono::milliseconds(150);
      bad.chunkBytes = 1;
    }
    fixture_->site().SetMisbehaviour(path, bad);

    // The window thread is probed while the start-up load runs: a window
    // that waited for the load on its own thread would never see a tick
    // while the load is still running.
    int ticksWhileLoading = 0;
    QTimer probe;
    MainWindow& w = StartWindow();
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (!Idle(w)) ++ticksWhileLoading;
    });
    probe.start(5);
    auto* state = w.findChild<LoadStateBar*>("ListLoadState");
    QVERIFY(WaitFor([&] { return Idle(w) && !state->isHidden(); }, 60000));
    probe.stop();
    SetRequestDeadlineForTesting(0);
    SetRequestLowSpeedForTesting(0, 0);
    SetRequestBodyLimitForTesting(0);
    QVERIFY2(state->Text().contains(said), qPrintable(state->Text()));
    QVERIFY(state->RetryButton()->isVisible());
    QCOMPARE(Rows(w), 0);
    // The site that never answers keeps the load running for the whole
    // deadline, long enough for the window thread to turn on any machine.
    if (silent) QVERIFY(ticksWhileLoading > 0);

    // Once the site behaves, "重试" brings the list.
    fixture_->site().ClearMisbehaviour(path);
    QTest::mouseClick(state->RetryButton(), Qt::LeftButton);
    QVERIFY(WaitFor([&] { return Idle(w) && Rows(w) > 0; }));
    QVERIFY(state->isHidden());
  }

  void cellsShowTheCharactersOfReferencesAndNoMarkup() {
    // A category page whose first row names its title with references and
    // has no link to a latest chapter.
    QFile fixture(QStringLiteral(TAVELIN_TEST_DATA_DIR) + "/pages/category_page/category.html");
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    std::string page = fixture.readAll().toStdString();
    const std::string title = Utf8ToGbk("斗破苍穹");
    const std::size_t at = page.find(title);
    QVERIFY(at != std::string::npos);
    page.replace(at, title.size(),
                 Utf8ToGbk("斗破") + "&amp;" + Utf8ToGbk("苍穹") + "&#12288;&lt;1&gt;");
    const std::size_t chapter = page.find(Utf8ToGbk("最新章节："), at);
    const std::size_t chapterEnd = page.find("</h5>", chapter);
    QVERIFY(chapter != std::string::npos && chapterEnd != std::string::npos);
    page.replace(chapter, chapterEnd - chapter, Utf8ToGbk("最新章节："));
    sample_site::Misbehaviour served;
    served.body = ByteString(page);
    fixture_->site().SetMisbehaviour("/book/list6/1.html", served);

    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    Release(w.Label(LabelFor("/book/list6/")));
    QVERIFY(WaitFor([&] { return Idle(w) && Rows(w) > 0; }));
    QTreeWidgetItem* first = FormOf(w).BookListView->topLevelItem(0);
    QCOMPARE(first->text(0), U("斗破&苍穹　<1>"));
    QCOMPARE(first->text(1), QString());
    QCOMPARE(FormOf(w).BookIdListView->topLevelItem(0)->text(0), QString("10001"));
  }

  void noticesAndTheTickerComeFromTheNoticeServer() {
    const NoticeLinkTexts notice = FetchNoticeLink(Shared().NoticeBaseUrl.Get());
    const std::optional<TickerTexts> ticker =
        FetchTickerTexts(Shared().NoticeBaseUrl.Get(), TickerKind::kMain);
    QVERIFY(!notice.caption.empty());
    QVERIFY(ticker && !ticker->texts.empty());
    MainWindow& w = StartWindow();
    QCOMPARE(FormOf(w).MainTickerLink->text(), U("文字广告位联系Tavelin"));
    QCOMPARE(ToQt(FormOf(w).MainTickerLink->Target()), fixture_->BaseUrl() + "/?bookwisp");
    QVERIFY(WaitFor([&] { return FormOf(w).NoticeLink->text() == ToQt(notice.caption); }));
    // The target follows the caption.
    QVERIFY(WaitFor([&] { return FormOf(w).NoticeLink->Target() == notice.target; }));
    // The first message is written shortly after the texts arrive.
    QVERIFY(
        WaitFor([&] { return FormOf(w).MainTickerLink->text() != U("文字广告位联系Tavelin"); }));
    const QString shown = FormOf(w).MainTickerLink->text();
    bool known = false;
    for (const GbkText& text : ticker->texts) known = known || ToQt(text) == shown;
    QVERIFY2(known, qPrintable(shown));
    fixture_->seam().Clear();
    QTest::mouseRelease(FormOf(w).MainTickerLink, Qt::LeftButton, {}, QPoint(2, 2));
    if (!FormOf(w).MainTickerLink->Target().empty())
      QCOMPARE(fixture_->seam().Urls(), QStringList{ToQt(FormOf(w).MainTickerLink->Target())});
  }

  void theNoticeCaptionDoesNotWaitForASlowTarget() {
    const NoticeLinkTexts notice = FetchNoticeLink(Shared().NoticeBaseUrl.Get());
    QVERIFY(!notice.caption.empty() && !notice.target.empty());
    // The target file answers long after any wait of this test.
    sample_site::Misbehaviour slow;
    slow.delay = std::chrono::minutes(5);
    fixture_->site().SetMisbehaviour(std::string(kNoticeTargetPath), slow);
    MainWindow& w = StartWindow();
    QVERIFY(WaitFor([&] { return FormOf(w).NoticeLink->text() == ToQt(notice.caption); }));
    QVERIFY(fixture_->RequestedPaths().contains(
        QString::fromLatin1(kNoticeTargetPath.data(), kNoticeTargetPath.size())));
    QCOMPARE(ToQt(FormOf(w).NoticeLink->Target()), QString());
  }

  void noticeAndTickerMarkupShowsAsItIs() {
    // Notice files holding markup, a local picture among it.
    const QString caption = U("<b>粗体</b><img src=\"/etc/x.png\">");
    const QString message = U("<i>消息</i><br />第二行");
    sample_site::Misbehaviour captionFile, tickerFile;
    captionFile.body = FromQt(caption);
    tickerFile.body = FromQt(message + "|" + message);
    fixture_->site().SetMisbehaviour(std::string(kNoticeCaptionPath), captionFile);
    fixture_->site().SetMisbehaviour(std::string(TickerFilesOf(TickerKind::kMain).textsPath),
                                     tickerFile);
    MainWindow& w = StartWindow();
    QVERIFY(WaitFor([&] { return FormOf(w).NoticeLink->text() == caption; }));
    QVERIFY(ShowsPlainText(*FormOf(w).NoticeLink));
    QVERIFY(WaitFor([&] { return FormOf(w).MainTickerLink->text() == message; }));
    QVERIFY(ShowsPlainText(*FormOf(w).MainTickerLink));
    QVERIFY(WaitIdle(w));
    FormOf(w).PageCounterLabel->setText(caption);
    QVERIFY(ShowsPlainText(*FormOf(w).PageCounterLabel));
  }

  void aNewerVersionIsAnnouncedAndEndsTheProgram() {
    sample_site::VersionInfo newer;
    newer.version = "1.0.0";
    newer.downloadUrl = "http://example.org/tavelin-1.0.0.tar.gz";
    fixture_->site().SetVersionInfo(newer);
    MainWindow& w = StartWindow();
    QVERIFY(WaitFor([&] { return fixture_->seam().EndRequests() == 1; }));
    const auto messages = fixture_->seam().Messages();
    QCOMPARE(int(messages.size()), 1);
    QVERIFY(messages[0].text.contains("1.0.0"));
    QCOMPARE(fixture_->seam().Urls(), QStringList{"http://example.org/tavelin-1.0.0.tar.gz"});
    QVERIFY(WaitIdle(w));
  }

  void aJobsBoxLeavesTheWindowsUsableAndHoldsOnlyItsJob() {
    auto seam = std::make_shared<RealBoxesSeam>();
    SetDesktopSeam(seam);
    ModalBoxGuard guard;
    sample_site::VersionInfo newer;
    newer.version = "1.0.0";
    newer.downloadUrl = "http://example.org/tavelin-1.0.0.tar.gz";
    fixture_->site().SetVersionInfo(newer);
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    QMessageBox* box = nullptr;
    QVERIFY(WaitFor(
        [&] { return (box = OpenBoxes().value(0)) != nullptr || !guard.Seen().isEmpty(); }));
    QCOMPARE(guard.Seen(), QStringList());
    QVERIFY(box->text().contains("1.0.0"));
    QCOMPARE(box->windowTitle(), w.windowTitle());
    QCOMPARE(box->icon(), QMessageBox::Information);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY(!box->parentWidget());
    QCOMPARE(box->windowModality(), Qt::NonModal);

    // The job waits for the answer; the windows go on meanwhile.
    fixture_->ClearRequestLog();
    const ListLabel& label = LabelNamed(w, "武侠修真");
    Release(w.Label(label));
    QVERIFY(WaitIdle(w));
    QCOMPARE(ListRequests(), QStringList{QString(label.path) + "1.html"});
    QVERIFY(Rows(w) > 0);
    QVERIFY(PairsHold(w));
    QCOMPARE(seam->EndRequests(), 0);
    QVERIFY(seam->Urls().isEmpty());
    QVERIFY(box->isVisible());

    // The answer lets the job go on: the download page, then the end.
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    QVERIFY(WaitFor([&] { return seam->EndRequests() == 1; }));
    QCOMPARE(seam->Urls(), QStringList{"http://example.org/tavelin-1.0.0.tar.gz"});
    QVERIFY(WaitFor([&] { return OpenBoxes().isEmpty(); }));
    QCOMPARE(guard.Seen(), QStringList());
  }

  void theSitesErrorBoxLeavesTheWindowsUsable() {
    SetDesktopSeam(std::make_shared<RealBoxesSeam>());
    ModalBoxGuard guard;
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    sample_site::Misbehaviour errorPage;
    errorPage.errorPage = true;
    fixture_->site().SetMisbehaviour("/book/list1/1.html", errorPage);
    Release(w.Label(LabelFor("/book/list1/")));
    const QString text = U("对不起，两次搜索的间隔时间不得少于 30 秒!");
    QVERIFY(WaitFor([&] { return OpenBox(text) != nullptr || !guard.Seen().isEmpty(); }));
    QCOMPARE(guard.Seen(), QStringList());
    QCOMPARE(OpenBox(text)->windowTitle(), w.windowTitle());

    fixture_->ClearRequestLog();
    const ListLabel& label = LabelNamed(w, "总排行榜");
    Release(w.Label(label));
    QVERIFY(WaitIdle(w));
    QCOMPARE(ListRequests(), QStringList{QString(label.path) + "1.html"});
    QVERIFY(Rows(w) > 0);
    QVERIFY(OpenBox(text));
    OpenBox(text)->reject();
    QVERIFY(WaitFor([&] { return OpenBoxes().isEmpty(); }));
    // The overtaken load, let go by the answer, adds nothing.
    QTest::qWait(50);
    QCOMPARE(ToQt(Shared().BrowseMode.Get()), U("排行阅读"));
    QCOMPARE(FormOf(w).ListUrlEdit->text(), fixture_->BaseUrl() + label.path);
    QVERIFY(Idle(w));
    QCOMPARE(guard.Seen(), QStringList());
  }

  void aHandlersBoxLeavesTheWindowsUsable() {
    SetDesktopSeam(std::make_shared<RealBoxesSeam>());
    ModalBoxGuard guard;
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    // "上一页" on page 1: the handler's box, and the handler is done.
    Release(FormOf(w).PrevPageLabel);
    QCOMPARE(guard.Seen(), QStringList());
    QMessageBox* box = OpenBox(U("已经是首页了!"));
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), U("Tavelin小说阅读器 V0.9.3 beta版"));
    QCOMPARE(box->icon(), QMessageBox::NoIcon);
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(!box->parentWidget());

    fixture_->ClearRequestLog();
    const ListLabel& label = LabelNamed(w, "武侠修真");
    Release(w.Label(label));
    QVERIFY(WaitIdle(w));
    QCOMPARE(ListRequests(), QStringList{QString(label.path) + "1.html"});
    QVERIFY(Rows(w) > 0);
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(WaitFor([&] { return OpenBoxes().isEmpty(); }));
    QCOMPARE(guard.Seen(), QStringList());
  }

  void boxTextsShowAsTheyAre() {
    SetDesktopSeam(std::make_shared<RealBoxesSeam>());
    ModalBoxGuard guard;
    Shared().ProgramCaption.Set(FromQt(U("标题")));
    const QString text = U("<b>原因</b>：第一行\r\n第二行");
    Desktop().ShowMessage(FromQt(text), {}, MessageIcon::kError);
    QCOMPARE(guard.Seen(), QStringList());
    QMessageBox* box = OpenBox(text);
    QVERIFY(box);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->windowTitle(), U("标题"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    box->accept();
    QVERIFY(WaitFor([&] { return OpenBoxes().isEmpty(); }));
  }

  void theCellTipStaysWhileThePointerRests() {
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    QTreeWidget* view = FormOf(w).BookListView;
    // Two rows, with empty space below them.
    while (view->topLevelItemCount() > 2) delete view->takeTopLevelItem(2);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QWidget* viewport = view->viewport();
    auto cellCentre = [&](int row, int column) {
      return view->visualRect(view->model()->index(row, column)).center();
    };
    auto tipShows = [](const QString& text) {
      return QToolTip::isVisible() && QToolTip::text() == text;
    };

    // The author's cell: its text, and it stays while the pointer rests
    // (past the view's own tip handling, which wakes up after the pointer
    // has stopped, and past a tip's usual ten seconds).
    const QString author = view->topLevelItem(0)->text(2);
    QTest::mouseMove(viewport, cellCentre(0, 2) + QPoint(-1, 0));
    QTest::mouseMove(viewport, cellCentre(0, 2));
    QVERIFY(WaitFor([&] { return tipShows(author); }));
    QElapsedTimer resting;
    resting.start();
    while (resting.elapsed() < 11000) {
      QTest::qWait(50);
      QVERIFY2(tipShows(author), qPrintable(QString::number(resting.elapsed())));
    }

    // A cell with other text shows that text; empty space ends the tip.
    const QString title = view->topLevelItem(1)->text(0);
    QTest::mouseMove(viewport, cellCentre(1, 0));
    QVERIFY(WaitFor([&] { return tipShows(title); }));
    QTest::mouseMove(viewport, QPoint(cellCentre(1, 0).x(), viewport->height() - 4));
    QVERIFY(WaitFor([] { return !QToolTip::isVisible(); }));
  }

  void closingEndsTheProgramAndRemovesTheReadingPages() {
    MainWindow& w = StartWindow();
    QVERIFY(WaitIdle(w));
    // The data folder as `cmake --install --prefix ~/.local` fills it, with
    // the reading pages beside the installed assets.
    const QString data = fixture_->HomeDir() + "/appdata/Roaming/tavelin";
    const QString cache = data + "/pages";
    const QStringList installed = {data + "/assets/scripts/read/page.js",
                                   data + "/assets/icons/tavelin.png"};
    const QStringList written = installed + QStringList{cache + "/1.html"};
    for (const QString& path : written) {
      QVERIFY(QDir().mkpath(QFileInfo(path).path()));
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    w.close();
    QCOMPARE(fixture_->seam().EndRequests(), 1);
    QVERIFY(!QDir(cache).exists());
    for (const QString& path : installed) QVERIFY2(QFile::exists(path), qPrintable(path));
  }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
