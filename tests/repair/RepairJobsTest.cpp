// Format, rename and eject through the screen's public operations on real loop devices: ext4
// mounted natively, exFAT through FUSE, FAT32 created and not mounted. Every device and folder
// belongs to the test; the screen lists nothing else.
#include "CommandRunner.h"
#include "DiskQueries.h"
#include "LoopVolume.h"
#include "MountTable.h"
#include "RepairTestSupport.h"
#include "TextImageButton.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <unistd.h>

using RepairTest::Screen;

namespace {

#define REQUIRE_LOOP(v) ASSERT_TRUE((v).ok()) << (v).error().toStdString()

// Labels no other process uses (other test programs, other runs, the machine's own volumes):
// ext4 holds 16 bytes, FAT and exFAT 11 characters.
QString ext4Label(const QString& stem) { return uniqueLabel(stem, 16); }
QString shortLabel(const QString& stem) { return uniqueLabel(stem, 11); }

// Confirms a format of the selected volume through its dialog.
void confirmFormat(RepairDiskViewController& v, const QString& name, int typeRow) {
  v.formatButtonAction();
  MakeSureFormatViewController* dlg = v.makeSureFormatVC();
  ASSERT_NE(dlg, nullptr);
  QCoreApplication::processEvents();
  dlg->nameTextFiled()->setText(name);
  dlg->selectFormatbyType(typeRow);
  QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
}

// Types a new name into the rename editor and saves.
void rename(RepairDiskViewController& v, const QString& name) {
  v.renameButtonAction();
  ASSERT_TRUE(v.isRenameEdit());
  v.eidtNameTextFiled()->clear();
  QTest::keyClicks(v.eidtNameTextFiled(), name);
  v.saveButtonAction();
}

// The screen asks diskutil which volumes are the system's: a volume with a loop device set up on a
// file of it is refused by the tool, so the screen neither preselects it nor offers a verb for it,
// and the tool itself refuses to relabel it (ext4 as well as FAT).
TEST(RepairScreenRule, WhatDiskutilRefusesIsMarkedNotPreselectedAndNotOffered) {
  LoopVolume held, free;
  REQUIRE_LOOP(held);
  REQUIRE_LOOP(free);
  const QString heldName = ext4Label("held"), freeName = ext4Label("free");
  ASSERT_TRUE(held.format("mkfs.ext4", {"-q", "-L", heldName}));
  ASSERT_TRUE(free.format("mkfs.ext4", {"-q", "-L", freeName}));
  const QString mp = held.mountExt4("mnt");
  ASSERT_FALSE(mp.isEmpty()) << held.error().toStdString();
  ASSERT_FALSE(free.mountExt4("mnt").isEmpty()) << free.error().toStdString();
  {
    QFile img(mp + "/inner.img");
    ASSERT_TRUE(img.open(QIODevice::WriteOnly));
    ASSERT_TRUE(img.resize(1 << 20));
  }
  const CommandResult setup = CommandRunner::run("losetup", {"--find", "--show", mp + "/inner.img"}, {}, 10000);
  const QString inner = QString::fromLocal8Bit(setup.out).trimmed();
  ASSERT_TRUE(inner.startsWith("/dev/loop")) << setup.report().toStdString();
  // Detached on every path, before the volume is unmounted.
  const std::unique_ptr<void, std::function<void(void*)>> detach(
      reinterpret_cast<void*>(1), [inner](void*) { CommandRunner::run("losetup", {"-d", inner}, {}, 10000); });

  // Listed first, the held volume is still not the one a fresh screen selects.
  Screen s({held.node(), free.node()});
  RepairDiskViewController& v = *s.view;
  ASSERT_EQ(v.allVolumeArr().size(), 2);
  ASSERT_EQ(v.allVolumeArr()[0].volumePath, held.node());
  EXPECT_TRUE(v.allVolumeArr()[0].refusal.contains(inner.mid(5))) << v.allVolumeArr()[0].refusal.toStdString();
  EXPECT_TRUE(v.allVolumeArr()[1].refusal.isEmpty());
  EXPECT_EQ(v.selectVolume().volumePath, free.node());

  for (const bool format : {true, false}) {
    v.setIsFormatOrRename(format);
    ASSERT_TRUE(s.select(held.node()));
    EXPECT_FALSE((format ? v.formatButton() : v.renameButton())->buttonEnabled());
    EXPECT_TRUE(v.noteLabel()->isVisibleTo(&v));
    EXPECT_TRUE(v.noteLabel()->toolTip().contains(v.selectVolume().refusal));
    if (format) {
      v.formatButtonAction();
      EXPECT_EQ(v.makeSureFormatVC(), nullptr);
    } else {
      v.renameButtonAction();
      EXPECT_FALSE(v.isRenameEdit());
    }
  }
  const CommandResult relabel = DiskQueries::runDiskutil({"rename", held.node(), "changed"});
  EXPECT_FALSE(relabel.ok);
  EXPECT_TRUE(QString::fromLocal8Bit(relabel.err).contains("it will not be touched"))
      << relabel.report().toStdString();
  EXPECT_EQ(blkidValue(held.node(), "LABEL"), heldName);
  EXPECT_TRUE(s.sidebar.calls.isEmpty());
}

TEST(RepairFormat, AnExfatVolumeComesBackWithItsNewNameAndTheSidebarUnlocks) {
  LoopVolume ex, other;
  REQUIRE_LOOP(ex);
  REQUIRE_LOOP(other);
  RepairTest::useVolumesRootOf(ex);
  const QString before = shortLabel("before");
  ASSERT_TRUE(ex.format("mkfs.exfat", {"-L", before}));
  ASSERT_TRUE(other.format("mkfs.ext4", {"-q", "-L", ext4Label("bystander")}));
  ASSERT_FALSE(ex.mountExfat("mnt").isEmpty()) << ex.error().toStdString();
  ASSERT_FALSE(other.mountExt4("mnt").isEmpty()) << other.error().toStdString();
  const QString otherUuid = blkidValue(other.node(), "UUID");

  Screen s({ex.node(), other.node()});
  RepairDiskViewController& v = *s.view;
  ASSERT_EQ(v.allVolumeArr().size(), 2);
  ASSERT_TRUE(s.select(ex.node()));
  EXPECT_TRUE(v.formatButton()->isVisibleTo(&v));
  const QString name = shortLabel("Fresh");
  confirmFormat(v, name, 0);
  ASSERT_TRUE(v.isJobRunning());
  EXPECT_EQ(s.sidebar.calls, QList<bool>{false});
  ASSERT_NE(v.formatProVC(), nullptr);
  EXPECT_TRUE(v.formatProVC()->titleLabel()->text().contains(before));

  const RepairJob::Outcome o = s.waitForJob();
  ASSERT_EQ(s.outcomes.size(), 1);
  EXPECT_EQ(o.result, RepairJob::Outcome::Done) << o.message.toStdString() << " / " << o.report.toStdString();
  EXPECT_EQ(s.sidebar.calls, (QList<bool>{false, true}));
  EXPECT_EQ(v.formatProVC(), nullptr);
  EXPECT_EQ(blkidValue(ex.node(), "TYPE"), "exfat");
  EXPECT_EQ(blkidValue(ex.node(), "LABEL"), name);
  EXPECT_EQ(ex.mountPoints(), QStringList{ex.volumesRoot() + "/" + name});
  // The list shows the volume as it is now, still selected; the other one was never touched.
  const VolumeObj* r = s.record(ex.node());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->volumeName, name);
  EXPECT_EQ(r->diskType, "ExFAT");
  EXPECT_EQ(v.selectVolume().volumePath, ex.node());
  EXPECT_EQ(blkidValue(other.node(), "UUID"), otherUuid);
  ASSERT_TRUE(RepairTest::waitFor([&] { return v.formatEndVC() != nullptr; }));
  EXPECT_EQ(v.formatEndVC()->titleLabel()->text(), "Format complete");
  v.formatEndVC()->closeWindow();
}

