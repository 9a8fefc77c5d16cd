// The wipe screen through its public operations, with real volumes, real runs and non-blocking
// dialogs: selection, notices, confirmation, progress, cancel, the result and its history record.
#include "DoDataBase.h"
#include "FreeSpaceFill.h"
#include "HistoryViewController.h"
#include "ImageAndTextCell.h"
#include "MakeSureWipeDiskViewController.h"
#include "MakeSureWipeFreeSpaceViewController.h"
#include "NTFSViewController.h"
#include "ProgressView.h"
#include "PublicUtilities.h"
#include "SystemEraserViewController.h"
#include "TCImageButton.h"
#include "TextImageButton.h"
#include "VolumeScanner.h"
#include "WipeDiskViewController.h"
#include "WipeResultDialog.h"
#include "WipeTestSupport.h"

#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Every history write gets a time of its own, a minute after the last.
struct HistoryClock {
  HistoryClock() {
    DoDataBase::returnDoDataBase()->setClockForTesting([this] { return t = t.addSecs(60); });
  }
  ~HistoryClock() { DoDataBase::returnDoDataBase()->setClockForTesting({}); }
  QDateTime t{QDate(2026, 5, 1), QTime(8, 0, 0)};
};

// The result of the newest recorded run whose item reads exactly `item`; empty when none.
QString recorded(const QString& item) {
  for (const auto& [key, lines] : DoDataBase::returnDoDataBase()->getAllDataWithKey("WipeVolume"))
    for (const HistoryLine& l : lines)
      if (l.items == item) return l.result;
  return {};
}

QString wipeHistoryFlag() { return PublicUtilities::getUpDataHistoryStr("WipeVolumeHistory").toString(); }

class WipeScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    screen = std::make_unique<WipeDiskViewController>();
    screen->setEndDelayForTesting(0);
    screen->show();
  }
  void TearDown() override { screen.reset(); }

  // Waits for a scan that lists our volume and returns its row (-1 when it never shows). Only a
  // scan started after this call counts, and only a row of that device with our label: a list
  // from before may hold the same device number for a volume of another test that had it before.
  // Other programs mount and unmount all the time and each of their mounts sets off another
  // scan, so the next scan may be running already when ours has ended.
  int rowOf(const QString& node, const QString& name) {
    bool started = false, fresh = false;
    QObject context;
    QObject::connect(screen->scanner(), &VolumeScanner::scanStarted, &context, [&] { started = true; });
    QObject::connect(screen->scanner(), &VolumeScanner::scanFinished, &context, [&] { fresh = fresh || started; });
    screen->getallVolumes();
    auto find = [&] {
      if (!fresh) return -1;
      for (qsizetype i = 0; i < screen->allVolumeArr().size(); ++i)
        if (screen->allVolumeArr()[i].volumePath == node && screen->allVolumeArr()[i].volumeName == name) return int(i);
      return -1;
    };
    processUntil([&] { return find() >= 0; }, 60000);
    return find();
  }
  // Chooses our volume; false (and nothing chosen that is not ours) when it is not listed.
  [[nodiscard]] bool choose(const QString& node, const QString& name) {
    const int row = rowOf(node, name);
    if (row < 0) return false;
    screen->tableShouldSelectRow(row);
    const bool ours = screen->selectVolumeObj().volumePath == node && screen->selectVolumeObj().volumeName == name;
    if (!ours) ADD_FAILURE() << "another row was chosen: " << screen->selectVolumeObj().volumePath.toStdString();
    return ours;
  }
  // Formats and mounts v, waits until the table lists it, and chooses it in that mode.
  QString chooseNew(LoopVolume& v, Fs fs, const QString& name, int mode) {
    const QString mp = formatAndMount(v, fs, name);
    if (mp.isEmpty() || rowOf(v.node(), name) < 0) {
      ADD_FAILURE() << "volume not listed: " << v.error().toStdString();
      return {};
    }
    screen->changeFormatOrFreeSpaceView(mode);
    return choose(v.node(), name) ? mp : QString();
  }
  // Whether the list holds that device (with that label, when one is given).
  bool listed(const QString& node, const QString& name = {}) const {
    for (const VolumeObj& o : screen->allVolumeArr())
      if (o.volumePath == node && (name.isEmpty() || o.volumeName == name)) return true;
    return false;
  }
  // "Erase Now", then "Continue" in the confirmation the mode shows.
  void eraseNowAndContinue() {
    screen->wipeButtonAction();
    auto* confirm = qobject_cast<WipeConfirmDialog*>(screen->lastDialog());
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->okButton(), Qt::LeftButton);
  }
  bool waitForResult() {
    return processUntil([&] {
      return !screen->isRunning() && (qobject_cast<WipeSuccessViewController*>(screen->lastDialog()) ||
                                      qobject_cast<WipeFailViewController*>(screen->lastDialog()));
    });
  }

  ScopedDialogRunner runner{DialogRunners::nonBlocking};
  HistoryClock clock;
  std::unique_ptr<WipeDiskViewController> screen;
};

