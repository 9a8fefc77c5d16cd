#include "DoDataBase.h"
#include "FileEraserListModel.h"
#include "FileEraserViewController.h"
#include "HistoryExport.h"
#include "JXCustomOutlineView.h"
#include "PublicUtilities.h"
#include "RemoveFileAndFolder.h"
#include "RightBgView.h"
#include "ScreenTestSupport.h"
#include "TCImageButton.h"
#include "TextImageButton.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Sidebar : MainWindowSuperDelegate {
  QVector<bool> calls;
  void canChangeType(bool enabled) override { calls.append(enabled); }
};

bool exists(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes) { ScreenTest::writeFile(path, bytes); }

// Sets or clears the immutable attribute of a folder; false when the file system has none.
bool setImmutable(const QString& path, bool on) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

class ScreenRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenTest::resetResources();
    UserDefaults::setEraserTimes(7);
    DoDataBase::returnDoDataBase()->setClockForTesting([] { return QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)); });
    screen.setSuperDelegate(&sidebar);
    screen.setSrmPathForTesting(ScreenTest::builtSrm());
    screen.setSlideDurationForTesting(0);
    screen.resize(720, 600);
    screen.show();
  }
  void TearDown() override {
    DoDataBase::returnDoDataBase()->setClockForTesting({});
    UserDefaults::setEraserTimes(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QString path(const QString& rel) const { return dir.path() + "/" + rel; }
  int rowOf(const QString& p) const {
    for (int r = 0; r < screen.valueArr().size(); ++r)
      if (screen.valueArr()[r]->url == p) return r;
    return -1;
  }
  void clickCheckBox(int row) {
    CustomTableView* t = screen.valueTableView();
    const QRect r = t->visualRect(screen.listModel()->index(row, FileEraserListModel::kCheckBox));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
  }
  // Presses "Erase Now" and "Continue", then follows the run to its result dialog.
  QStringList eraseAndWait() {
    QTest::mouseClick(screen.eraserFileButton(), Qt::LeftButton);
    EXPECT_TRUE(screen.makeSureVC());
    if (!screen.makeSureVC()) return {};
    QTest::mouseClick(screen.makeSureVC()->okButton(), Qt::LeftButton);
    QPointer<FileEraserProgressViewController> pro = screen.fileEraserProVC();
    EXPECT_TRUE(pro);
    // The elapsed time ticks once at the start: it never reads 0:00:00.
    if (pro) {
      EXPECT_EQ(pro->usedTimeLabel()->text(), "0:00:01");
    }
    EXPECT_EQ(sidebar.calls, QVector<bool>{false});
    QStringList rounds;
    EXPECT_TRUE(ScreenTest::waitFor([&] {
      if (pro && !pro->eraserRoundLabel()->text().isEmpty() && !rounds.contains(pro->eraserRoundLabel()->text()))
        rounds << pro->eraserRoundLabel()->text();
      return screen.fileEraserSuccessVC() || screen.fileEraserFailVC();
    }));
    EXPECT_TRUE(!pro || pro->isDialogClosed());
    EXPECT_EQ(sidebar.calls, (QVector<bool>{false, true}));
    return rounds;
  }

  QTemporaryDir dir;
  Sidebar sidebar;
  FileEraserViewController screen;
  ScopedDialogRunner runner{DialogRunners::nonBlocking};
};

}  // namespace

