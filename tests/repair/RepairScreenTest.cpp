// The repair screen without devices: modes, which buttons a volume gets, the system volume, the
// list holding still across scans, the help link and the rename editor's rules before anything runs.
#include "CustomTableView.h"
#include "JXLinkUrl.h"
#include "RepairTestSupport.h"
#include "TextImageButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using RepairTest::Screen;

namespace {

VolumeObj record(const QString& name, const QString& node, const QString& mountPoint, bool ejectable,
                 const QString& type = "ExFAT") {
  VolumeObj v;
  v.volumeName = name;
  v.volumePath = node;
  v.volumeMountPoint = mountPoint;
  v.bCanEject = ejectable;
  v.diskType = type;
  // What our diskutil answers for a volume with a system mount.
  if (mountPoint == "/" || mountPoint.startsWith("/boot") || mountPoint == "/home" || mountPoint == "/srv") {
    v.refusal = QStringLiteral("%1 holds \"%2\", which the system needs; it will not be touched").arg(node.mid(5), mountPoint);
    v.ejectRefusal = v.refusal;
  }
  return v;
}

// Device nodes that are never acted on here: every test in this file stops before a job.
const QList<VolumeObj> kVolumes = {
    record("System", "/dev/fake-sys", "/", false, "ext4"),
    record("USB STICK", "/dev/fake-usb", "/media/USB STICK", true),
    record("Data", "/dev/fake-data", "/mnt/data", false, "ext4"),
};

TEST(RepairScreen, ModesShowTheirViewAndTheButtonsThatFitTheVolume) {
  Screen s(kVolumes);
  RepairDiskViewController& v = *s.view;
  ASSERT_EQ(v.allVolumeArr().size(), 3);
  // Every verb's button is in its place whatever is selected; one diskutil would refuse is off,
  // with the reason below.
  struct Case {
    bool format;
    QString node;
    bool formatOn, renameOn, ejectOn, noteShown;
  } cases[] = {
      {true, "/dev/fake-sys", false, false, false, true},
      {true, "/dev/fake-usb", true, false, false, false},
      {true, "/dev/fake-data", true, false, false, false},
      {false, "/dev/fake-sys", false, false, false, true},
      {false, "/dev/fake-usb", false, true, true, false},  // removable: Eject
      {false, "/dev/fake-data", false, true, false, false},
  };
  QRect renameAt, ejectAt;
  for (const Case& c : cases) {
    v.setIsFormatOrRename(c.format);
    EXPECT_EQ(v.isFormat(), c.format);
    EXPECT_EQ(v.formatNodeView()->isVisibleTo(&v), c.format);
    EXPECT_EQ(v.disktoolNodeView()->isVisibleTo(&v), !c.format);
    ASSERT_TRUE(s.select(c.node));
    const std::string at = c.node.toStdString() + (c.format ? " format" : " tool");
    EXPECT_EQ(v.formatButton()->isVisibleTo(&v), c.format) << at;
    EXPECT_EQ(v.renameButton()->isVisibleTo(&v), !c.format) << at;
    EXPECT_EQ(v.ejectButton()->isVisibleTo(&v), !c.format) << at;
    if (c.format) {
      EXPECT_EQ(v.formatButton()->buttonEnabled(), c.formatOn) << at;
    } else {
      EXPECT_EQ(v.renameButton()->buttonEnabled(), c.renameOn) << at;
      EXPECT_EQ(v.ejectButton()->buttonEnabled(), c.ejectOn) << at;
      if (renameAt.isNull()) renameAt = v.renameButton()->geometry(), ejectAt = v.ejectButton()->geometry();
      EXPECT_EQ(v.renameButton()->geometry(), renameAt) << at;
      EXPECT_EQ(v.ejectButton()->geometry(), ejectAt) << at;
    }
    EXPECT_EQ(v.noteLabel()->isVisibleTo(&v), c.noteShown) << at;
    if (c.noteShown) {
      EXPECT_TRUE(v.noteLabel()->toolTip().contains("which the system needs")) << at;
    }
    EXPECT_EQ(v.selectDiskInfoLabel()->text(), "You have selected: " + v.selectVolume().volumeName);
    EXPECT_EQ(v.selectDiskInfoLabel()->textFormat(), Qt::PlainText);
  }
  EXPECT_FALSE(renameAt.intersects(ejectAt));
  // An off button does nothing when clicked where it stands.
  ASSERT_TRUE(s.select("/dev/fake-data"));
  QTest::mouseClick(v.ejectButton(), Qt::LeftButton);
  EXPECT_FALSE(v.isJobRunning());
  EXPECT_EQ(v.resultVC(), nullptr);
}

TEST(RepairScreen, TheSystemVolumeGetsNoFormatDialogNorEject) {
  Screen s(kVolumes);
  RepairDiskViewController& v = *s.view;
  ASSERT_TRUE(s.select("/dev/fake-sys"));
  v.formatButtonAction();
  EXPECT_EQ(v.makeSureFormatVC(), nullptr);
  v.makeSureToFormatSelectVolumeWithName("X", "ExFAT");
  EXPECT_FALSE(v.isJobRunning());
  ASSERT_NE(v.resultVC(), nullptr);
  EXPECT_EQ(v.resultVC()->kind(), RepairResultViewController::Kind::Failure);
  EXPECT_TRUE(v.resultVC()->textLabel()->text().contains("cannot be formatted"));
  v.resultVC()->closeWindow();
  v.setIsFormatOrRename(false);
  ASSERT_TRUE(s.select("/dev/fake-sys"));
  v.ejectButtonAction();
  EXPECT_FALSE(v.isJobRunning());
  EXPECT_TRUE(s.sidebar.calls.isEmpty());
}

// Volumes come and go while one is selected: the list holds still. A new volume takes a row at the
// end whatever the scan's order, a gone one takes its row away, and the others, the selection, the
// keyboard's current row and the row under the pointer stay with their volumes.
TEST(RepairScreen, TheListHoldsStillAsVolumesComeAndGo) {
  Screen s(kVolumes);
  RepairDiskViewController& v = *s.view;
  v.resize(720, 600);
  v.show();
  CustomTableView* table = v.parTableView();
  auto paths = [&] {
    QStringList out;
    for (const VolumeObj& o : v.allVolumeArr()) out << o.volumePath;
    return out;
  };
  // A fresh screen selects the first volume diskutil would act on, never the system's.
  EXPECT_EQ(v.selectVolume().volumePath, "/dev/fake-usb");
  EXPECT_EQ(table->rowNum(), 1);
  // A click where the Data row is selects it and makes it the keyboard's current row.
  const QPoint dataAt = table->visualRect(table->model()->index(2, RepairDiskViewController::kName)).center();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, dataAt);
  ASSERT_EQ(v.selectVolume().volumePath, "/dev/fake-data");
  ASSERT_EQ(table->currentIndex().row(), 2);

