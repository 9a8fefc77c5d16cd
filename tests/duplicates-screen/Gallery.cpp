// Draws the Duplicate Finder on a real X display (its own Xvfb) and writes PNGs to look at into
// <build>/gallery/duplicates.
#include "DeleteAllCopiesAlert.h"
#include "DuplicateViewController.h"
#include "FileChooserDialog.h"
#include "FolderListModel.h"
#include "GalleryShot.h"
#include "ScreenTestSupport.h"
#include "TextImageButton.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// Saves a picture of the widget under the gallery's "duplicates" folder with the given file name.
void save(QWidget& w, const QString& name) { GalleryShot::save(w, QStringLiteral("duplicates"), name); }
using GalleryShot::settle;
}  // namespace

TEST(DuplicatesGallery, Pages) {
  // Dialogs are presented without blocking, so the test goes on to draw and save each one while it
  // is open.
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  // The process id keeps folders from parallel runs apart; QTemporaryDir deletes the folder when
  // the test ends.
  QTemporaryDir dir(ScreenTest::home() + QStringLiteral("/Gallery Photos-%1-XXXXXX").arg(::getpid()));
  ASSERT_TRUE(dir.isValid());
  // Each of the three folders gets the same holiday.jpg and notes.pdf bytes, giving groups of
  // three copies.
  for (const char* d : {"2023", "2024", "backup"}) {
    ScreenTest::writeFile(dir.path() + "/" + d + "/holiday.jpg", QByteArray(240000, 'h'));
    ScreenTest::writeFile(dir.path() + "/" + d + "/notes.pdf", QByteArray(52000, 'n'));
  }
  // beach.png exists only in 2023 and backup, so its group has two copies.
  ScreenTest::writeFile(dir.path() + "/2023/beach.png", QByteArray(81000, 'b'));
  ScreenTest::writeFile(dir.path() + "/backup/beach.png", QByteArray(81000, 'b'));

  DuplicateViewController view;
  SameFileDeleteViewController* vc = view.sameFileDeleteVC();
  // Hands the scan this folder directly, so no folder chooser opens.
  vc->services().chooseFolder = [&](QWidget*, const QString&) { return dir.path(); };
  // Two reasons a copy stays, so that the failure dialog lists files.
  vc->services().removeItem = [](const DuplicateRemoval::Item& item) {
    // Every removal fails: copies whose shown path contains "2023" report a change, the rest
    // report that no copy was kept.
    return DuplicateRemoval::Outcome{
        false, item.ticked.shown.contains("2023") ? DuplicateRemoval::changedReason() : DuplicateRemoval::noKeptCopyReason(), 0};
  };
  view.resize(720, 600);
  settle(view);
  save(view, "start.png");

  auto* chooser = new FileChooserDialog(nullptr, FileChooserDialog::Mode::Folder);
  chooser->setDirectory(dir.path());
  QPointer<StatusAttachedWindow> chooserHost = presentDialog(chooser, &view);
  ASSERT_TRUE(chooserHost);
  // The listing must finish before "backup" can be selected.
  chooser->fileModel()->waitForListed();
  chooser->selectNames({"backup"});
  settle(*chooserHost);
  save(*chooserHost, "folder-chooser.png");
  chooser->cancelButtonAction();

  // The scan page, held at a known value.
  vc->setProgressSourceForTesting([] { return 42u; });
  view.buttonAction(true);
  QTest::qWait(350);
  save(view, "scanning.png");
  ASSERT_TRUE(ScreenTest::waitFor([&] { return vc->bSearchFinished(); }));
  QTest::qWait(80);
  vc->outline()->expandAll();
  // Clicks the first group's box, ticking all of its copies but the last.
  vc->checkboxClicked(vc->model()->treeData()->childAtIndex(0));
  QTest::qWait(80);
  save(view, "results-all.png");

  // A copy's right-click menu, a pop-up of its own.
  QMenu* menu = vc->contextMenuFor(vc->model()->treeData()->childAtIndex(0)->childAtIndex(0));
  ASSERT_NE(menu, nullptr);
  menu->popup(view.mapToGlobal(QPoint(300, 200)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  save(*menu, "copy-menu.png");
  menu->close();
  // The test owns the menu, so it deletes it after closing it.
  delete menu;
  // Segment 5 is the Pictures category.
  vc->segmentSelect(5);
  vc->outline()->expandAll();
  QTest::qWait(80);
  save(view, "results-pictures.png");

  // Every copy of one picture ticked: the question, answered "OK".
  vc->services().confirmDeleteAll = [&](QWidget* window) {
    // Stands in for the question asked before the last copy of a group is ticked: it saves the
    // alert, answers OK, and returns true so the tick goes ahead.
    auto* alert = new DeleteAllCopiesAlert;
    QPointer<StatusAttachedWindow> host = presentDialog(alert, window);
    settle(*host);
    save(*host, "last-copy-question.png");
    alert->okButton()->click();
    return true;
  };
  for (int g = 0; g < vc->model()->treeData()->numberOfChildren(); ++g) {
    const TreeNodePtr group = vc->model()->treeData()->childAtIndex(g);
    // Only beach.png is filled up; its last unticked copy calls the confirmDeleteAll hook above.
    if (dynamic_cast<SimpleNodeData*>(group->nodeData())->name() != "beach.png") continue;
    for (const TreeNodePtr& copy : group->children())
      if (!vc->model()->isTicked(copy.get())) vc->checkboxClicked(copy);
  }
  QTest::qWait(80);
  save(view, "results-whole-group.png");

  // Each removal fails, so the failure dialog should list one line per copy ticked here.
  const int ticked = vc->model()->tickedCount();
  vc->removeBtnClicked();
  MarkSureDeleteVC* sure = ScreenTest::openDialog<MarkSureDeleteVC>();
  ASSERT_NE(sure, nullptr);
  EXPECT_TRUE(sure->text().contains("No copy stays of this file:\nbeach.png"));
  settle(*sure->superDelegate());
  save(*sure->superDelegate(), "confirm.png");
  sure->continueButton()->click();
  // The failure dialog exists only after the removal has finished.
  ASSERT_TRUE(ScreenTest::waitFor([&] { return !vc->isRemoving() && vc->failDialog(); }));
  EXPECT_EQ(vc->failDialog()->stayedLines().size(), ticked);
  settle(*vc->failDialog()->superDelegate());
  save(*vc->failDialog()->superDelegate(), "failure.png");
  vc->failDialog()->closeWindow();
}