// A label no other process uses, short enough for exFAT.
QString label(const char* prefix) { return uniqueLabel(QString::fromLatin1(prefix)); }

}  // namespace

TEST_F(WipeScreen, FreeSpaceWipeLeavesNoFillFilesAndRecordsErased) {
  LoopVolume v;
  const QString name = label("FS");
  const QString mp = formatAndMount(v, Fs::Ext4, name);
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  const QStringList before = entriesOf(mp);
  ASSERT_GE(rowOf(v.node(), name), 0);

  screen->changeFormatOrFreeSpaceView(2);
  EXPECT_EQ(screen->selectEraserType(), 1);
  EXPECT_FALSE(screen->wipeButton()->buttonEnabled());
  ASSERT_TRUE(choose(v.node(), name));
  EXPECT_TRUE(screen->wipeButton()->buttonEnabled());
  EXPECT_EQ(screen->selectDiskInfoLabel()->text(), "You have selected: " + name);

  Level level(2);
  QStringList texts;
  eraseNowAndContinue();
  ASSERT_TRUE(screen->isRunning());
  ASSERT_NE(screen->progressDialog(), nullptr);
  EXPECT_EQ(screen->progressDialog()->eraserTypeLabel()->text(), PublicUtilities::eraserLevelName(2));
  QObject::connect(screen->run(), &WipeRun::progress, [&](float, const QString& t) { texts << t; });
  ASSERT_TRUE(waitForResult());

  auto* success = qobject_cast<WipeSuccessViewController*>(screen->lastDialog());
  ASSERT_NE(success, nullptr);
  EXPECT_EQ(success->nodeLabel()->text(), "The deleted/lost data on the hard drive has been successfully erased.");
  EXPECT_EQ(success->titleLabel()->text(), "Erasure complete");
  EXPECT_EQ(success->iconName(), "ic_result_ok");
  EXPECT_EQ(texts.filter("Erased 100%"), (QStringList{"Erased 100% in 1 of 2 passes", "Erased 100% in 2 of 2 passes"}));
  EXPECT_EQ(recorded("Erase Free Space:" + name), "Erased");
  EXPECT_EQ(wipeHistoryFlag(), "1");
  EXPECT_EQ(screen->historyButton()->imageName(ImageStateButton::kNormal), "ic_history");
  EXPECT_EQ(entriesOf(mp), before);
  EXPECT_EQ(screen->wipeScanPathStr(), mp + "/.Corvanel");
  screen->lastDialog()->closeDialog();
}

