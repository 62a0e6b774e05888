// The search bar: a keyword, title or author, and the search button.
#include "base/desktop_seam.h"
#include "base/gbk_literal.h"
#include "base/shared_state.h"
#include "gui/kit/click_label.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "scrape/search_page.h"
#include "ui_MainWindow.h"

void MainWindow::SearchClicked() {
  // No list stays marked as chosen once a search is asked for.
  for (const ListLabel& label : ListLabels()) Label(label)->SetTextColor(0);
  if (ui_->KeywordEdit->text().isEmpty()) {
    Desktop().ShowMessage("请输入正确的数据!"_gbk, {}, MessageIcon::kNone);
    return;
  }
  const char* field = ui_->TitleRadio->isChecked()    ? "articlename"
                      : ui_->AuthorRadio->isChecked() ? "author"
                                                      : nullptr;
  if (!field) return;
  ui_->BookListView->clear();
  ui_->BookIdListView->clear();
  ui_->PageCounterLabel->setText(QString());
  ui_->SearchFieldEdit->setText(QString::fromLatin1(field));
  // From here the paging controls move through this search's pages.
  const GbkText keyword = FromQt(ui_->KeywordEdit->text());
  search_ = {.active = true,
             .oneBook = false,
             .address = SearchAddress(Shared().SiteBaseUrl.Get(), field, keyword),
             .keyword = keyword};
  Shared().CurrentPage = 1;
  StartListLoad(ListKind::kSearch);
}