TEST(RepairFormat, Fat32NamesAreCutAndTheEndSaysWhatReallyHappened) {
  LoopVolume ext;
  REQUIRE_LOOP(ext);
  RepairTest::useVolumesRootOf(ext);
  ASSERT_TRUE(ext.format("mkfs.ext4", {"-q", "-L", ext4Label("linux")}));
  ASSERT_FALSE(ext.mountExt4("mnt").isEmpty()) << ext.error().toStdString();

  Screen s({ext.node()});
  RepairDiskViewController& v = *s.view;
  ASSERT_TRUE(s.select(ext.node()));
  // Typed too long and in lower case: sent cut to eleven capitals.
  const QString code = uniqueLabel("", 5).rightJustified(5, '0');
  confirmFormat(v, "Bk " + code + " Disk 2019", 1);
  const RepairJob::Outcome o = s.waitForJob();
  ASSERT_EQ(s.outcomes.size(), 1);
  EXPECT_EQ(blkidValue(ext.node(), "TYPE"), "vfat");
  EXPECT_EQ(blkidValue(ext.node(), "VERSION"), "FAT32");
  EXPECT_EQ(blkidValue(ext.node(), "LABEL"), "BK " + code + " DI");
  ASSERT_TRUE(RepairTest::waitFor([&] { return v.formatEndVC() != nullptr; }));
  if (ext.mountPoints().isEmpty()) {
    // A kernel without vfat: the volume was erased but could not be mounted, and the end says so
    // rather than "complete".
    EXPECT_EQ(o.result, RepairJob::Outcome::Partial) << o.message.toStdString();
    EXPECT_TRUE(o.message.contains("could not be mounted afterwards")) << o.message.toStdString();
    // In the program's words, not the tool's.
    EXPECT_FALSE(o.message.contains("But:")) << o.message.toStdString();
    EXPECT_FALSE(o.message.contains(ext.name())) << o.message.toStdString();
    EXPECT_EQ(v.formatEndVC()->titleLabel()->text(), "Format incomplete");
  } else {
    EXPECT_EQ(o.result, RepairJob::Outcome::Done) << o.message.toStdString();
    EXPECT_EQ(v.formatEndVC()->titleLabel()->text(), "Format complete");
  }
  EXPECT_EQ(s.sidebar.calls, (QList<bool>{false, true}));
}

