// The installed program's files survive a run: `cmake --install` into a
// temporary prefix (the test's CTest fixture does it), the data folder of the
// run pointed at <prefix>/share as for an install into ~/.local, a chapter
// read, the main window closed; every installed file is still there and the
// reading pages are gone.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <memory>

#include "base/shared_state.h"
#include "form_seam.h"
#include "gui/kit/text_convert.h"
#include "gui/main/main_window.h"
#include "gui/reader/reader_window.h"
#include "scrape/reading_page.h"
#include "site_facts.h"
#include "store/known_folders.h"
#include "window_test_kit.h"

class TestInstalledFiles : public QObject {
  Q_OBJECT

 private slots:
  void closingKeepsEveryInstalledFile() {
    const QString prefix = qEnvironmentVariable("TAVELIN_TEST_INSTALL_PREFIX");
    if (prefix.isEmpty()) QSKIP("run by CTest after its install step");
    QStringList installed;
    for (QDirIterator it(prefix, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
      installed << it.next();
    QVERIFY(installed.size() > 3);
    QVERIFY(installed.contains(prefix + "/share/tavelin/assets/scripts/read/page.js"));

    SiteFixture fixture;
    // ~/.local/share is the prefix's share folder, as after an install into ~/.local.
    qputenv("APPDATA", QFile::encodeName(prefix + "/share"));
    const QString pages = QString::fromStdString(ChapterCacheDir());
    QVERIFY(pages.startsWith(prefix + "/share/tavelin/"));

    auto* main = new MainWindow;
    main->show();
    auto* reader = OpenReader(sample_site::kShortIntroBookId, main);
    QListWidget* chapters = FormOf(*reader).ChapterListBox;
    QVERIFY(QTest::qWaitFor(
        [&] { return chapters->count() > 0 && reader->TrackedJob().Finished(); }, 20000));
    chapters->setCurrentRow(0);
    reader->OpenSelectedChapter();
    const int number = chapters->item(0)->data(Qt::UserRole).toInt();
    const QString page = pages + "/" + QString::fromStdString(ReadingPageFileName(number));
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(page); }, 20000));

    reader->close();
    main->close();
    QCOMPARE(fixture.seam().EndRequests(), 1);
    QVERIFY(!QFile::exists(page));
    for (const QString& path : installed) QVERIFY2(QFile::exists(path), qPrintable(path));
    delete main;
  }
};

QTEST_MAIN(TestInstalledFiles)
#include "test_installed_files.moc"