TEST_F(WipeScreen, CancelInTheFirstOfThreePassesIsReportedAndRecordedAsCancelled) {
  LoopVolume v;
  const QString name = label("CA");
  const QString mp = chooseNew(v, Fs::Ext4, name, 2);
  ASSERT_FALSE(mp.isEmpty());
  screen->setFillUnitForTesting(1'000'000);
  Level level(3);
  QStringList texts;
  eraseNowAndContinue();
  ASSERT_TRUE(screen->isRunning());
  QObject::connect(screen->run(), &WipeRun::progress, [&](float, const QString& t) {
    texts << t;
    if (WipeProgressDialog* d = screen->progressDialog()) QTest::mouseClick(d->cancelEraserButton(), Qt::LeftButton);
  });
  ASSERT_TRUE(waitForResult());
  auto* end = qobject_cast<WipeFailViewController*>(screen->lastDialog());
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->titleLabel()->text(), "Erasure cancelled");
  EXPECT_TRUE(end->nodeLabel()->text().startsWith("The erasure was cancelled")) << end->nodeLabel()->text().toStdString();
  EXPECT_FALSE(end->nodeLabel()->text().contains("connected"));
  EXPECT_TRUE(screen->failNodeLabel()->isVisibleTo(screen.get()));
  ASSERT_FALSE(texts.isEmpty());
  EXPECT_TRUE(texts.filter("of 3 passes").size() == texts.size());
  EXPECT_TRUE(texts.filter("Erased 100%").isEmpty());
  const QString row = recorded("Erase Free Space:" + name);
  EXPECT_TRUE(row.startsWith("Cancelled: ") && row.endsWith(" written")) << row.toStdString();
  EXPECT_FALSE(QFileInfo::exists(mp + "/.Corvanel"));
  screen->lastDialog()->closeDialog();
}

// The program ends while a run goes on (quit, or SIGTERM at logout or shutdown, which end it the
// same way) or before the result of a run that has ended is shown: the run is in the history as it
// ended, and its fill folder is gone.
TEST_F(WipeScreen, ARunTheProgramEndsIsRecordedAsItEnded) {
  for (const bool midway : {true, false}) {
    SCOPED_TRACE(midway ? "ended midway" : "ended before its result was shown");
    screen = std::make_unique<WipeDiskViewController>();
    screen->setEndDelayForTesting(midway ? 0 : 600000);
    LoopVolume v;
    const QString name = label(midway ? "QM" : "QE");
    const QString mp = chooseNew(v, Fs::Ext4, name, 2);
    ASSERT_FALSE(mp.isEmpty());
    screen->setFillUnitForTesting(1'000'000);
    Level level(3);
    eraseNowAndContinue();
    ASSERT_TRUE(screen->isRunning());
    bool filling = false, ended = false;
    QObject::connect(screen->run(), &WipeRun::progress, [&] { filling = true; });
    QObject::connect(screen->run(), &WipeRun::finished, [&] { ended = true; });
    ASSERT_TRUE(processUntil([&] { return midway ? filling : ended; }));
    screen->endAppRemoveFolder();
    const QString row = recorded("Erase Free Space:" + name);
    EXPECT_TRUE(midway ? row.startsWith("Cancelled") : row == "Erased") << row.toStdString();
    EXPECT_EQ(wipeHistoryFlag(), "1");
    EXPECT_FALSE(QFileInfo::exists(mp + "/.Corvanel"));
    // Nothing more comes of the run: no result is shown once the program ends.
    QTest::qWait(100);
    EXPECT_EQ(qobject_cast<WipeResultDialog*>(screen->lastDialog()), nullptr);
  }
}

// What happened to the history is said in the run's own result: a damaged history met by this run
// was set aside (said now, not discovered later in the panel); a history that could not be written
// is said so and the new-history mark is not set.
TEST_F(WipeScreen, TheResultSaysWhatBecameOfTheHistory) {
  LoopVolume v;
  const QString name = label("HI");
  const QString mp = chooseNew(v, Fs::Ext4, name, 2);
  ASSERT_FALSE(mp.isEmpty());
  screen->setFillUnitForTesting(8'000'000);
  QTemporaryDir here;
  struct Restore {
    ~Restore() { DoDataBase::returnDoDataBase()->setPathForTesting({}); }
  } restore;
  for (const bool damaged : {true, false}) {
    SCOPED_TRACE(damaged ? "damaged history" : "history cannot be written");
    const QString file = damaged ? here.path() + "/DataBase.db" : here.path() + "/missing/DataBase.db";
    if (damaged) {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(8192, '\x7f'));
    }
    DoDataBase::returnDoDataBase()->setPathForTesting(file);
    PublicUtilities::writeUpDataHistoryStr("WipeVolumeHistory", "0");
    eraseNowAndContinue();
    ASSERT_TRUE(waitForResult());
    auto* end = qobject_cast<WipeSuccessViewController*>(screen->lastDialog());
    ASSERT_NE(end, nullptr);
    if (damaged) {
      const QString kept = DoDataBase::returnDoDataBase()->unreadableKeptAs();
      ASSERT_FALSE(kept.isEmpty());
      EXPECT_TRUE(end->nodeLabel()->text().endsWith(DoDataBase::setAsideText(kept))) << end->nodeLabel()->text().toStdString();
      EXPECT_EQ(recorded("Erase Free Space:" + name), "Erased");
      EXPECT_EQ(wipeHistoryFlag(), "1");
    } else {
      EXPECT_TRUE(end->nodeLabel()->text().endsWith(DoDataBase::writeFailedText()));
      EXPECT_EQ(wipeHistoryFlag(), "0");
    }
    end->closeDialog();
  }
}