TEST(RepairFormat, ARefusalIsShownAsAFailureAndTheSidebarUnlocks) {
  LoopVolume swap;
  REQUIRE_LOOP(swap);
  RepairTest::useVolumesRootOf(swap);
  ASSERT_TRUE(swap.swapOn()) << swap.error().toStdString();
  // The device is listed by its node (not mounted); diskutil says it refuses to erase it, and
  // the screen shows that reason without starting anything.
  Screen s({swap.node()});
  RepairDiskViewController& v = *s.view;
  ASSERT_TRUE(s.select(swap.node()));
  EXPECT_TRUE(v.selectVolume().refusal.contains("swap")) << v.selectVolume().refusal.toStdString();
  v.makeSureToFormatSelectVolumeWithName(shortLabel("X"), "ExFAT");
  EXPECT_FALSE(v.isJobRunning());
  ASSERT_NE(v.resultVC(), nullptr);
  EXPECT_EQ(v.resultVC()->kind(), RepairResultViewController::Kind::Failure);
  EXPECT_TRUE(v.resultVC()->textLabel()->text().contains(v.selectVolume().refusal));
  EXPECT_EQ(blkidValue(swap.node(), "TYPE"), "swap");
  EXPECT_TRUE(s.sidebar.calls.isEmpty());
  // The tool itself refuses as well, with the same words.
  const CommandResult direct = DiskQueries::runDiskutil({"eraseVolume", "ExFAT", shortLabel("X"), swap.node()});
  EXPECT_FALSE(direct.ok);
  EXPECT_TRUE(QString::fromLocal8Bit(direct.err).contains(v.selectVolume().refusal)) << direct.report().toStdString();
  EXPECT_EQ(blkidValue(swap.node(), "TYPE"), "swap");
}