  const VolumeObj added = record("New", "/dev/fake-new", "/media/New", true);
  struct Step {
    QList<VolumeObj> scan;
    QStringList rows;
  } steps[] = {
      // Listed first by the scan, shown last.
      {{added, kVolumes[0], kVolumes[1], kVolumes[2]}, {"/dev/fake-sys", "/dev/fake-usb", "/dev/fake-data", "/dev/fake-new"}},
      // A row above the selection goes; the rest close up in their order.
      {{added, kVolumes[2], kVolumes[0]}, {"/dev/fake-sys", "/dev/fake-data", "/dev/fake-new"}},
      // It comes back at the end.
      {{kVolumes[1], kVolumes[0], kVolumes[2], added}, {"/dev/fake-sys", "/dev/fake-data", "/dev/fake-new", "/dev/fake-usb"}},
  };
  for (const Step& step : steps) {
    v.scanner()->setScanFunction(RepairTest::fixedScan(step.scan));
    s.rescan();
    const int row = int(step.rows.indexOf("/dev/fake-data"));
    EXPECT_EQ(paths(), step.rows);
    EXPECT_EQ(v.selectVolume().volumePath, "/dev/fake-data");
    EXPECT_EQ(v.selectIndex(), row);
    EXPECT_EQ(table->rowNum(), row);
    EXPECT_EQ(table->currentIndex().row(), row);
  }
  // The row under the pointer is the one its volume still holds.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                    table->visualRect(table->model()->index(3, RepairDiskViewController::kName)).center());
  EXPECT_EQ(v.selectVolume().volumePath, "/dev/fake-usb");