// What the fill could not overwrite is named in the end text and the history, never a success:
// free space it could not reach (a file outside the plan deleted at the fill's first step frees
// space no fill file was planned for; all of it is counted, none as kept for the system), space a
// file reserved and never wrote, named with that reason, and on ext4 with inline_data the data
// small files keep inside their file records.
TEST_F(WipeScreen, WhatTheFillCouldNotReachIsNamedNotErased) {
  enum class Case { FreedAfterThePlan, Reserved, InlineData };
  for (const Case c : {Case::FreedAfterThePlan, Case::Reserved, Case::InlineData}) {
    SCOPED_TRACE(c == Case::FreedAfterThePlan ? "space freed after the plan"
                 : c == Case::Reserved        ? "reserved, never written"
                                              : "inline_data");
    screen = std::make_unique<WipeDiskViewController>();
    screen->setEndDelayForTesting(0);
    LoopVolume v;
    const QString name = label(c == Case::FreedAfterThePlan ? "NR" : c == Case::Reserved ? "RS" : "IN");
    QString mp;
    if (c != Case::InlineData) {
      mp = formatAndMount(v, Fs::Ext4, name);
    } else {
      ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-m", "0", "-O", "inline_data", "-E",
                                         "lazy_itable_init=0,lazy_journal_init=0", "-L", name}))
          << v.error().toStdString();
      mp = v.mountExt4("mnt");
    }
    ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
    const qint64 outside = 16LL << 20;
    int steps = 0;
    if (c == Case::FreedAfterThePlan) {
      ASSERT_TRUE(writeMarkerFile(mp + "/outside.bin", "outside", outside));
      screen->setAtFillProgressForTesting([&, path = QFile::encodeName(mp + "/outside.bin")](float) {
        if (steps++ == 0) {
          EXPECT_EQ(::unlink(path.constData()), 0);
        }
      });
    }
    const qint64 reservedBytes = 8LL << 20;
    if (c == Case::Reserved) {
      const int fd = ::open(QFile::encodeName(mp + "/reserved.bin").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(::fallocate(fd, 0, 0, off_t(reservedBytes)), 0);
      ::close(fd);
    }
    ASSERT_GE(rowOf(v.node(), name), 0);
    screen->changeFormatOrFreeSpaceView(2);
    ASSERT_TRUE(choose(v.node(), name));
    screen->setFillUnitForTesting(4'000'000);
    Level level(1);
    eraseNowAndContinue();
    ASSERT_NE(screen->run(), nullptr);
    qint64 unreached = -1, kept = -1;
    QObject::connect(screen->run(), &WipeRun::finished, [&, run = screen->run()] {
      unreached = run->unreachedBytes();
      kept = run->keptFreeBytes();
    });
    ASSERT_TRUE(waitForResult());
    auto* end = qobject_cast<WipeSuccessViewController*>(screen->lastDialog());
    ASSERT_NE(end, nullptr);
    const QString row = recorded("Erase Free Space:" + name);
    EXPECT_EQ(kept, 0);
    // Not a success: neither its title nor its mark says so.
    EXPECT_EQ(end->titleLabel()->text(), WipeSuccessViewController::partialTitle());
    EXPECT_EQ(end->iconName(), "ic_result_warn");
    if (c == Case::FreedAfterThePlan) {
      // Less only what the plan's files wrote beyond the bytes planned (see the engine's test).
      EXPECT_LE(unreached, outside);
      EXPECT_GE(unreached, outside - 256 * 1024);
      EXPECT_EQ(row, WipeDiskViewController::partlyErasedUnreachedText(unreached));
      EXPECT_TRUE(row.startsWith("Partly erased: ") && row.endsWith(" could not be reached")) << row.toStdString();
      EXPECT_EQ(end->nodeLabel()->text(), WipeDiskViewController::partlyErasedUnreachedEndText(unreached));
    } else if (c == Case::Reserved) {
      EXPECT_EQ(unreached, reservedBytes);
      const QString why = FreeSpaceFill::reservedUnwrittenWhy();
      EXPECT_EQ(row, WipeDiskViewController::partlyErasedUnreachedText(unreached, why));
      EXPECT_TRUE(row.endsWith("could not be reached (" + why + ")")) << row.toStdString();
      EXPECT_EQ(end->nodeLabel()->text(), WipeDiskViewController::partlyErasedUnreachedEndText(unreached, why));
      EXPECT_TRUE(end->nodeLabel()->text().contains(why));
    } else {
      EXPECT_EQ(unreached, 0);
      EXPECT_EQ(row, "Partly erased: data kept inside file records is not overwritten on this volume");
      EXPECT_EQ(end->nodeLabel()->text(), WipeDiskViewController::partlyErasedInRecordsEndText());
    }
    EXPECT_FALSE(QFileInfo::exists(mp + "/.Corvanel"));
    end->closeDialog();
  }
}

