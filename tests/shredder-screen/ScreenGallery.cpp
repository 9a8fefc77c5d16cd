// Draws the Erase Files screen on a real X display (its own Xvfb) and writes PNGs to look at into
// <build>/gallery/shredder: the empty state, the list state, the progress dialog, the history panel.
#include "DoDataBase.h"
#include "FileChooserDialog.h"
#include "FileEraserListModel.h"
#include "FileEraserProgressViewController.h"
#include "FileEraserViewController.h"
#include "FolderListModel.h"
#include "GalleryShot.h"
#include "HistoryDeleteTextFieldCell.h"
#include "HistoryViewController.h"
#include "RadioImageButton.h"
#include "ScreenTestSupport.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {
// Routes every shot of this file into the "shredder" gallery through GalleryShot::save.
void save(QWidget& w, const QString& name) { GalleryShot::save(w, QStringLiteral("shredder"), name); }
using GalleryShot::settle;
}  // namespace

// Takes the shots in one fixed order, and each shot relies on the ones before it. The list built
// by the two drops is the one the row menu, the tool tip, the sort popup and the progress shot
// show. The history rows written just before the history shot are the ones the panel and the
// export list.
TEST(ShredderGallery, States) {
  // With the non-blocking runner, presentDialog returns while the dialog is still up, so the test
  // can grab it and then close it itself.
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  // The level panel opens on the stored level, so its shot shows level 7.
  UserDefaults::setEraserTimes(7);
  QTemporaryDir dir;
  // Fills the file with the given number of 'x' bytes under the temp folder and returns its full
  // path, which the drops take as it is.
  auto file = [&](const QString& rel, int bytes) {
    return ScreenTest::writeFile(dir.path() + "/" + rel, QByteArray(bytes, 'x'));
  };
  FileEraserViewController screen;
  // A zero slide time puts each panel in place at once, so a grab taken straight after shows it
  // where it ends.
  screen.setSlideDurationForTesting(0);
  screen.resize(720, 600);
  settle(screen);
  save(screen, "empty-state.png");

  // The sizes run from hundreds of bytes to a hundred megabytes, so the size column shows several
  // units side by side.
  screen.viewDragAction({file("Reports/q1.xlsx", 48213), dir.path() + "/Reports", file("passport-scan.pdf", 2400000),
                         file("notes.txt", 812), file("tax-2025.zip", 130000000)});
  // A second drop adds to the list; its over-long name shows how the name column fits a name that
  // is too wide.
  screen.viewDragAction({file("an annual report with a name far too long for its column.pdf", 1200)});
  // New rows arrive ticked, so toggling row 2 unticks it and leaves a part selection: the counter
  // reads "Selected" and the select-all box shows its mixed state.
  screen.selectListButton(2);
  // The short wait lets queued relayouts and repaints run before the grab.
  QTest::qWait(80);
  save(screen, "list-state.png");

  // The right-click menu of a row and a name's tool tip, pop-ups of their own.
  const QPoint rowPoint = screen.valueTableView()->visualRect(screen.listModel()->index(5, 2)).center();
  // Row 5 is the last of the six rows, the long-named file. The press is built by hand with both
  // the local and the global position, so listRightMouseDown gets what a real right click would
  // carry.
  QMouseEvent right(QEvent::MouseButtonPress, rowPoint, screen.valueTableView()->viewport()->mapToGlobal(rowPoint),
                    Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  screen.listRightMouseDown(&right);
  ASSERT_TRUE(screen.contextMenu());
  // The menu is its own window; waiting until it is exposed gives the grab something drawn to
  // take.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.contextMenu()));
  save(*screen.contextMenu(), "row-menu.png");
  screen.contextMenu()->close();
  QToolTip::showText(screen.mapToGlobal(QPoint(100, 260)),
                     screen.listModel()->index(5, 1).data(Qt::ToolTipRole).toString(), &screen);
  // The tip label is Qt's internal class, so it is found among the top-level widgets by its class
  // name.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible()) save(*w, "name-tool-tip.png");
  QToolTip::hideText();

  // Opens the sort popup; it is closed again before the chooser is presented over the same screen.
  screen.sortButtonAction();
  QTest::qWait(80);
  save(screen, "sort-popup.png");
  screen.closeMattachedWindow();

  // The chooser is made with new and handed over to presentDialog. Its host is held in a QPointer,
  // so a host that is already gone reads as null and fails the assert.
  auto* chooser = new FileChooserDialog;
  chooser->setDirectory(dir.path());
  QPointer<StatusAttachedWindow> chooserHost = presentDialog(chooser, &screen);
  ASSERT_TRUE(chooserHost);
  // The listing fills in after the dialog opens. The temp folder holds five entries: Reports,
  // passport-scan.pdf, notes.txt, tax-2025.zip and the long-named pdf.
  ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->fileModel()->rowCount() >= 5; }));
  chooser->selectNames({"notes.txt", "Reports"});
  settle(*chooserHost);
  save(*chooserHost, "file-chooser.png");
  chooser->cancelButtonAction();

  // The erasure levels, the third one holding the keyboard.
  screen.setButtonAction();
  QTest::qWait(80);
  // Makes the window active so that focus set on the third level button takes hold there.
  QApplication::setActiveWindow(screen.window());
  screen.setEraserLevelVC()->levelButton("3")->setFocus(Qt::TabFocusReason);
  settle(screen);
  save(screen, "erasure-levels.png");
  screen.setEraserLevelVC()->cancelButtonAction();
  QTest::qWait(80);

  auto* pro = new FileEraserProgressViewController;
  QPointer<StatusAttachedWindow> host = presentDialog(pro, &screen);
  pro->setRemoveProgress(40, dir.path() + "/passport-scan.pdf", "2 of 5 items");
  // elapsedText(65) renders as "0:01:05".
  pro->setUsedTimeLabelValue(FileEraserViewController::elapsedText(65));
  ASSERT_TRUE(host);
  settle(*host);
  save(*host, "progress-dialog.png");
  pro->closeWindow();

  // The database is one shared instance. Its clock is pinned before each write so the two runs get
  // fixed keys. It is cleared afterwards so later code reads the real time.
  DoDataBase* db = DoDataBase::returnDoDataBase();
  db->setClockForTesting([] { return QDateTime(QDate(2026, 3, 12), QTime(16, 4, 31)); });
  db->writeWipeVolumesOrFree("USB STICK", "Erased", true);
  db->setClockForTesting([] { return QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)); });
  db->writePlistForHistoryWithArr({{"/home/alice/Documents/passport-scan.pdf", "Erased"},
                                   {"/home/alice/Documents/Reports", "Erased"},
                                   {"/home/alice/Documents/tax-2025.zip", "Failed"},
                                   {"/home/alice/Documents/Shared/budget-2026-final-version.ods",
                                    "Not erased: changed since it was chosen"}});
  db->setClockForTesting({});
  screen.historyButtonAction();
  // Row 0 is the newest run; selecting it fills in the panel's detail side.
  screen.historyVC()->outlineViewShouldSelectItem(screen.historyVC()->model()->index(0, 0));
  QTest::qWait(80);
  save(screen, "history-panel.png");

  // The export's save dialog, Qt's own in the program's look, shot while it runs.
  bool shot = false;
  // The timer keeps firing while the export's save dialog runs its own event loop. The flag limits
  // it to one grab, and the reject ends the dialog so clickExportWithDate can return.
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (!dialog || !dialog->isVisible() || shot) continue;
      shot = true;
      // The wait gives the dialog time to lay out and paint its listing before the grab.
      QTest::qWait(150);
      save(*dialog, "export-save-dialog.png");
      dialog->reject();
    }
  });
  poll.start();
  screen.historyVC()->clickExportWithDate(screen.historyVC()->model()->index(0, 0).data(HistoryDeleteTextFieldCell::kKeyRole).toString());
  poll.stop();
  // Fails when no visible QFileDialog appeared during the export.
  EXPECT_TRUE(shot);
}