TEST(RepairFormat, TheConfirmedVolumeIsFormattedWhateverIsSelectedByThen) {
  LoopVolume a, b;
  REQUIRE_LOOP(a);
  REQUIRE_LOOP(b);
  RepairTest::useVolumesRootOf(a);
  const QString otherName = ext4Label("other"), newName = shortLabel("NEWA");
  ASSERT_TRUE(a.format("mkfs.ext4", {"-q", "-L", ext4Label("chosen")}));
  ASSERT_TRUE(b.format("mkfs.ext4", {"-q", "-L", otherName}));
  ASSERT_FALSE(a.mountExt4("mnt").isEmpty());
  ASSERT_FALSE(b.mountExt4("mnt").isEmpty());
  const QString bUuid = blkidValue(b.node(), "UUID");
  Screen s({a.node(), b.node()});
  RepairDiskViewController& v = *s.view;
  ASSERT_TRUE(s.select(a.node()));
  v.formatButtonAction();
  MakeSureFormatViewController* dlg = v.makeSureFormatVC();
  ASSERT_NE(dlg, nullptr);
  // While the dialog is open the list is rebuilt in another order and another row is selected.
  v.scanner()->setScanFunction(RepairTest::scanOf({b.node(), a.node()}));
  s.rescan();
  ASSERT_TRUE(s.select(b.node()));
  dlg->nameTextFiled()->setText(newName);
  dlg->selectFormatbyType(0);
  dlg->okButtonAction();
  const RepairJob::Outcome o = s.waitForJob();
  EXPECT_EQ(o.result, RepairJob::Outcome::Done) << o.message.toStdString();
  EXPECT_EQ(blkidValue(a.node(), "LABEL"), newName);
  EXPECT_EQ(blkidValue(b.node(), "UUID"), bUuid);
  EXPECT_EQ(blkidValue(b.node(), "LABEL"), otherName);
}

TEST(RepairJobTarget, ADeviceThatNowHoldsAnotherVolumeIsLeftAlone) {
  LoopVolume v;
  REQUIRE_LOOP(v);
  RepairTest::useVolumesRootOf(v);
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-L", ext4Label("first")}));
  ASSERT_FALSE(v.mountExt4("mnt").isEmpty());
  const std::optional<QVariantMap> info = DiskQueries::getDisjInfo(v.node());
  ASSERT_TRUE(info);
  const std::optional<VolumeObj> chosen = VolumeRecords::fromInfo(*info, VolumeScreen::Repair);
  ASSERT_TRUE(chosen);
  const RepairTarget target = RepairTarget::snapshot(*chosen);
  ASSERT_FALSE(target.isEmpty());
  EXPECT_EQ(target.mountPoint, v.dir() + "/mnt");
  // Between the choice and the run, someone puts another file system there.
  ASSERT_TRUE(v.unmount(v.dir() + "/mnt"));
  const QString second = ext4Label("second");
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-F", "-L", second})) << v.error().toStdString();
  QStringList steps;
  const RepairJob::Outcome o = RepairJob::perform({RepairJob::Verb::EraseVolume, target, shortLabel("X"), "ExFAT"},
                                                  [&](int, const QString& step) { steps << step; });
  EXPECT_EQ(o.result, RepairJob::Outcome::Failed);
  EXPECT_TRUE(o.message.contains("nothing was changed")) << o.message.toStdString();
  EXPECT_EQ(blkidValue(v.node(), "LABEL"), second);
  EXPECT_EQ(blkidValue(v.node(), "TYPE"), "ext4");
  // A record whose node is no block device never becomes a target.
  VolumeObj fake = *chosen;
  fake.volumePath = v.dir() + "/image";
  EXPECT_TRUE(RepairTarget::snapshot(fake).isEmpty());
}