TEST_F(WipeScreen, VolumeUnmountedBeforeContinueFailsWithNothingWritten) {
  LoopVolume v;
  const QString name = label("UN");
  const QString mp = formatAndMount(v, Fs::Ext4, name);
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  ASSERT_GE(rowOf(v.node(), name), 0);
  for (int mode : {2, 1}) {
    SCOPED_TRACE(mode);
    if (mode == 1) {
      ASSERT_FALSE(v.mountExt4("mnt").isEmpty());
    }
    screen->changeFormatOrFreeSpaceView(mode);
    ASSERT_TRUE(choose(v.node(), name));
    screen->wipeButtonAction();
    auto* confirm = qobject_cast<WipeConfirmDialog*>(screen->lastDialog());
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(v.unmount(mp));
    QTest::mouseClick(confirm->okButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForResult());
    auto* end = qobject_cast<WipeFailViewController*>(screen->lastDialog());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->titleLabel()->text(), "Erasure failed");
    EXPECT_EQ(end->nodeLabel()->text(), FreeSpaceFill::volumeGoneText());
    EXPECT_FALSE(screen->failNodeLabel()->isVisibleTo(screen.get()));
    EXPECT_EQ(recorded((mode == 2 ? "Erase Free Space:" : "Erase Hard Drive:") + name), "Failed");
    EXPECT_TRUE(entriesOf(mp).isEmpty());
    screen->lastDialog()->closeDialog();
  }
}

TEST_F(WipeScreen, DriveWipeOnExfatRecordsItsRunAndMountEventsStillRescan) {
  LoopVolume v(48LL << 20), later;
  qputenv("ORVELLE_VOLUMES_ROOT", v.volumesRoot().toLocal8Bit());
  const QString name = label("HD");
  const QString mp = chooseNew(v, Fs::ExFAT, name, 1);
  ASSERT_FALSE(mp.isEmpty());
  ASSERT_TRUE(writeMarkerFile(mp + "/old.txt", "old data", 4096));
  eraseNowAndContinue();
  ASSERT_NE(screen->progressDialog(), nullptr);
  EXPECT_NE(qobject_cast<WipeDiskProViewController*>(screen->progressDialog()), nullptr);
  ASSERT_TRUE(waitForResult());
  auto* success = qobject_cast<WipeSuccessViewController*>(screen->lastDialog());
  ASSERT_NE(success, nullptr);
  EXPECT_EQ(success->nodeLabel()->text(), "All the data on the selected hard drive has been successfully erased.");
  EXPECT_EQ(recorded("Erase Hard Drive:" + name), "Erased");
  EXPECT_TRUE(entriesOf(mp).isEmpty());
  screen->lastDialog()->closeDialog();

  // A volume mounted afterwards reaches the table through the mount notifications alone.
  const QString laterName = label("LT");
  const QString laterMp = formatAndMount(later, Fs::Ext4, laterName);
  ASSERT_FALSE(laterMp.isEmpty()) << later.error().toStdString();
  EXPECT_TRUE(processUntil([&] { return listed(later.node(), laterName); }, 60000));
}