  // An empty list selects nothing and offers nothing.
  v.scanner()->setScanFunction(RepairTest::fixedScan({}));
  s.rescan();
  EXPECT_TRUE(v.selectVolume().volumePath.isEmpty());
  EXPECT_FALSE(v.formatButton()->buttonEnabled());
  EXPECT_TRUE(v.selectDiskInfoLabel()->text().isEmpty());
  EXPECT_FALSE(v.tableShouldSelectRow(0));
}

// The chosen volume goes while the screen is shown, in either mode: gone from the scan, its device
// node now serving another mount, or unmounted. Nothing is chosen then, the text names no volume,
// every action button is off and does nothing, and no later scan chooses for the user; only the
// screen's opening with nothing chosen chooses the first volume the tool would act on.
TEST(RepairScreen, AChosenVolumeThatGoesLeavesNothingChosen) {
  VolumeObj moved = kVolumes[2], unmounted = kVolumes[2];
  moved.volumeMountPoint = "/mnt/elsewhere";
  moved.volumeName = "Someone else's";
  unmounted.volumeMountPoint.clear();
  // Another device now mounted where the chosen one was: its folder names no volume.
  const VolumeObj inItsPlace = record("Data", "/dev/fake-other", "/mnt/data", false, "ext4");
  struct Case {
    const char* what;
    QList<VolumeObj> scan;
  } cases[] = {
      {"gone", {kVolumes[0], kVolumes[1]}},
      {"node mounted elsewhere", {kVolumes[0], kVolumes[1], moved}},
      {"unmounted", {kVolumes[0], kVolumes[1], unmounted}},
      {"another device at its mount point", {kVolumes[0], kVolumes[1], inItsPlace}},
  };
  for (const bool format : {true, false}) {
    for (const Case& c : cases) {
      const std::string at = std::string(c.what) + (format ? " (format)" : " (tool)");
      Screen s(kVolumes);
      RepairDiskViewController& v = *s.view;
      v.setIsFormatOrRename(format);
      ASSERT_TRUE(s.select("/dev/fake-data")) << at;
      v.scanner()->setScanFunction(RepairTest::fixedScan(c.scan));
      s.rescan();
      EXPECT_TRUE(v.selectVolume().volumePath.isEmpty()) << at;
      EXPECT_EQ(v.parTableView()->rowNum(), -1) << at;
      EXPECT_FALSE(v.selectDiskInfoLabel()->text().contains("You have selected")) << at;
      EXPECT_FALSE(v.noteLabel()->isVisibleTo(&v)) << at;
      // Off: shown but disabled, or not shown at all (the other mode's).
      for (TextImageButton* b : {v.formatButton(), v.renameButton(), v.ejectButton()})
        EXPECT_FALSE(b->isVisibleTo(&v) && b->buttonEnabled()) << at;
      EXPECT_EQ(v.formatButton()->isVisibleTo(&v), format) << at;
      EXPECT_EQ(v.ejectButton()->isVisibleTo(&v), !format) << at;
      v.formatButtonAction();
      v.renameButtonAction();
      v.ejectButtonAction();
      EXPECT_EQ(v.makeSureFormatVC(), nullptr) << at;
      EXPECT_FALSE(v.isRenameEdit()) << at;
      EXPECT_FALSE(v.isJobRunning()) << at;
      // Scans after it, the volume back where it was included, leave the choice to the user.
      v.scanner()->setScanFunction(RepairTest::fixedScan(kVolumes));
      s.rescan();
      EXPECT_TRUE(v.selectVolume().volumePath.isEmpty()) << at;
      // The user's pick is taken at once.
      ASSERT_TRUE(s.select("/dev/fake-data")) << at;
      EXPECT_EQ(v.selectDiskInfoLabel()->text(), "You have selected: Data") << at;
      EXPECT_TRUE((format ? v.formatButton() : v.renameButton())->buttonEnabled()) << at;
    }
  }
  // Opened with nothing chosen: the first volume the tool would act on, never the system's.
  Screen s(kVolumes);
  RepairDiskViewController& v = *s.view;
  EXPECT_EQ(v.selectVolume().volumePath, "/dev/fake-usb");
  v.scanner()->setScanFunction(RepairTest::fixedScan({kVolumes[0], kVolumes[2]}));
  s.rescan();
  EXPECT_TRUE(v.selectVolume().volumePath.isEmpty());
  v.getallVolumes();
  v.setIsFormatOrRename(false);
  RepairTest::waitFor([&] { return !v.isScanV(); });
  EXPECT_EQ(v.selectVolume().volumePath, "/dev/fake-data");
  EXPECT_TRUE(v.renameButton()->buttonEnabled());
  // Opened with a volume chosen: it stays chosen.
  ASSERT_TRUE(s.select("/dev/fake-sys"));
  v.getallVolumes();
  v.setIsFormatOrRename(true);
  RepairTest::waitFor([&] { return !v.isScanV(); });
  EXPECT_EQ(v.selectVolume().volumePath, "/dev/fake-sys");
}