TEST(RepairRename, Ext4AndExfatTakeTheirNewNamesShellCharactersIncluded) {
  LoopVolume ext, ex;
  REQUIRE_LOOP(ext);
  REQUIRE_LOOP(ex);
  RepairTest::useVolumesRootOf(ex);
  const QString oldEx = shortLabel("old exfat"), renamedExt = ext4Label("Renamed ext");
  ASSERT_TRUE(ext.format("mkfs.ext4", {"-q", "-L", ext4Label("old ext")}));
  ASSERT_TRUE(ex.format("mkfs.exfat", {"-L", oldEx}));
  const QString extMp = ext.mountExt4("mnt");
  ASSERT_FALSE(extMp.isEmpty());
  // In the volumes root, where a relabelled exFAT volume is mounted again under its new name.
  QDir().mkpath(ex.volumesRoot() + "/" + oldEx);
  const CommandResult m =
      CommandRunner::run("/usr/sbin/mount.exfat-fuse", {ex.node(), ex.volumesRoot() + "/" + oldEx}, {}, 60000);
  ASSERT_TRUE(m.ok) << m.report().toStdString();

  Screen s({ext.node(), ex.node()});
  RepairDiskViewController& v = *s.view;
  v.setIsFormatOrRename(false);
  ASSERT_TRUE(s.select(ext.node()));
  rename(v, renamedExt);
  ASSERT_TRUE(v.isJobRunning());
  EXPECT_FALSE(v.renameButton()->isVisibleTo(&v));
  RepairJob::Outcome o = s.waitForJob();
  EXPECT_EQ(o.result, RepairJob::Outcome::Done) << o.message.toStdString();
  EXPECT_EQ(blkidValue(ext.node(), "LABEL"), renamedExt);
  EXPECT_EQ(ext.mountPoints(), QStringList{extMp});
  ASSERT_NE(s.record(ext.node()), nullptr);
  EXPECT_EQ(s.record(ext.node())->volumeName, renamedExt);
  ASSERT_NE(v.resultVC(), nullptr);
  EXPECT_EQ(v.resultVC()->titleLabel()->text(), "Rename complete");

  const QString cwd = ex.dir() + "/cwd";
  QDir().mkpath(cwd);
  ASSERT_TRUE(QDir::setCurrent(cwd));
  const QString shelly = shortLabel("\";`>Q`");  // ">Q" in a shell makes the file Q
  ASSERT_TRUE(s.select(ex.node()));
  rename(v, shelly);
  o = s.waitForJob();
  QDir::setCurrent("/");
  EXPECT_EQ(o.result, RepairJob::Outcome::Done) << o.message.toStdString();
  EXPECT_EQ(blkidValue(ex.node(), "LABEL"), shelly);
  EXPECT_FALSE(QFileInfo::exists(cwd + "/Q"));
  EXPECT_EQ(ex.mountPoints(), QStringList{ex.volumesRoot() + "/" + shelly});
  EXPECT_EQ(s.outcomes.size(), 2);
  // Renames never lock the sidebar.
  EXPECT_TRUE(s.sidebar.calls.isEmpty());
}