TEST_F(WipeScreen, RescanKeepsTheRowsInPlaceAndTheChosenDevice) {
  LoopVolume a, b;
  const QString nameA = label("RA"), nameB = label("RB");
  const QString ma = formatAndMount(a, Fs::Ext4, nameA);
  const QString mb = formatAndMount(b, Fs::Ext4, nameB);
  ASSERT_FALSE(ma.isEmpty() || mb.isEmpty()) << a.error().toStdString() << b.error().toStdString();
  // Which of the two comes first depends on every volume mounted now (other tests run alongside):
  // choose the later one from one listing and take the earlier one away.
  ASSERT_GE(rowOf(a.node(), nameA), 0);
  auto indexOf = [&](const QString& node) {
    for (qsizetype i = 0; i < screen->allVolumeArr().size(); ++i)
      if (screen->allVolumeArr()[i].volumePath == node) return int(i);
    return -1;
  };
  const int rowA = indexOf(a.node());
  const int rowB = indexOf(b.node());
  ASSERT_GE(rowA, 0);
  ASSERT_GE(rowB, 0);
  LoopVolume& first = rowA < rowB ? a : b;
  LoopVolume& second = rowA < rowB ? b : a;
  const QString firstMount = rowA < rowB ? ma : mb;
  const QString secondMount = rowA < rowB ? mb : ma;
  screen->tableShouldSelectRow(std::max(rowA, rowB));
  ASSERT_EQ(screen->selectVolumeObj().volumeName, rowA < rowB ? nameB : nameA);
  auto paths = [&] {
    QStringList out;
    for (const VolumeObj& o : screen->allVolumeArr()) out << o.volumePath;
    return out;
  };
  // The rows hold still: the volumes listed before and after keep their order, and volumes that
  // came meanwhile (other tests mount all the time) are below all of them.
  auto heldStill = [](const QStringList& before, const QStringList& after) {
    QStringList kept, stayed;
    for (const QString& p : before)
      if (after.contains(p)) kept << p;
    qsizetype lastKept = -1;
    for (qsizetype i = 0; i < after.size(); ++i)
      if (before.contains(after[i])) stayed << after[i], lastKept = i;
    for (qsizetype i = 0; i < after.size(); ++i)
      if (!before.contains(after[i]) && i < lastKept) return false;
    return kept == stayed;
  };
  const QStringList before = paths();
  ASSERT_TRUE(first.unmount(firstMount));
  ASSERT_TRUE(processUntil([&] { return !listed(first.node()); }, 60000));
  EXPECT_TRUE(heldStill(before, paths())) << before.join(' ').toStdString() << " / " << paths().join(' ').toStdString();
  EXPECT_EQ(screen->selectVolumeObj().volumePath, second.node());
  EXPECT_EQ(screen->selectIndex(), indexOf(second.node()));
  EXPECT_TRUE(screen->wipeButton()->buttonEnabled());
  // A volume mounted now comes below the chosen one, which keeps its row.
  LoopVolume c;
  const QString nameC = label("RC");
  const QStringList beforeC = paths();
  const QString mc = formatAndMount(c, Fs::Ext4, nameC);
  ASSERT_FALSE(mc.isEmpty()) << c.error().toStdString();
  ASSERT_TRUE(processUntil([&] { return listed(c.node(), nameC); }, 60000));
  EXPECT_TRUE(heldStill(beforeC, paths())) << beforeC.join(' ').toStdString() << " / " << paths().join(' ').toStdString();
  EXPECT_GT(indexOf(c.node()), indexOf(second.node()));
  EXPECT_EQ(screen->selectVolumeObj().volumePath, second.node());
  EXPECT_EQ(screen->selectIndex(), indexOf(second.node()));

  // The chosen volume goes: nothing is chosen and "Erase Now" is off.
  ASSERT_TRUE(second.unmount(secondMount));
  ASSERT_TRUE(processUntil([&] { return !listed(second.node()); }, 60000));
  EXPECT_EQ(screen->selectIndex(), -1);
  EXPECT_TRUE(screen->selectVolumeObj().volumePath.isEmpty());
  EXPECT_FALSE(screen->wipeButton()->buttonEnabled());
  EXPECT_EQ(screen->selectDiskInfoLabel()->text(), " ");
}