TEST(RepairScreen, AClickOnARowOrItsRadioButtonSelectsIt) {
  Screen s(kVolumes);
  RepairDiskViewController& v = *s.view;
  v.resize(720, 600);
  v.show();
  CustomTableView* table = v.parTableView();
  const QRect nameCell = table->visualRect(table->model()->index(2, RepairDiskViewController::kName));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, nameCell.center());
  EXPECT_EQ(v.selectVolume().volumePath, "/dev/fake-data");
  const QRect radio = table->visualRect(table->model()->index(1, RepairDiskViewController::kCheckBox));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, radio.center());
  EXPECT_EQ(v.selectVolume().volumePath, "/dev/fake-usb");
  EXPECT_EQ(table->rowNum(), 1);
  EXPECT_EQ(RepairDiskViewController::columnIdentifier(RepairDiskViewController::kCheckBox), "CheckBox");
  EXPECT_EQ(RepairDiskViewController::columnIdentifier(RepairDiskViewController::kFreeSize), "FreeSize");
}

TEST(RepairScreen, TheRenameEditorChecksTheNameBeforeAnythingRuns) {
  Screen s(kVolumes);
  RepairDiskViewController& v = *s.view;
  v.setIsFormatOrRename(false);
  ASSERT_TRUE(s.select("/dev/fake-usb"));
  v.renameButtonAction();
  EXPECT_TRUE(v.isRenameEdit());
  EXPECT_TRUE(v.EidtNameView()->isVisibleTo(&v));
  EXPECT_FALSE(v.renameButton()->isVisibleTo(&v));
  EXPECT_EQ(v.eidtNameTextFiled()->text(), "USB STICK");
  EXPECT_TRUE(v.editStr().isNull());

  // Save with nothing typed closes the editor and changes nothing.
  v.saveButtonAction();
  EXPECT_FALSE(v.isRenameEdit());
  EXPECT_FALSE(v.isJobRunning());
  EXPECT_TRUE(v.renameButton()->isVisibleTo(&v));

  // Typing only one blank is nothing too.
  v.renameButtonAction();
  v.eidtNameTextFiled()->clear();
  QTest::keyClicks(v.eidtNameTextFiled(), " ");
  EXPECT_EQ(v.editStr(), " ");
  v.saveButtonAction();
  EXPECT_FALSE(v.isRenameEdit());
  EXPECT_FALSE(v.isJobRunning());

  // A name exFAT cannot take keeps the editor open with the reason.
  v.renameButtonAction();
  v.eidtNameTextFiled()->clear();
  QTest::keyClicks(v.eidtNameTextFiled(), "Twelve chars");
  v.saveButtonAction();
  EXPECT_FALSE(v.isJobRunning());
  EXPECT_TRUE(v.isRenameEdit());
  EXPECT_TRUE(v.noteLabel()->isVisibleTo(&v));
  EXPECT_TRUE(v.noteLabel()->text().contains("at most 11")) << v.noteLabel()->text().toStdString();
  EXPECT_EQ(v.eidtNameTextFiled()->text(), "Twelve chars");

  // "Cancel" and Escape leave the editor without renaming.
  QTest::mouseClick(v.cancelRenameButton(), Qt::LeftButton);
  EXPECT_FALSE(v.isRenameEdit());
  EXPECT_FALSE(v.EidtNameView()->isVisibleTo(&v));
  EXPECT_TRUE(v.renameButton()->isVisibleTo(&v));
  v.renameButtonAction();
  v.show();
  v.eidtNameTextFiled()->setFocus();
  QTest::keyClick(v.eidtNameTextFiled(), Qt::Key_Escape);
  EXPECT_FALSE(v.isRenameEdit());
  EXPECT_FALSE(v.isJobRunning());
  v.renameButtonAction();

  // Selecting a row leaves the editor.
  ASSERT_TRUE(s.select("/dev/fake-data"));
  EXPECT_FALSE(v.isRenameEdit());
  EXPECT_FALSE(v.EidtNameView()->isVisibleTo(&v));
  EXPECT_TRUE(s.sidebar.calls.isEmpty());
}