TEST(RepairRename, AnUnmountedFat32VolumeIsRenamedAndAFailureIsShown) {
  LoopVolume fat;
  REQUIRE_LOOP(fat);
  RepairTest::useVolumesRootOf(fat);
  const QString newFat = shortLabel("NEWFAT"), someone = shortLabel("SOMEONE");
  ASSERT_TRUE(fat.format("mkfs.vfat", {"-F", "32", "-n", shortLabel("OLDFAT")}));
  Screen s({fat.node()});
  RepairDiskViewController& v = *s.view;
  v.setIsFormatOrRename(false);
  ASSERT_TRUE(s.select(fat.node()));
  EXPECT_EQ(v.selectVolume().diskType, "MS-DOS FAT32");
  rename(v, newFat);
  RepairJob::Outcome o = s.waitForJob();
  EXPECT_EQ(o.result, RepairJob::Outcome::Done) << o.message.toStdString();
  EXPECT_EQ(blkidValue(fat.node(), "LABEL"), newFat);

  // The device goes away under the screen: the failure is shown, not a success.
  const VolumeObj before = v.selectVolume();
  v.scanner()->setScanFunction(RepairTest::fixedScan({before}));
  s.rescan();
  ASSERT_TRUE(s.select(fat.node()));
  ASSERT_TRUE(fat.format("mkfs.vfat", {"-F", "32", "-n", someone}));
  rename(v, shortLabel("MINE"));
  o = s.waitForJob();
  EXPECT_EQ(o.result, RepairJob::Outcome::Failed);
  EXPECT_EQ(blkidValue(fat.node(), "LABEL"), someone);
  ASSERT_NE(v.resultVC(), nullptr);
  EXPECT_EQ(v.resultVC()->titleLabel()->text(), "Rename failed");
  EXPECT_EQ(v.resultVC()->kind(), RepairResultViewController::Kind::Failure);
}

TEST(RepairEject, ARemovableVolumeGoesAndLeavesTheList) {
  LoopVolume ex;
  REQUIRE_LOOP(ex);
  RepairTest::useVolumesRootOf(ex);
  ASSERT_TRUE(ex.format("mkfs.exfat", {"-L", shortLabel("ejectme")}));
  const QString mp = ex.mountExfat("mnt");
  ASSERT_FALSE(mp.isEmpty());
  Screen s({ex.node()});
  RepairDiskViewController& v = *s.view;
  // Listed as the screen lists volumes: mounted ones only.
  v.scanner()->setScanFunction(RepairTest::mountedScanOf({ex.node()}));
  s.rescan();
  v.setIsFormatOrRename(false);
  ASSERT_TRUE(s.select(ex.node()));
  ASSERT_TRUE(v.selectVolume().bCanEject);
  v.show();
  EXPECT_TRUE(v.ejectButton()->isVisible());
  QTest::mouseClick(v.ejectButton(), Qt::LeftButton);
  const RepairJob::Outcome o = s.waitForJob();
  ASSERT_EQ(s.outcomes.size(), 1);
  EXPECT_EQ(o.result, RepairJob::Outcome::Done) << o.message.toStdString() << " / " << o.report.toStdString();
  // Once detached, the device number may already serve another test's image: judge by our image
  // and our mount point only.
  bool stillMounted = false;
  for (const MountEntry& m : MountTable::current()) stillMounted = stillMounted || m.mountPoint == mp;
  EXPECT_FALSE(stillMounted);
  EXPECT_FALSE(ex.isAttached());
  const VolumeObj* left = s.record(ex.node());
  EXPECT_TRUE(left == nullptr || left->volumeMountPoint != mp);
  EXPECT_EQ(v.resultVC(), nullptr);
  EXPECT_TRUE(s.sidebar.calls.isEmpty());
}

