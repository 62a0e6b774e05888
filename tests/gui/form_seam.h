#pragma once

// The window tests' way into the windows' generated forms, which are private
// to their windows: each window names FormSeam as a friend. FormOf(window)
// gives the form; the account panels are found on the main window by type.

#include <QAbstractItemModel>
#include <QObject>
#include <QTableView>

#include "gui/account/login_panel.h"
#include "gui/account/member_panel.h"
#include "gui/account/register_window.h"
#include "gui/main/main_window.h"
#include "gui/notices/about_window.h"
#include "gui/reader/reader_window.h"
#include "gui/reading_settings/reading_settings_panel.h"
#include "gui/shelf/shelf_window.h"
#include "ui_AboutWindow.h"
#include "ui_LoginPanel.h"
#include "ui_MainWindow.h"
#include "ui_MemberPanel.h"
#include "ui_ReaderWindow.h"
#include "ui_ReadingSettingsPanel.h"
#include "ui_RegisterWindow.h"
#include "ui_ShelfWindow.h"

struct FormSeam {
  static Ui::MainWindow& Of(MainWindow& w) { return *w.ui_; }
  static Ui::ReaderWindow& Of(ReaderWindow& w) { return *w.ui_; }
  static Ui::AboutWindow& Of(AboutWindow& w) { return *w.ui_; }
  static Ui::ReadingSettingsPanel& Of(ReadingSettingsPanel& w) { return *w.ui_; }
  static Ui::RegisterWindow& Of(RegisterWindow& w) { return *w.ui_; }
  static Ui::LoginPanel& Of(LoginPanel& w) { return *w.ui_; }
  static Ui::MemberPanel& Of(MemberPanel& w) { return *w.ui_; }
  static Ui::ShelfWindow& Of(ShelfWindow& w) { return *w.ui_; }
};

template <typename Window>
auto& FormOf(Window& window) {
  return FormSeam::Of(window);
}

// The account panels that share the bookmark group's place.
inline LoginPanel& LoginPanelOf(MainWindow& w) {
  return *w.findChild<LoginPanel*>(QString(), Qt::FindDirectChildrenOnly);
}
inline MemberPanel& MemberPanelOf(MainWindow& w) {
  return *w.findChild<MemberPanel*>(QString(), Qt::FindDirectChildrenOnly);
}
inline Ui::LoginPanel& LoginFormOf(MainWindow& w) {
  return FormOf(LoginPanelOf(w));
}
inline Ui::MemberPanel& MemberFormOf(MainWindow& w) {
  return FormOf(MemberPanelOf(w));
}

// A table shown through a model (the shelf's), read as the user sees it: the
// rows in the table's order, a cell's text and tool tip.
inline int TableRows(const QTableView* table) {
  return table->model()->rowCount();
}
inline QString CellText(const QTableView* table, int row, int column) {
  return table->model()->index(row, column).data(Qt::DisplayRole).toString();
}
inline QString CellTip(const QTableView* table, int row, int column) {
  return table->model()->index(row, column).data(Qt::ToolTipRole).toString();
}
// Makes the cell current (and its row selected); -1 clears it.
inline void SetCurrentCell(QTableView* table, int row, int column) {
  table->setCurrentIndex(table->model()->index(row, column));
}