TEST_F(ScreenRoad, DropTickEraseRecordAndExport) {
  // srm is run through a recorder, to see the flags the level gives and the items handed to it.
  const QString srmLog = path("srm-args.log");
  const QString srmRecords = path("srm-records.log");
  const QString wrapper = path("srm-wrapper");
  write(wrapper, QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\ntee -a '%2' | '%3' \"$@\"\n")
                     .arg(srmLog, srmRecords, ScreenTest::builtSrm())
                     .toUtf8());
  QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  screen.setSrmPathForTesting(wrapper);

  const QString folder = path("Project");
  write(folder + "/report.txt", QByteArray(20000, 'r'));
  write(folder + "/sub/data.bin", QByteArray(5000, 'd'));
  write(folder + "/empty.txt", {});
  const QString one = path("one.txt");
  const QString keep = path("keep.txt");
  write(one, QByteArray(3000, 'o'));
  const QByteArray keepBytes = QByteArray(4096, 'k');
  write(keep, keepBytes);

  EXPECT_FALSE(screen.isListState());
  screen.drayView()->viewDragAction({folder, one, keep});
  ASSERT_EQ(screen.valueArr().size(), 3);
  EXPECT_TRUE(screen.isListState());
  EXPECT_TRUE(screen.mainView()->isHidden());
  EXPECT_EQ(screen.selectCountLabel()->text().contains("Items"), true);
  clickCheckBox(rowOf(keep));
  EXPECT_FALSE(screen.valueArr()[rowOf(keep)]->isSelect);
  EXPECT_EQ(screen.aSelectAllState(), 1);
  EXPECT_EQ(screen.selectAllButton()->imageName(ImageStateButton::kNormal), "checkbox_election");

  const QStringList rounds = eraseAndWait();
  ASSERT_TRUE(screen.fileEraserSuccessVC());
  EXPECT_FALSE(screen.fileEraserFailVC());
  // Run list: report, data, sub, empty (any order inside the folder), Project, one.txt: 6 items.
  ASSERT_FALSE(rounds.isEmpty());
  for (const QString& r : rounds) EXPECT_TRUE(r.endsWith(" of 6 items")) << r.toStdString();
  EXPECT_EQ(screen.eraserTimeR() >= 0, true);

  // The list stays in view behind the result until OK; then it empties and the drop area returns.
  EXPECT_TRUE(screen.isListState());
  EXPECT_FALSE(screen.valueArr().isEmpty());
  QTest::mouseClick(screen.fileEraserSuccessVC()->sussViewOkBut(), Qt::LeftButton);
  EXPECT_TRUE(screen.valueArr().isEmpty());
  EXPECT_FALSE(screen.isListState());
  EXPECT_FALSE(screen.mainView()->isHidden());
  EXPECT_FALSE(exists(folder));
  EXPECT_FALSE(exists(one));
  ASSERT_TRUE(exists(keep));
  EXPECT_EQ(readAll(keep), keepBytes);
  // srm at the level's flags, handed the three files with content between them; its processes
  // serve one file after another (at most one per file in hand at once), never one per file.
  const QStringList srmCalls = QString::fromUtf8(readAll(srmLog)).split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(srmCalls.isEmpty());
  EXPECT_LT(srmCalls.size(), 3) << srmCalls.join(", ").toStdString();
  for (const QString& call : srmCalls) EXPECT_EQ(call, "-fmvrz --batch");
  EXPECT_EQ(readAll(srmRecords).count('\0'), 3);

  // The history: one shredding run, caption and one line per ticked item, in list order.
  const auto runs = DoDataBase::returnDoDataBase()->getAllDataWithKey("WipeFile");
  ASSERT_EQ(runs.size(), 1);
  EXPECT_EQ(runs[0].first, "2026-03-14 09-26-53");
  const QVector<HistoryLine> expected{{"Items", "Erasure Standard", "Result"},
                                      {folder, "DoD 5220.22-M ECE", "Erased"},
                                      {one, "DoD 5220.22-M ECE", "Erased"}};
  EXPECT_EQ(runs[0].second, expected);
  EXPECT_EQ(PublicUtilities::getUpDataHistoryStr("WipeFileHistory").toString(), "1");
  EXPECT_EQ(screen.historyButton()->imageName(ImageStateButton::kNormal), "ic_history");

  // The history panel lists it newest first (after an older run) and exports the golden page.
  DoDataBase::returnDoDataBase()->setClockForTesting([] { return QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0)); });
  DoDataBase::returnDoDataBase()->writeWipeVolumesOrFree("Old", "Erased", true);
  QTest::mouseClick(screen.historyButton(), Qt::LeftButton);
  EXPECT_EQ(screen.historyButton()->imageName(ImageStateButton::kNormal), "ic_nohistory");
  HistoryViewController* history = screen.historyVC();
  ASSERT_TRUE(history);
  EXPECT_FALSE(screen.historyView()->isHidden());
  EXPECT_EQ(screen.historyView()->pos(), QPoint(0, 0));
  EXPECT_EQ(history->historyAllArr(), (QStringList{"2026-03-14 09-26-53", "2025-01-01 00-00-00"}));
  const QString exported = path("export/ErasureHistory");
  QDir().mkpath(path("export"));
  // The page is written as the user (alice, 1000), into a folder of hers.
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  ASSERT_EQ(::chown(QFile::encodeName(path("export")).constData(), 1000, 1000), 0);
  history->setSavePathChooser([&](QWidget*, const QString&, const QString&) { return exported; });
  history->clickExportWithDate(history->historyAllArr().first());
  QByteArray golden = readAll(QStringLiteral(ORVELLE_TEST_DATA "/golden-shredder-run.html"));
  golden.replace("@ROOT@", dir.path().toUtf8());
  EXPECT_EQ(readAll(exported + ".html"), golden);
  QTest::mouseClick(history->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(screen.historyView()->isHidden());
}