TEST(RepairScreen, AVolumeWithoutADeviceNodeIsNeverActedOn) {
  Screen s({record("Ghost", "", "/media/Ghost", true), record("Odd", "/tmp/not-a-device", "/media/Odd", true)});
  RepairDiskViewController& v = *s.view;
  // No device node: nothing is selected and nothing offered.
  ASSERT_TRUE(v.tableShouldSelectRow(0));
  v.ejectButtonAction();
  EXPECT_FALSE(v.isJobRunning());
  // A node that is not a block device is refused before any tool runs.
  ASSERT_TRUE(s.select("/tmp/not-a-device"));
  v.ejectButtonAction();
  EXPECT_FALSE(v.isJobRunning());
  ASSERT_NE(v.resultVC(), nullptr);
  EXPECT_EQ(v.resultVC()->titleLabel()->text(), "Eject failed");
  v.makeSureToFormatSelectVolumeWithName("X", "ExFAT");
  EXPECT_FALSE(v.isJobRunning());
  EXPECT_TRUE(s.sidebar.calls.isEmpty());
  EXPECT_TRUE(v.resultVC()->textLabel()->text().contains("nothing was changed"));
}

// Help opens the guide's page about the screen in view: Disk Format's, or Disk Tool's.
TEST(RepairScreen, HelpOpensThePageOfTheScreenInView) {
  Screen s(kVolumes);
  s.view->aboutButtonAction();
  s.view->setIsFormatOrRename(false);
  s.view->aboutButtonAction();
  EXPECT_EQ(s.openedUrls, (QList<QUrl>{QUrl("UserGuide/disk-format.html"), QUrl("UserGuide/disk-tool.html")}));
}

}  // namespace