TEST_F(WipeScreen, NoticesForNtfsAndTheSystemVolume) {
  // Neither an NTFS volume nor the running system's own can be used here: their records are given.
  auto rec = [](const QString& type, const QString& mountPoint) {
    VolumeObj o;
    o.volumeName = "V";
    o.volumeType = type;
    o.volumePath = "/dev/fixture-" + type + mountPoint;
    o.volumeMountPoint = mountPoint;
    if (mountPoint == "/") o.refusal = "vda1 holds \"/\", which the system needs; it will not be touched";
    return o;
  };
  struct Case {
    VolumeObj record;
    int mode;
    const char* shows;
  };
  const Case cases[] = {
      {rec("ntfs", "/media/x"), 1, "NTFSViewController"},
      {rec("Windows NTFS", "/media/x"), 2, "NTFSViewController"},
      {rec("Ntfs", "/media/x"), 1, "MakeSureWipeDiskViewController"},
      {rec("ext4", "/"), 1, "SystemEraserViewController"},
      {rec("ext4", "/"), 2, "MakeSureWipeFreeSpaceViewController"},
      {rec("ExFAT", "/media/x"), 2, "MakeSureWipeFreeSpaceViewController"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record.volumeType.toStdString() + " " + c.record.volumeMountPoint.toStdString());
    screen->scanner()->setScanFunction([r = c.record] { return QList<VolumeObj>{r}; });
    screen->getallVolumes();
    ASSERT_TRUE(processUntil([&] { return !screen->isScanning() && screen->allVolumeArr().size() == 1; }));
    screen->changeFormatOrFreeSpaceView(c.mode);
    screen->tableShouldSelectRow(0);
    // The system's volume keeps "Erase Now" off in Erase Hard Drive, with diskutil's reason below.
    const bool refused = QString(c.shows) == "SystemEraserViewController";
    EXPECT_EQ(screen->wipeButton()->buttonEnabled(), !refused);
    EXPECT_EQ(screen->noteLabel()->isVisibleTo(screen.get()), refused);
    if (refused) {
      EXPECT_TRUE(screen->noteLabel()->text().contains(c.record.refusal)) << screen->noteLabel()->text().toStdString();
    }
    // The other mode judges again: only a whole-drive erasure is refused.
    if (!c.record.refusal.isEmpty()) {
      screen->changeFormatOrFreeSpaceView(c.mode == 1 ? 2 : 1);
      EXPECT_EQ(screen->wipeButton()->buttonEnabled(), refused);
      EXPECT_EQ(screen->noteLabel()->isVisibleTo(screen.get()), !refused);
      screen->changeFormatOrFreeSpaceView(c.mode);
    }
    // A call that comes anyway is refused with the notice.
    screen->wipeButtonAction();
    ASSERT_NE(screen->lastDialog(), nullptr);
    EXPECT_STREQ(screen->lastDialog()->metaObject()->className(), c.shows);
    if (auto* notice = qobject_cast<SystemEraserViewController*>(screen->lastDialog())) {
      EXPECT_TRUE(notice->nodeText().contains(c.record.refusal)) << notice->nodeText().toStdString();
    }
    EXPECT_FALSE(screen->isRunning());
    screen->lastDialog()->closeDialog();
  }
  // "Cancel" in a confirmation starts nothing.
  screen->wipeButtonAction();
  auto* confirm = qobject_cast<WipeConfirmDialog*>(screen->lastDialog());
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->driveLabel()->text(), QStringLiteral("\u201CV\u201D (/dev/fixture-ExFAT/media/x)"));
  QTest::mouseClick(confirm->noButton(), Qt::LeftButton);
  EXPECT_TRUE(confirm->isDialogClosed());
  EXPECT_FALSE(screen->isRunning());
}