TEST_F(ScreenRoad, AnItemThatCannotBeRemovedEndsOnTheFailureDialog) {
  const QString locked = path("locked");
  const QString stuck = locked + "/stuck.txt";
  const QString fine = path("fine.txt");
  write(stuck, QByteArray(2000, 's'));
  write(fine, QByteArray(2000, 'f'));
  const bool immutable = setImmutable(locked, true);
  // Without an immutable attribute on this file system, an srm that always fails does the same.
  if (!immutable) screen.setSrmPathForTesting("/bin/false");
  struct Unlock {
    QString p;
    ~Unlock() { setImmutable(p, false); }
  } unlock{locked};

  screen.viewDragAction({stuck, fine});
  eraseAndWait();
  ASSERT_TRUE(screen.fileEraserFailVC());
  EXPECT_FALSE(screen.fileEraserSuccessVC());
  EXPECT_TRUE(screen.fileEraserFailVC()->failNode()->isHidden());  // not cancelled
  EXPECT_TRUE(exists(stuck));
  EXPECT_FALSE(screen.valueArr().isEmpty());
  QTest::mouseClick(screen.fileEraserFailVC()->failViewOkBut(), Qt::LeftButton);
  EXPECT_TRUE(screen.valueArr().isEmpty());
  const auto runs = DoDataBase::returnDoDataBase()->getAllDataWithKey("WipeFile");
  ASSERT_EQ(runs.size(), 1);
  ASSERT_EQ(runs[0].second.size(), 3);
  EXPECT_EQ(runs[0].second[1].result, "Failed");
  EXPECT_EQ(runs[0].second[2].result, immutable ? "Erased" : "Failed");
}

// srm removes only the chosen name of a file with other hard links; its data stays under the other
// names, so neither the file nor a folder that held one is reported erased.
TEST_F(ScreenRoad, HardLinkedFilesAreReportedNotErasedWithTheReason) {
  const QString linked = path("linked.txt");
  const QString folder = path("Folder");
  const QString inFolder = folder + "/inner.txt";
  const QString plain = path("plain.txt");
  write(linked, QByteArray(3000, 'l'));
  write(inFolder, QByteArray(3000, 'i'));
  write(plain, QByteArray(3000, 'p'));
  ASSERT_EQ(::link(QFile::encodeName(linked).constData(), QFile::encodeName(path("other-name")).constData()), 0);
  ASSERT_EQ(::link(QFile::encodeName(inFolder).constData(), QFile::encodeName(path("inner-other")).constData()), 0);

  screen.viewDragAction({linked, folder, plain});
  eraseAndWait();
  EXPECT_EQ(readAll(path("other-name")), QByteArray(3000, 'l'));
  EXPECT_EQ(readAll(path("inner-other")), QByteArray(3000, 'i'));
  ASSERT_TRUE(screen.fileEraserFailVC());
  const QString reasons = screen.fileEraserFailVC()->reasons()->text();
  EXPECT_FALSE(screen.fileEraserFailVC()->reasons()->isHidden());
  EXPECT_TRUE(reasons.contains("linked.txt: Not erased: other hard links keep its data")) << reasons.toStdString();
  EXPECT_TRUE(reasons.contains("Folder: Not erased: other hard links keep data of files in it")) << reasons.toStdString();
  EXPECT_FALSE(reasons.contains("plain.txt"));

  const auto runs = DoDataBase::returnDoDataBase()->getAllDataWithKey("WipeFile");
  ASSERT_EQ(runs.size(), 1);
  QMap<QString, QString> results;
  for (const HistoryLine& line : runs[0].second) results[line.items] = line.result;
  EXPECT_EQ(results.value(linked), "Not erased: other hard links keep its data");
  EXPECT_EQ(results.value(folder), "Not erased: other hard links keep data of files in it");
  EXPECT_EQ(results.value(plain), "Erased");
}