// Two real volumes, the one listed first a bystander. The chosen one goes: unmounted from outside
// under Disk Format, ejected with the button under Disk Tool. Each time nothing is chosen after the
// scan, the bystander is never offered in its place, and the action buttons are off.
TEST(RepairScreenChoice, AVolumeThatGoesLeavesNothingChosenNeverTheOneBeside) {
  LoopVolume bystander, chosen;
  REQUIRE_LOOP(bystander);
  REQUIRE_LOOP(chosen);
  RepairTest::useVolumesRootOf(chosen);
  const QString bystanderName = ext4Label("beside");
  ASSERT_TRUE(bystander.format("mkfs.ext4", {"-q", "-L", bystanderName}));
  ASSERT_TRUE(chosen.format("mkfs.exfat", {"-L", shortLabel("chosen")}));
  ASSERT_FALSE(bystander.mountExt4("mnt").isEmpty()) << bystander.error().toStdString();
  QString mp = chosen.mountExfat("mnt");
  ASSERT_FALSE(mp.isEmpty()) << chosen.error().toStdString();
  Screen s({bystander.node(), chosen.node()});
  RepairDiskViewController& v = *s.view;
  v.scanner()->setScanFunction(RepairTest::mountedScanOf({bystander.node(), chosen.node()}));
  s.rescan();
  ASSERT_EQ(v.allVolumeArr().size(), 2);
  ASSERT_EQ(v.allVolumeArr()[0].volumePath, bystander.node());
  auto nothingChosen = [&](const char* at) {
    EXPECT_TRUE(v.selectVolume().volumePath.isEmpty()) << at;
    EXPECT_FALSE(v.selectDiskInfoLabel()->text().contains(bystanderName)) << at;
    EXPECT_FALSE(v.selectDiskInfoLabel()->text().contains("You have selected")) << at;
    for (TextImageButton* b : {v.formatButton(), v.renameButton(), v.ejectButton()})
      EXPECT_FALSE(b->isVisibleTo(&v) && b->buttonEnabled()) << at;
  };

  v.setIsFormatOrRename(true);
  ASSERT_TRUE(s.select(chosen.node()));
  ASSERT_TRUE(v.formatButton()->buttonEnabled());
  ASSERT_TRUE(chosen.unmount(mp));
  s.rescan();
  ASSERT_EQ(v.allVolumeArr().size(), 1);
  nothingChosen("unmounted under Disk Format");

  mp = chosen.mountExfat("mnt");
  ASSERT_FALSE(mp.isEmpty()) << chosen.error().toStdString();
  s.rescan();
  nothingChosen("mounted again");
  v.setIsFormatOrRename(false);
  ASSERT_TRUE(s.select(chosen.node()));
  ASSERT_TRUE(v.selectVolume().bCanEject);
  v.show();
  QTest::mouseClick(v.ejectButton(), Qt::LeftButton);
  const RepairJob::Outcome o = s.waitForJob();
  EXPECT_EQ(o.result, RepairJob::Outcome::Done) << o.message.toStdString();
  EXPECT_FALSE(chosen.isAttached());
  ASSERT_EQ(v.allVolumeArr().size(), 1);
  nothingChosen("ejected under Disk Tool");
  EXPECT_TRUE(v.ejectButton()->isVisible());
  QTest::mouseClick(v.ejectButton(), Qt::LeftButton);
  QTest::mouseClick(v.renameButton(), Qt::LeftButton);
  EXPECT_FALSE(v.isJobRunning());
  EXPECT_FALSE(v.isRenameEdit());
  EXPECT_EQ(blkidValue(bystander.node(), "LABEL"), bystanderName);
}

TEST(RepairFormat, AScreenClosedDuringAFormatWaitsForItAndUnlocksTheSidebar) {
  LoopVolume ex;
  REQUIRE_LOOP(ex);
  RepairTest::useVolumesRootOf(ex);
  const QString gone = shortLabel("GONE");
  ASSERT_TRUE(ex.format("mkfs.ext4", {"-q", "-L", ext4Label("going")}));
  ASSERT_FALSE(ex.mountExt4("mnt").isEmpty());
  Screen s({ex.node()});
  ASSERT_TRUE(s.select(ex.node()));
  s.view->makeSureToFormatSelectVolumeWithName(gone, "ExFAT");
  ASSERT_TRUE(s.view->isJobRunning());
  s.view.reset();
  EXPECT_EQ(s.sidebar.calls, (QList<bool>{false, true}));
  // The format ran to its end rather than being cut off half-way.
  EXPECT_EQ(blkidValue(ex.node(), "TYPE"), "exfat");
  EXPECT_EQ(blkidValue(ex.node(), "LABEL"), gone);
}

}  // namespace