TEST_F(WipeScreen, ModesPanelsAndHistoryButton) {
  screen->changeFormatOrFreeSpaceView(1);
  EXPECT_EQ(screen->selectEraserType(), 2);
  EXPECT_TRUE(screen->wipeHardNodeView()->isVisibleTo(screen.get()));
  EXPECT_FALSE(screen->wipeFreeSpaceNodeView()->isVisibleTo(screen.get()));
  screen->changeFormatOrFreeSpaceView(2);
  EXPECT_EQ(screen->selectEraserType(), 1);
  EXPECT_FALSE(screen->wipeHardNodeView()->isVisibleTo(screen.get()));
  EXPECT_TRUE(screen->wipeFreeSpaceNodeView()->isVisibleTo(screen.get()));

  PublicUtilities::writeUpDataHistoryStr("WipeVolumeHistory", "1");
  screen->changeHistoryButtonState();
  EXPECT_EQ(screen->historyButton()->imageName(ImageStateButton::kNormal), "ic_history");
  screen->historyButtonAction();
  EXPECT_EQ(wipeHistoryFlag(), "0");
  EXPECT_EQ(screen->historyButton()->imageName(ImageStateButton::kNormal), "ic_nohistory");
  ASSERT_NE(screen->historyVC(), nullptr);
  EXPECT_EQ(screen->historyVC()->typeStr(), "WipeVolume");
  EXPECT_TRUE(processUntil([&] { return screen->historyView()->pos() == QPoint(0, 0); }, 5000));
  screen->closeHistoryView();
  EXPECT_TRUE(processUntil([&] { return !screen->historyView()->isVisible(); }, 5000));
  // Put away where it waits, at 784, to slide in from there.
  EXPECT_EQ(screen->historyView()->pos(), QPoint(784, 0));

  screen->setButtonAction();
  ASSERT_NE(screen->setEraserLevelVC(), nullptr);
  EXPECT_TRUE(processUntil([&] { return screen->setEraserLevelView()->pos() == QPoint(0, 0); }, 5000));
  // Choosing a tool puts the panels away.
  screen->changeFormatOrFreeSpaceView(1);
  EXPECT_TRUE(processUntil([&] { return !screen->setEraserLevelView()->isVisible(); }, 5000));

  // A progress value below 2 shows 2.
  WipeFreeSpaceProViewController pro;
  pro.setRemoveProgress(0.5f, "Erased 0.50% in 1 of 1 pass");
  EXPECT_FLOAT_EQ(pro.progressBar()->percent(), 2);
  pro.setRemoveProgress(40, "Erased 40.00% in 1 of 1 pass");
  EXPECT_FLOAT_EQ(pro.progressBar()->percent(), 40);
  EXPECT_EQ(pro.eraserPathLabel()->text(), "Erased 40.00% in 1 of 1 pass");
}

TEST_F(WipeScreen, LeavingDuringAFillStopsItAndRemovesTheFolder) {
  LoopVolume v;
  const QString mp = chooseNew(v, Fs::Ext4, label("EX"), 2);
  ASSERT_FALSE(mp.isEmpty());
  screen->setFillUnitForTesting(1'000'000);
  bool folderWasThere = false;
  eraseNowAndContinue();
  ASSERT_TRUE(screen->isRunning());
  QObject::connect(screen->run(), &WipeRun::progress, screen.get(), [&] {
    if (folderWasThere) return;
    folderWasThere = QFileInfo(mp + "/.Corvanel").isDir();
    screen->endAppRemoveFolder();
  });
  ASSERT_TRUE(processUntil([&] { return folderWasThere; }));
  EXPECT_FALSE(QFileInfo::exists(mp + "/.Corvanel"));
  EXPECT_FALSE(screen->run()->isRunning());
}