// An item swapped for a link, or moved away, after it was chosen is left alone, and its row says
// why rather than a bare "Failed" (or "Erased" for a path that is merely empty now).
TEST_F(ScreenRoad, AnItemChangedSinceItWasChosenIsLeftAloneAndSaysSo) {
  const QString swapped = path("swapped.txt"), moved = path("moved.txt"), plain = path("plain.txt");
  const QString replaced = path("replaced.txt");
  const QString outside = path("outside.txt"), away = path("away.txt");
  for (const QString& f : {swapped, moved, plain, replaced}) write(f, QByteArray(3000, 'c'));
  write(outside, "someone else's data");
  screen.viewDragAction({swapped, moved, plain, replaced});
  ASSERT_TRUE(ScreenTest::waitFor([&] { return screen.valueArr().size() == 4; }));
  // Set aside: the link gets an inode number of its own.
  ASSERT_TRUE(QFile::rename(swapped, path("swapped.old")));
  ASSERT_TRUE(QFile::link(outside, swapped));
  // Removed: the link may well get the file's freed inode number.
  ASSERT_TRUE(QFile::remove(replaced));
  ASSERT_TRUE(QFile::link(outside, replaced));
  ASSERT_TRUE(QFile::rename(moved, away));

  eraseAndWait();
  EXPECT_EQ(readAll(outside), "someone else's data");
  EXPECT_EQ(readAll(away), QByteArray(3000, 'c'));
  EXPECT_EQ(readAll(path("swapped.old")), QByteArray(3000, 'c'));
  EXPECT_TRUE(QFileInfo(swapped).isSymLink());
  ASSERT_TRUE(screen.fileEraserFailVC());
  const QString reasons = screen.fileEraserFailVC()->reasons()->text();
  EXPECT_TRUE(reasons.contains("swapped.txt: Not erased: changed since it was chosen")) << reasons.toStdString();
  EXPECT_TRUE(reasons.contains("moved.txt: Not erased: changed since it was chosen")) << reasons.toStdString();
  const auto runs = DoDataBase::returnDoDataBase()->getAllDataWithKey("WipeFile");
  ASSERT_EQ(runs.size(), 1);
  QMap<QString, QString> results;
  for (const HistoryLine& line : runs[0].second) results[line.items] = line.result;
  EXPECT_EQ(results.value(swapped), "Not erased: changed since it was chosen");
  EXPECT_EQ(results.value(moved), "Not erased: changed since it was chosen");
  EXPECT_EQ(results.value(replaced), "Not erased: changed since it was chosen");
  EXPECT_TRUE(QFileInfo(replaced).isSymLink());
  EXPECT_EQ(results.value(plain), "Erased");
}

TEST_F(ScreenRoad, ARunThatCannotBeRecordedSaysSo) {
  DoDataBase::returnDoDataBase()->setPathForTesting(path("no-such-folder/DataBase.db"));
  struct Restore {
    ~Restore() { DoDataBase::returnDoDataBase()->setPathForTesting({}); }
  } restore;
  write(path("a.txt"), QByteArray(3000, 'a'));
  screen.viewDragAction({path("a.txt")});
  eraseAndWait();
  ASSERT_TRUE(screen.fileEraserSuccessVC());
  EXPECT_FALSE(screen.fileEraserSuccessVC()->note()->isHidden());
  EXPECT_EQ(screen.fileEraserSuccessVC()->note()->text(), DoDataBase::writeFailedText());
}

TEST_F(ScreenRoad, CancelShowsTheFailureDialogWithItsNote) {
  write(path("a.bin"), QByteArray(1 << 20, 'a'));
  screen.viewDragAction({path("a.bin")});
  QTest::mouseClick(screen.eraserFileButton(), Qt::LeftButton);
  QTest::mouseClick(screen.makeSureVC()->okButton(), Qt::LeftButton);
  ASSERT_TRUE(screen.fileEraserProVC());
  QTest::mouseClick(screen.fileEraserProVC()->cancelEraserButton(), Qt::LeftButton);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return screen.fileEraserFailVC() || screen.fileEraserSuccessVC(); }));
  ASSERT_TRUE(screen.fileEraserFailVC());
  EXPECT_FALSE(screen.fileEraserFailVC()->failNode()->isHidden());
  const auto runs = DoDataBase::returnDoDataBase()->getAllDataWithKey("WipeFile");
  ASSERT_EQ(runs.size(), 1);
  // Whatever the cancel reached, the record says what is on disk.
  EXPECT_EQ(runs[0].second[1].result, exists(path("a.bin")) ? "Failed" : "Erased");
}
