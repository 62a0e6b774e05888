// The floor of the program's start: a bare Qt program linked with the same
// Qt and web-engine libraries that shows one list with one row, and says
// when that row is first painted (first_row_watch.h). Started as a process
// of its own by main_window_timing.
#include <QApplication>
#include <QTreeWidget>
#include <QWebEngineProfile>

#include "first_row_watch.h"

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // Keeps the web-engine libraries loaded at start, as the program has them.
  volatile auto engineLoaded = &QWebEngineProfile::staticMetaObject;
  (void)engineLoaded;
  QTreeWidget list;
  list.setColumnCount(1);
  new FirstRowWatch(list);
  list.addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromUtf8("书")}));
  list.resize(760, 560);
  list.move(50, 50);
  list.show();
  return app.exec();
}
