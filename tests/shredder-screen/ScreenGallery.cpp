// Draws the Erase Files screen on a real X display (its own Xvfb) and writes PNGs to look at into
// <build>/gallery/shredder: the empty state, the list state, the progress dialog, the history panel.
#include "AppStyle.h"
#include "DoDataBase.h"
#include "FileEraserProgressViewController.h"
#include "FileChooserDialog.h"
#include "FileEraserViewController.h"
#include "GalleryShot.h"
#include "HistoryViewController.h"
#include "ScreenTestSupport.h"
#include "UserDefaults.h"
#include "XvfbDisplay.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QFileSystemModel>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {
void save(QWidget& w, const QString& name) { GalleryShot::save(w, QStringLiteral("shredder"), name); }
using GalleryShot::settle;
}  // namespace

TEST(ShredderGallery, States) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  UserDefaults::setEraserTimes(7);
  QTemporaryDir dir;
  auto file = [&](const QString& rel, int bytes) {
    return ScreenTest::writeFile(dir.path() + "/" + rel, QByteArray(bytes, 'x'));
  };
  FileEraserViewController screen;
  screen.setSlideDurationForTesting(0);
  screen.resize(720, 600);
  settle(screen);
  save(screen, "empty-state.png");

  screen.viewDragAction({file("Reports/q1.xlsx", 48213), dir.path() + "/Reports", file("passport-scan.pdf", 2400000),
                         file("notes.txt", 812), file("tax-2025.zip", 130000000)});
  screen.viewDragAction({file("an annual report with a name far too long for its column.pdf", 1200)});
  screen.selectListButton(2);
  QTest::qWait(80);
  save(screen, "list-state.png");

  screen.sortButtonAction();
  QTest::qWait(80);
  save(screen, "sort-popup.png");
  screen.closeMattachedWindow();

  auto* chooser = new FileChooserDialog;
  chooser->setDirectory(dir.path());
  QPointer<StatusAttachedWindow> chooserHost = presentDialog(chooser, &screen);
  ASSERT_TRUE(chooserHost);
  ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->fileModel()->rowCount(chooser->fileView()->rootIndex()) >= 5; }));
  chooser->selectNames({"notes.txt", "Reports"});
  settle(*chooserHost);
  save(*chooserHost, "file-chooser.png");
  chooser->cancelButtonAction();

  auto* pro = new FileEraserProgressViewController;
  QPointer<StatusAttachedWindow> host = presentDialog(pro, &screen);
  pro->setRemoveProgress(40, dir.path() + "/passport-scan.pdf", "2 of 5 items");
  pro->setUsedTimeLabelValue(FileEraserViewController::elapsedText(65));
  ASSERT_TRUE(host);
  settle(*host);
  save(*host, "progress-dialog.png");
  pro->closeWindow();

  DoDataBase* db = DoDataBase::returnDoDataBase();
  db->setClockForTesting([] { return QDateTime(QDate(2026, 3, 12), QTime(16, 4, 31)); });
  db->writeWipeVolumesOrFree("USB STICK", "Erased", true);
  db->setClockForTesting([] { return QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)); });
  db->writePlistForHistoryWithArr({{"/home/alice/Documents/passport-scan.pdf", "Erased"},
                                   {"/home/alice/Documents/Reports", "Erased"},
                                   {"/home/alice/Documents/tax-2025.zip", "Failed"}});
  db->setClockForTesting({});
  screen.historyButtonAction();
  screen.historyVC()->outlineViewShouldSelectItem(screen.historyVC()->model()->index(0, 0));
  QTest::qWait(80);
  save(screen, "history-panel.png");
}

int main(int argc, char** argv) {
  XvfbDisplay xvfb;
  if (!xvfb.ok()) return 2;
  QTemporaryDir config;
  QApplication app(argc, argv);
  AppStyle::install(app);
  ScreenTest::setUpWorld(config.path());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
