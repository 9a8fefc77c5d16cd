// The Disk Copy screen through its public operations, offscreen, with real loop volumes.
#include "CopyDestinationFolder.h"
#include "DiskCopyTestSupport.h"
#include "DiskQueries.h"
#include "DiskCopyViewController.h"
#include "PublicUtilities.h"
#include "LoopVolume.h"
#include "NotificationCenter.h"
#include "TextImageButton.h"
#include "WatchMountUnmount.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace DiskCopyTest;

namespace {

// Builds a drive record by hand for tests that need no real disk. The path serves as both volume
// path and mount point, the type is always ext4, and both size strings come from the numbers
// through the same formatter the screen uses. Nothing checks that free is at most total.
VolumeObj volume(const QString& name, const QString& path, qint64 total, qint64 freeBytes) {
  VolumeObj v;
  v.volumeName = name;
  v.volumePath = v.volumeMountPoint = path;
  v.volumeType = "ext4";
  v.volumeTotalSizeNum = total;
  v.volumeFreeSizeNum = freeBytes;
  v.volumeTotalSize = PublicUtilities::longlongConvertVolSpace(total);
  v.volumeFreeSize = PublicUtilities::longlongConvertVolSpace(freeBytes);
  return v;
}

// One Disk Copy screen wired to test services. Members are constructed in declaration order and
// destroyed in reverse, so the non-blocking dialog runner is in place before the controller exists
// and outlives it.
struct Screen {
  ScopedDialogRunner runner{DialogRunners::nonBlocking};
  DiskCopyViewController screen;
  // A fixed clock for the now service. Destination folder names are built from it, so every copy
  // in a test gets the same time. A second copy therefore collides with the first and receives a
  // numeric suffix.
  QDateTime when{QDate(2026, 3, 14), QTime(9, 26, 53)};
  // Free space reads answer "unknown" unless a test reads the drive itself.
  explicit Screen(std::function<qint64(const QString&)> freeBytes = [](const QString&) { return qint64(-1); }) {
    // Each service is replaced by a stub: opening a URL reports success, and opening a folder does
    // nothing.
    DiskCopyViewController::Services s;
    s.openUrl = [](const QUrl&) { return true; };
    s.openFolder = [](const QString&) {};
    // The lambda captures this and reads when at call time, so a later change to when shows up in
    // later folder names.
    s.now = [this] { return when; };
    s.freeBytes = std::move(freeBytes);
    screen.setServicesForTesting(s);
  }
  // Selects a drive the way a user does. The card button is clicked first, and the volume is then
  // applied as a tile click would apply it. Slot 1 means the source card; any other value means
  // the destination card.
  void pick(quint64 slot, const VolumeObj& v) {
    SelectValueView* view = slot == 1 ? screen.selectFromVC() : screen.selectToVC();
    screen.selectDiskButton(slot, view->selectDiskBut());
    screen.doSelectDiskWithVolume(v);
  }
  // Returns an empty string when no error dialog exists, so comparing it with QString() checks
  // that no dialog is up.
  QString lastError() const { return screen.errorVC() ? screen.errorVC()->errorText() : QString(); }
};

// A loop device formatted as ext4, or as exFAT when asked, and then mounted. If any step fails,
// mountPoint stays empty. Each test asserts on that and prints loop->error().
struct Mounted {
  std::unique_ptr<LoopVolume> loop = std::make_unique<LoopVolume>();
  QString mountPoint;
  explicit Mounted(bool exfat = false) {
    // A loop that could not be set up leaves mountPoint empty; no format or mount is tried.
    if (!loop->ok()) return;
    if (exfat ? loop->format("mkfs.exfat", {"-L", uniqueLabel("EXDST ")})
              : loop->format("mkfs.ext4", {"-q", "-F", "-L", uniqueLabel("SRC ", 16)}))
      mountPoint = exfat ? loop->mountExfat("mnt") : loop->mountExt4("mnt");
  }
  // What the drive picker lists for it.
  VolumeObj asListed() const {
    // A linear search of the picker's own listing by path. A volume not found yields a default
    // record, which the tests catch by comparing volumePath with the mount point.
    for (const VolumeObj& v : SelectDiskViewController::doGetAllVolume())
      if (v.volumePath == mountPoint) return v;
    return {};
  }
};

}  // namespace

// Checks that nothing is selected at start, and that clicking the other card while the popover is
// open only closes it.
TEST(DiskCopyScreen, StartsEmptyAndTheClickOnAnOpenPickerOnlyClosesIt) {
  // A source whose files add up to 600 bytes; what fsck keeps in lost+found is not the user's.
  QTemporaryDir a;
  // The 600 bytes of doc.txt are the only user data. The lost+found entry is written so the test
  // can show that it is left out of the selected size.
  file(a.path() + "/doc.txt", QByteArray(600, 'd'));
  file(a.path() + "/lost+found/#12", QByteArray(100, 'l'));
  // The lambda captures a by reference. The lister is therefore reset at the end of the test,
  // before a goes out of scope.
  SelectDiskViewController::setVolumeListerForTesting(
      [&] { return QList<VolumeObj>{volume("A", a.path(), 100000, 4000), volume("B", "/b", 1000, 900)}; });
  Screen s;
  EXPECT_FALSE(s.screen.cloneButton()->buttonEnabled());
  EXPECT_FALSE(s.screen.lComboBox()->isCanOpen());
  EXPECT_EQ(s.screen.selectFromVC()->nameLabel()->text(), QStringLiteral("Click to Select a Source\u2026"));
  EXPECT_EQ(s.screen.selectToVC()->nameLabel()->text(), QStringLiteral("Click to Select a Destination\u2026"));
  s.screen.selectDiskButton(1, s.screen.selectFromVC()->selectDiskBut());
  ASSERT_TRUE(s.screen.popoverController()->popoverIsVisible());
  // The popover for the source card points its arrow left.
  EXPECT_EQ(s.screen.popoverController()->arrowDirection(), unsigned(kVZArrowLeft));
  // Both listed volumes are offered, because no source is set yet.
  EXPECT_EQ(s.screen.selectDiskVC()->tiles().size(), 2);
  // With the popover open, the destination card's click closes it rather than opening a
  // destination picker.
  s.screen.selectDiskButton(2, s.screen.selectToVC()->selectDiskBut());
  EXPECT_FALSE(s.screen.popoverController()->popoverIsVisible());
  // A tile's click picks its volume and closes the popover.
  s.screen.selectDiskButton(1, s.screen.selectFromVC()->selectDiskBut());
  s.screen.selectDiskVC()->tiles().at(0)->doSelectDisk();
  EXPECT_FALSE(s.screen.popoverController()->popoverIsVisible());
  // "Selected" is what the files take on disk, the measure the space test judges by.
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.usedSize() != -1; }));
  // The expected value is the allocation of doc.txt alone, not its 600-byte length and not the
  // lost+found file.
  EXPECT_EQ(s.screen.usedSize(), allocated(a.path() + "/doc.txt"));
  EXPECT_EQ(s.screen.selectFromVC()->sizeLabel()->text(),
            PublicUtilities::longlongDiskSize(allocated(a.path() + "/doc.txt")) + " selected");
  // Once a source is set, the file chooser can be opened.
  EXPECT_TRUE(s.screen.lComboBox()->isCanOpen());
  // The source is not offered as the destination.
  s.screen.selectDiskButton(2, s.screen.selectToVC()->selectDiskBut());
  // With A as the source, only B remains as a tile.
  ASSERT_EQ(s.screen.selectDiskVC()->tiles().size(), 1);
  EXPECT_EQ(s.screen.selectDiskVC()->tiles().at(0)->volumeObj().volumePath, "/b");
  // The empty lister undoes the override, so later tests do not call a lambda whose directory is
  // gone.
  SelectDiskViewController::setVolumeListerForTesting({});
}

TEST(DiskCopyScreen, TheSourceVolumeIsRefusedAsDestination) {
  Screen s;
  // Both picks carry the same volumePath. The second pick is what must be refused.
  s.pick(1, volume("SRC", "/src", 1000, 400));
  s.pick(2, volume("SRC", "/src", 1000, 400));
  EXPECT_EQ(s.lastError(), QStringLiteral("You can\u2019t select the source drive as the destination drive, just select another drive."));
  // The refused destination is cleared completely: no volume, free size back to -1, and the card
  // shows its placeholder text.
  EXPECT_FALSE(s.screen.toVolume());
  EXPECT_EQ(s.screen.freeSize(), -1);
  EXPECT_EQ(s.screen.selectToVC()->nameLabel()->text(), QStringLiteral("Click to Select a Destination\u2026"));
  // The source pick survives the refusal.
  ASSERT_TRUE(s.screen.fromeVolume());
  EXPECT_EQ(s.screen.selectFromVC()->nameLabel()->text(), "SRC");
  EXPECT_FALSE(s.screen.cloneButton()->buttonEnabled());
}

TEST(DiskCopyScreen, SpaceTestPassesAtExactlyTheNeedAndFailsOneByteBelow) {
  QTemporaryDir src;
  file(src.path() + "/data", QByteArray(10000, 'x'));
  // need is what the file occupies on disk, not its 10000-byte length. For example, with 4096-byte
  // blocks it takes three blocks, which is 12288 bytes.
  const qint64 need = allocated(src.path() + "/data");
  Screen s;
  // The source's own free space is large and plays no part in the test.
  s.pick(1, volume("SRC", src.path(), 1LL << 30, 1LL << 29));
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.usedSize() != -1; }));
  // Free space equal to need passes. The next pick, one byte short, fails, so the test is free >=
  // need.
  s.pick(2, volume("DST", "/dst", 1LL << 30, need));
  EXPECT_TRUE(s.screen.cloneButton()->buttonEnabled());
  EXPECT_FALSE(s.screen.errorView()->isVisibleTo(&s.screen));
  EXPECT_EQ(s.lastError(), QString());
  s.pick(2, volume("DST2", "/dst2", 1LL << 30, need - 1));
  EXPECT_FALSE(s.screen.cloneButton()->buttonEnabled());
  EXPECT_TRUE(s.screen.errorView()->isVisibleTo(&s.screen));
  // After the failed space test, the chooser is at type 1 and cannot be opened.
  EXPECT_EQ(s.screen.lComboBox()->selectType(), 1);
  EXPECT_FALSE(s.screen.lComboBox()->isCanOpen());
  // The destination card shows the error background and the disabled disk icon.
  EXPECT_EQ(s.screen.selectToVC()->bgImage(), "source_error");
  EXPECT_EQ(s.screen.selectToVC()->iconImage(), "ic_disk_disable_100");
  EXPECT_EQ(s.lastError(), "Insufficient disk space on this destination drive, please select another drive.");
  // Clearing the destination re-opens the chooser and greys "Copy Now".
  s.screen.closeDiskValue(2);
  EXPECT_TRUE(s.screen.lComboBox()->isCanOpen());
  EXPECT_FALSE(s.screen.cloneButton()->buttonEnabled());
  // Clearing the source resets the measured size to -1 and closes off the chooser.
  s.screen.closeDiskValue(1);
  EXPECT_EQ(s.screen.usedSize(), -1);
  EXPECT_FALSE(s.screen.lComboBox()->isCanOpen());
}

TEST(DiskCopyScreen, ADropOfClutterOnlyHasNothingToCopy) {
  Screen s;
  QTemporaryDir dir;
  // file() returns the path it wrote, so its result can go straight into the drop list.
  s.screen.selectFromVC()->viewDragAction({file(dir.path() + "/.DS_Store"), file(dir.path() + "/.Trashes/x")});
  // ".Trashes/x" is a path whose name is "x": only the first is clutter by name.
  EXPECT_EQ(s.screen.copyArr()->size(), 1);
  // A fresh screen, so that the first drop does not carry over into this case.
  Screen t;
  // Here the .Trashes folder itself is dropped. Both items are clutter by name, and the copy list
  // ends up empty.
  t.screen.selectFromVC()->viewDragAction({file(dir.path() + "/.DS_Store"), dir.path() + "/.Trashes"});
  EXPECT_TRUE(t.screen.copyArr()->isEmpty());
  // The drop still counts as the source even though nothing in it is copied.
  EXPECT_TRUE(t.screen.isDragValue());
  EXPECT_EQ(t.screen.selectFromVC()->sizeLabel()->text(), "0 files selected");
  // Starting a copy with an empty drop is refused with an error dialog.
  t.screen.doCopyAction();
  EXPECT_EQ(t.lastError(), QStringLiteral("No file/disk has been selected\u2026"));
}

TEST(DiskCopyScreen, ADropTooLargeForTheDestinationIsStopped) {
  Screen s;
  QTemporaryDir dir;
  // The destination has 1000 bytes free, far below the 5000-byte file dropped next.
  s.pick(2, volume("DST", "/dst", 100000, 1000));
  const QString inner = file(dir.path() + "/big/inner.bin", QByteArray(5000, 'x'));
  // section('/', 0, -2) drops the last path component, so the folder big is dropped, not the file
  // inside it.
  s.screen.selectFromVC()->viewDragAction({inner.section('/', 0, -2)});
  // The folder's size is the allocation of its single file.
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.selectFilesSize() == allocated(inner); }));
  EXPECT_FALSE(s.screen.cloneButton()->buttonEnabled());
  EXPECT_TRUE(s.screen.errorView()->isVisibleTo(&s.screen));
}

TEST(DiskCopyScreen, CopyAllFilesFromOneLoopVolumeToAnother) {
  Mounted from, to;
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  file(from.mountPoint + "/Docs/a.txt", "alpha");
  file(from.mountPoint + "/b.bin", QByteArray(100000, 'b'));
  ASSERT_EQ(::symlink("Docs/a.txt", QFile::encodeName(from.mountPoint + "/a-link").constData()), 0);
  Screen s;
  // One volume, one size: the picker shows what diskutil reports on the disk screens, and counts
  // the reserved blocks as free.
  const QString tool = ScreenTest::resourcesDir() + "/diskutil";
  // The tool is copied into the resources directory only when it is not there yet, so later tests
  // reuse the copy.
  if (!QFileInfo::exists(tool)) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVELLE_RESOURCES_DIR "/diskutil"), tool));
  }
  const VolumeObj src = from.asListed(), dst = to.asListed();
  ASSERT_EQ(src.volumePath, from.mountPoint);
  EXPECT_FALSE(src.volumeName.isEmpty());
  // The volume information for the loop's device node is what the picker's total size must match,
  // both as a number and as text.
  const auto info = DiskQueries::getDisjInfo(from.loop->node());
  ASSERT_TRUE(info);
  EXPECT_EQ(src.volumeTotalSizeNum, info->value("TotalSize").toLongLong());
  EXPECT_EQ(src.volumeTotalSize, DiskQueries::byteToSizeWithByte(quint64(info->value("TotalSize").toLongLong())));
  struct statvfs sv {};
  ASSERT_EQ(::statvfs(QFile::encodeName(from.mountPoint).constData(), &sv), 0);
  // The used size is total blocks minus f_bfree, counted in fragment-size units.
  EXPECT_EQ(src.volumeUsedSizeNum, qint64(sv.f_blocks - sv.f_bfree) * qint64(sv.f_frsize));
  s.pick(1, src);
  s.pick(2, dst);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.usedSize() != -1; }));
  // Only the two regular files count. The symlink and lost+found add nothing to the selected size.
  EXPECT_EQ(s.screen.usedSize(), allocated(from.mountPoint + "/Docs/a.txt") + allocated(from.mountPoint + "/b.bin"));
  EXPECT_EQ(s.screen.selectFromVC()->sizeLabel()->text(),
            PublicUtilities::longlongDiskSize(s.screen.usedSize()) + " selected");
  ASSERT_TRUE(s.screen.cloneButton()->buttonEnabled());
  // Copying starts only after the confirm dialog, which appears asynchronously, is accepted. The
  // progress dialog then leaves its Normal face when the run ends.
  s.screen.cloneButtonAction();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.makeSureVC() != nullptr; }));
  s.screen.makeSureVC()->doneButtonAction();
  ASSERT_TRUE(s.screen.copyProgressVC());
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.copyProgressVC()->face() != CopyProgreViewController::Face::Normal; }));
  EXPECT_EQ(s.screen.copyProgressVC()->face(), CopyProgreViewController::Face::Success);
  // On ext4 the time keeps its colons. The time comes from the fixed clock in Screen.
  const QString dest = to.mountPoint + "/Yarrowby(2026-03-14 09:26:53)";
  EXPECT_EQ(s.screen.copyPath(), dest);
  // The negative lookahead drops every entry whose path begins with lost+found, because the copy
  // leaves it out.
  EXPECT_EQ(tree(dest), tree(from.mountPoint).filter(QRegularExpression("^(?!lost\\+found)")));
  EXPECT_TRUE(S_ISLNK(lstatOf(dest + "/a-link").st_mode));
  EXPECT_EQ(s.screen.copyProgressVC()->openUrl(), dest);
  // A second copy in the same second gets its own folder.
  s.screen.cloneButtonAction();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.makeSureVC() != nullptr; }));
  s.screen.makeSureVC()->doneButtonAction();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.copyProgressVC()->face() != CopyProgreViewController::Face::Normal; }));
  EXPECT_EQ(s.screen.copyPath(), dest + " 1");
}

// Names are bytes from the listing to the copy: entries whose names are not valid text (byte 0xFF)
// are listed, counted and copied by their real names, a whole volume and a partly ticked folder
// alike. What could not be copied is named in the end dialog with its reason, and a source with a
// sparse file shows what its files take on disk (the space test's measure) and their length.
TEST(DiskCopyScreen, NamesThatAreNotTextAreCopiedByTheirRealNamesAndFailuresAreNamed) {
  Mounted from, to;
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  const QByteArray root = QFile::encodeName(from.mountPoint);
  // Creates a file by raw byte path with O_EXCL, so the name never passes through QString. A
  // failed ASSERT inside this lambda returns only from the lambda.
  auto rawFile = [](const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
  };
  // Reads a file by raw byte path. On failure it returns "(missing)", so a failed comparison shows
  // that text. AutoCloseHandle makes QFile close the descriptor.
  auto rawRead = [](const QByteArray& path) {
    QFile f;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return QByteArray("(missing)");
    return f.readAll();
  };
  // Each name contains a byte that cannot appear in UTF-8.
  const QByteArray oddFile = "caf\xFF.txt", oddDir = "Dir\xFF", oddInner = "in\xFEner.bin";
  rawFile(root + '/' + oddFile, "odd file");
  ASSERT_EQ(::mkdir((root + '/' + oddDir).constData(), 0755), 0);
  rawFile(root + '/' + oddDir + '/' + oddInner, "odd inner");
  rawFile(root + '/' + oddDir + "/plain.txt", "plain");
  // A device node is never copied: it is the failure the dialog must name.
  ASSERT_EQ(::mknod((root + "/null-dev").constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
  // 8 MiB long, one block of data.
  {
    QFile sparse(from.mountPoint + "/sparse.img");
    // resize sets a length of 8 << 20 bytes without writing them. The four bytes written at offset
    // 0 then occupy one block.
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(8 << 20));
    sparse.write("data");
  }
  ::sync();

  Screen s;
  const QString tool = ScreenTest::resourcesDir() + "/diskutil";
  if (!QFileInfo::exists(tool)) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVELLE_RESOURCES_DIR "/diskutil"), tool));
  }
  s.pick(1, from.asListed());
  s.pick(2, to.asListed());
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.usedSize() != -1; }));
  // The allocation of the odd-named files is read with lstat on their raw byte paths rather than
  // through a QString path. st_blocks counts 512-byte units.
  qint64 taken = 0;
  for (const QByteArray& p : {root + '/' + oddFile, root + '/' + oddDir + '/' + oddInner, root + '/' + oddDir + "/plain.txt"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(p.constData(), &st), 0);
    taken += qint64(st.st_blocks) * 512;
  }
  taken += allocated(from.mountPoint + "/sparse.img");
  EXPECT_EQ(s.screen.usedSize(), taken);
  // The lengths of the three small files are 8, 9 and 5 bytes, plus 8388608 for the sparse file,
  // giving 8388630. The label adds this length because it differs from the allocation.
  const qint64 length = 8 + 9 + 5 + (8 << 20);
  EXPECT_EQ(s.screen.selectFromVC()->sizeLabel()->text(),
            PublicUtilities::longlongDiskSize(taken) + " selected (" + PublicUtilities::longlongDiskSize(length) + " long)");

  // The shared confirm-and-wait sequence. Its ASSERTs leave only the lambda, so a caller that
  // continues after a failure checks the state as it was left.
  auto copyAndWait = [&] {
    ASSERT_TRUE(s.screen.cloneButton()->buttonEnabled());
    s.screen.cloneButtonAction();
    ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.makeSureVC() != nullptr; }));
    s.screen.makeSureVC()->doneButtonAction();
    ASSERT_TRUE(s.screen.copyProgressVC());
    ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.copyProgressVC()->face() != CopyProgreViewController::Face::Normal; }));
  };
  // Copy All Files.
  copyAndWait();
  // The destination is read back as bytes, so the odd names can be joined onto it unchanged.
  const QByteArray dest = QFile::encodeName(s.screen.copyPath());
  EXPECT_EQ(rawRead(dest + '/' + oddFile), "odd file");
  EXPECT_EQ(rawRead(dest + '/' + oddDir + '/' + oddInner), "odd inner");
  EXPECT_EQ(rawRead(dest + '/' + oddDir + "/plain.txt"), "plain");
  // The run ends as Fail because of the device node, even though every file was copied.
  ASSERT_EQ(s.screen.copyProgressVC()->face(), CopyProgreViewController::Face::Fail);
  QListWidget* list = s.screen.copyProgressVC()->failList();
  ASSERT_EQ(list->count(), 1);
  // Each failure is listed as its source path, an em dash and the reason.
  EXPECT_EQ(list->item(0)->text(), from.mountPoint + "/null-dev \u2014 devices and sockets are not copied");
  EXPECT_TRUE(list->isVisibleTo(s.screen.copyProgressVC()));

  // The chooser's tree: the odd folder opened and partly ticked, its odd file alone copied.
  s.screen.copyProgressVC()->closeWindow();
  // Type 1 is selected and the chooser is opened on the same source.
  s.screen.lComboBox()->changeSelectType(1);
  s.screen.doShowSearchView();
  ASSERT_TRUE(s.screen.diskListVC());
  ListFileViewController* chooser = s.screen.diskListVC()->listFileVC();
  FileNodeArray arr = chooser->rootNodeArr();
  ASSERT_TRUE(arr);
  Controller* tree = chooser->controller();
  FileNodePtr folder;
  for (const FileNodePtr& n : *arr) {
    if (n->nativeName == oddDir) folder = n;
    // Only the odd folder is ticked (1); every other root entry is unticked (0).
    tree->changeSelectWithNode(n, n->nativeName == oddDir ? 1 : 0);
  }
  ASSERT_TRUE(folder);
  // The folder's children are listed asynchronously; isListed turns true when the listing is done.
  tree->getNodeListWithFaterNode(folder);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return folder->isListed; }));
  // Every sibling of oddInner is unticked, and each change is passed up to the folder so that its
  // state follows.
  for (const FileNodePtr& c : folder->children)
    if (c->nativeName != oddInner) {
      tree->changeSelectWithNode(c, 0);
      tree->changeFatherNodeSelectStateWithFileNode(c, 0);
    }
  // The folder ends in state 2, with one child ticked and the rest unticked.
  ASSERT_EQ(folder->state, 2);
  struct stat inner {};
  ASSERT_EQ(::lstat((root + '/' + oddDir + '/' + oddInner).constData(), &inner), 0);
  chooser->doneButtonAction();
  // The selection shrinks to the single inner file's allocation.
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.selectFilesSize() == qint64(inner.st_blocks) * 512; }));
  copyAndWait();
  EXPECT_EQ(s.screen.copyProgressVC()->face(), CopyProgreViewController::Face::Success);
  const QByteArray partial = QFile::encodeName(s.screen.copyPath());
  // The same fixed time gives a suffixed folder, different from the first copy's.
  ASSERT_NE(partial, dest);
  EXPECT_EQ(rawRead(partial + '/' + oddDir + '/' + oddInner), "odd inner");
  struct stat st {};
  // The unticked sibling and the unticked root file are absent from the partial copy.
  EXPECT_NE(::lstat((partial + '/' + oddDir + "/plain.txt").constData(), &st), 0);
  EXPECT_NE(::lstat((partial + '/' + oddFile).constData(), &st), 0);
}

TEST(DiskCopyScreen, ChosenFilesThroughTheChooserToAnExfatVolume) {
  // to(true) formats the destination as exFAT.
  Mounted from, to(true);
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  file(from.mountPoint + "/keep.txt", "keep");
  file(from.mountPoint + "/skip.txt", "skip");
  Screen s;
  s.pick(1, from.asListed());
  s.pick(2, to.asListed());
  // Index 1 shows the search button that opens the chooser.
  s.screen.lComboBox()->selectIndex(1);
  EXPECT_TRUE(s.screen.lComboBox()->searchButton()->isVisibleTo(s.screen.lComboBox()));
  s.screen.lComboBox()->searchButtonAction();
  ListFileViewController* list = s.screen.diskListVC()->listFileVC();
  // The tree is reloaded only after the listing reports 100, so the root nodes are complete.
  ASSERT_TRUE(ScreenTest::waitFor([&] { return list->controller()->getProgress() >= 100; }));
  list->reloadTreeList();
  for (const FileNodePtr& n : *list->rootNodeArr())
    if (n->name != "keep.txt") list->changeNodeState(n);
  list->doneButtonAction();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.selectFilesSize() == allocated(from.mountPoint + "/keep.txt"); }));
  // The chooser is either gone or closed after Done.
  EXPECT_TRUE(s.screen.diskListVC() == nullptr || s.screen.diskListVC()->isDialogClosed());
  // The source card names the count of chosen items.
  EXPECT_EQ(s.screen.selectFromVC()->nameLabel()->text(), "1 files/folders");
  ASSERT_TRUE(s.screen.cloneButton()->buttonEnabled());
  s.screen.cloneButtonAction();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.makeSureVC() != nullptr; }));
  s.screen.makeSureVC()->doneButtonAction();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.copyProgressVC()->face() != CopyProgreViewController::Face::Normal; }));
  EXPECT_EQ(s.screen.copyProgressVC()->face(), CopyProgreViewController::Face::Success);
  // exFAT takes no colons in names: the time is written with dots there.
  const QString dest = to.mountPoint + "/Yarrowby(2026-03-14 09.26.53)";
  EXPECT_EQ(s.screen.copyPath(), dest);
  EXPECT_EQ(tree(dest), QStringList({"keep.txt"}));
}

TEST(DiskCopyScreen, ADestinationThatCannotTakeTheFolderFallsBackToTheUsersDesktop) {
  QTemporaryDir src;
  file(src.path() + "/doc.txt", "doc");
  Screen s;
  // The home is reachable by its user, as a real one is: the copy into it is written as them.
  QString up = ScreenTest::home();
  // The home directory and its two parents are given mode 0755, one level per pass, so the user
  // can reach the home.
  for (int level = 0; level < 3; ++level, up = QFileInfo(up).path()) ::chmod(QFile::encodeName(up).constData(), 0755);
  for (const QString& mine : {ScreenTest::home(), ScreenTest::home() + "/Desktop"})
    ASSERT_EQ(::chown(QFile::encodeName(mine).constData(), 1000, 1000), 0);
  // The destination's mount point does not exist, which sends the copy to the Desktop.
  s.pick(2, volume("GONE", src.path() + "/no-such-volume", 100000, 100000));
  s.screen.selectFromVC()->viewDragAction({src.path() + "/doc.txt"});
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.selectFilesSize() == allocated(src.path() + "/doc.txt"); }));
  s.screen.cloneButtonAction();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.makeSureVC() != nullptr; }));
  s.screen.makeSureVC()->doneButtonAction();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.copyProgressVC()->face() != CopyProgreViewController::Face::Normal; }));
  const QString dest = ScreenTest::home() + "/Desktop/Yarrowby(2026-03-14 09:26:53)";
  EXPECT_EQ(s.screen.copyPath(), dest);
  EXPECT_EQ(s.screen.copyProgressVC()->face(), CopyProgreViewController::Face::Success);
  EXPECT_TRUE(s.screen.copyProgressVC()->openLabel()->text().contains("on your Desktop"));
  EXPECT_TRUE(s.screen.copyProgressVC()->openLabel()->text().contains(dest));
  EXPECT_EQ(read(dest + "/doc.txt"), "doc");
  EXPECT_EQ(lstatOf(dest).st_uid, 1000u);
  EXPECT_EQ(lstatOf(dest + "/doc.txt").st_uid, 1000u);
  // The home persists between tests, so the copied folder is removed here.
  QDir(dest).removeRecursively();
}

// The drive cannot take the copy and the Desktop's volume has too little room for it: the copy is
// refused before anything is written there, rather than filling the user's home to its last block.
TEST(DiskCopyScreen, ADesktopFallbackThatDoesNotFitIsRefusedBeforeWriting) {
  QTemporaryDir src;
  // The source is a 24 MiB file, larger than the 16 MiB volume created next.
  file(src.path() + "/big.bin", QByteArray(24 << 20, 'b'));
  LoopVolume desk(16LL << 20);
  ASSERT_TRUE(desk.ok()) << desk.error().toStdString();
  ASSERT_TRUE(desk.format("mkfs.ext4", {"-q", "-F", "-L", uniqueLabel("DESK ", 16)}));
  const QString mp = desk.mountExt4("mnt");
  ASSERT_FALSE(mp.isEmpty()) << desk.error().toStdString();
  const QString desktop = ScreenTest::home() + "/Desktop";
  QDir().mkpath(desktop);
  // The small volume is bind-mounted over the Desktop, so the Desktop's free space is the
  // volume's.
  ASSERT_EQ(::mount(QFile::encodeName(mp).constData(), QFile::encodeName(desktop).constData(), nullptr, MS_BIND, nullptr), 0);
  // Gone on every path, before the volume itself.
  const std::unique_ptr<void, std::function<void(void*)>> unbind(
      reinterpret_cast<void*>(1), [desktop](void*) { ::umount2(QFile::encodeName(desktop).constData(), MNT_DETACH); });
  // The listing and free space are taken before the run, so the test can prove that nothing was
  // written.
  const QStringList before = QDir(mp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  const qint64 freeBefore = freeBytes(mp);

  Screen s;
  // The missing drive reports plenty of free space, so the drive's space test passes and the
  // Desktop check is reached.
  s.pick(2, volume("GONE", src.path() + "/no-such-volume", 1LL << 30, 1LL << 30));
  s.screen.selectFromVC()->viewDragAction({src.path() + "/big.bin"});
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.selectFilesSize() > 0; }));
  // The copy is started directly, without the confirm dialog.
  s.screen.beginToCopyFiles();
  EXPECT_TRUE(s.lastError().contains("does not fit on your Desktop")) << s.lastError().toStdString();
  EXPECT_TRUE(s.lastError().contains("Nothing was copied"));
  // The refusal comes before any progress dialog is created.
  EXPECT_FALSE(s.screen.copyProgressVC());
  EXPECT_EQ(QDir(mp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
  EXPECT_EQ(freeBytes(mp), freeBefore);
}

// A drive unmounted after it was picked: its mount point is now a folder of another disk, and the
// copy must not go there. The run is refused with a clear text and nothing is created.
TEST(DiskCopyScreen, ADestinationUnmountedAfterItWasPickedIsRefused) {
  QTemporaryDir src;
  file(src.path() + "/doc.txt", "doc");
  Mounted to;
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  Screen s;
  const VolumeObj dst = to.asListed();
  // A non-zero device id is recorded at listing. The screen needs it to notice that the mount
  // point no longer holds this drive.
  ASSERT_NE(dst.mountDevice, 0u);
  s.pick(2, dst);
  s.screen.selectFromVC()->viewDragAction({src.path() + "/doc.txt"});
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.selectFilesSize() == allocated(src.path() + "/doc.txt"); }));
  // The drive is unmounted after the pick and the drop, just before the copy starts.
  ASSERT_TRUE(to.loop->unmount(to.mountPoint));
  s.screen.beginToCopyFiles();
  EXPECT_EQ(s.lastError(), "The destination drive is no longer mounted. Please select a destination drive again.");
  EXPECT_FALSE(s.screen.copyProgressVC());
  // The destination is cleared after the refusal.
  EXPECT_FALSE(s.screen.toVolume());
  // The mount point, now a plain folder on the underlying disk, stays empty.
  EXPECT_TRUE(QDir(to.mountPoint).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  // The Desktop fallback is not used either.
  EXPECT_FALSE(QFileInfo::exists(ScreenTest::home() + "/Desktop/Yarrowby(2026-03-14 09:26:53)"));
}

// After a source that did not fit, a source that fits is judged on its own: no second notice.
TEST(DiskCopyScreen, TheSpaceTestJudgesOnlyTheNewSource) {
  QTemporaryDir big, small;
  file(big.path() + "/big", QByteArray(64000, 'b'));
  file(small.path() + "/small", "s");
  Screen s;
  // The destination has 16384 bytes free. The 64000-byte source fails against it; the one-byte
  // source fits.
  s.pick(2, volume("DST", "/dst", 1LL << 30, 16384));
  s.pick(1, volume("BIG", big.path(), 1LL << 30, 1LL << 29));
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.usedSize() != -1; }));
  EXPECT_EQ(s.lastError(), "Insufficient disk space on this destination drive, please select another drive.");
  // closeDialog defers deletion. Sending DeferredDelete events destroys the dialog now, so
  // errorVC() reads null.
  s.screen.errorVC()->closeDialog();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(s.screen.errorVC());
  // Picking the fitting source must not bring the earlier notice back.
  s.pick(1, volume("SMALL", small.path(), 1LL << 30, 1LL << 29));
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.usedSize() != -1; }));
  EXPECT_FALSE(s.screen.errorVC());
  EXPECT_TRUE(s.screen.cloneButton()->buttonEnabled());
  EXPECT_FALSE(s.screen.errorView()->isVisibleTo(&s.screen));
}

TEST(DiskCopyScreen, CancelInTheProgressDialogStopsTheRun) {
  QTemporaryDir src, dst;
  file(src.path() + "/a.bin", QByteArray(4 * 1024 * 1024, 'a'));
  Screen s;
  // The destination's reported free space is far beyond the 4 MiB source.
  s.pick(2, volume("DST", dst.path(), 1LL << 40, 1LL << 39));
  s.screen.selectFromVC()->viewDragAction({src.path() + "/a.bin"});
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.selectFilesSize() > 0; }));
  // The copy is started directly, without the confirm dialog.
  s.screen.beginToCopyFiles();
  // The chunk hook is set to an empty function.
  s.screen.doCopy()->setChunkHookForTesting({});
  // Cancel is pressed as soon as the run starts, so the stop is set while the copy is still going.
  s.screen.copyProgressVC()->cancelButtonAction();
  EXPECT_EQ(s.screen.copyProgressVC()->face(), CopyProgreViewController::Face::Fail);
  EXPECT_EQ(s.screen.copyProgressVC()->errorLable()->text(), "You have stopped the copying process.");
  // After the worker finishes, the stop message is still shown; the end of the run does not
  // overwrite it.
  s.screen.doCopy()->waitForDone();
  EXPECT_EQ(s.screen.copyProgressVC()->errorLable()->text(), "You have stopped the copying process.");
}

TEST(DiskCopyScreen, DestinationFolderNames) {
  // Every field is zero-padded to two digits, and the date and time are joined by a space.
  const QString date = CopyDestinationFolder::dateText(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
  EXPECT_EQ(date, "2026-01-02 03:04:05");
  // A root destination gives a single slash, not a doubled one.
  EXPECT_EQ(CopyDestinationFolder::folderPath("/", date), "/Yarrowby(2026-01-02 03:04:05)");
  EXPECT_EQ(CopyDestinationFolder::folderPath("/media/usb", date), "/media/usb/Yarrowby(2026-01-02 03:04:05)");
}

// Copy Some Files: the chooser's ticks are taken, then a ticked folder is swapped for a link to a
// folder holding a file of the same name. The end names it as not copied, never "Copy completed",
// and nothing of the link's folder reaches the copy.
TEST(DiskCopyScreen, ATickedFolderSwappedForALinkIsNamedAsNotCopied) {
  // secret holds a file with the same name as the one inside Photos.
  QTemporaryDir src, secret, dst;
  file(src.path() + "/Photos/p.jpg", "photo");
  file(src.path() + "/notes.txt", "notes");
  file(secret.path() + "/p.jpg", "secret");
  Screen s;
  s.pick(1, volume("SRC", src.path(), 1LL << 30, 1LL << 29));
  s.pick(2, volume("DST", dst.path(), 1LL << 40, 1LL << 39));
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.usedSize() != -1; }));
  s.screen.lComboBox()->selectIndex(1);
  s.screen.lComboBox()->searchButtonAction();
  ASSERT_TRUE(s.screen.diskListVC());
  ListFileViewController* list = s.screen.diskListVC()->listFileVC();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return list->controller()->getProgress() >= 100; }));
  list->reloadTreeList();
  // Both root entries are listed and, with nothing untoggled, both are chosen by Done.
  ASSERT_EQ(list->rootNodeArr()->size(), 2);
  list->doneButtonAction();
  const qint64 chosen = allocated(src.path() + "/Photos/p.jpg") + allocated(src.path() + "/notes.txt");
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.selectFilesSize() == chosen; }));

  const QByteArray photos = QFile::encodeName(src.path() + "/Photos");
  // Photos is moved aside and replaced by a symlink of the same name pointing at secret. This
  // happens after the choice and before the copy.
  ASSERT_EQ(::rename(photos.constData(), (photos + ".was").constData()), 0);
  ASSERT_EQ(::symlink(QFile::encodeName(secret.path()).constData(), photos.constData()), 0);
  ASSERT_TRUE(s.screen.cloneButton()->buttonEnabled());
  s.screen.cloneButtonAction();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.makeSureVC() != nullptr; }));
  s.screen.makeSureVC()->doneButtonAction();
  ASSERT_TRUE(s.screen.copyProgressVC());
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.copyProgressVC()->face() != CopyProgreViewController::Face::Normal; }));

  CopyProgreViewController* end = s.screen.copyProgressVC();
  EXPECT_EQ(end->face(), CopyProgreViewController::Face::Fail);
  EXPECT_NE(end->errorLable()->text(), "Copy completed");
  // Exactly one item is listed: the swapped folder, with its reason.
  ASSERT_EQ(end->failList()->count(), 1);
  EXPECT_EQ(end->failList()->item(0)->text(), src.path() + "/Photos \u2014 changed since it was chosen");
  EXPECT_TRUE(end->failDetailLabel()->text().contains("1 item could not be copied."));
  EXPECT_TRUE(end->failDetailLabel()->text().contains(s.screen.copyPath()));
  // Only notes.txt reaches the copy; nothing from secret is present.
  EXPECT_EQ(tree(s.screen.copyPath()), QStringList({"notes.txt"}));
}

// The destination card follows the drive: a file written to it by someone else, or removed, shows
// in its free space and in the red warning and "Copy Now", whether asked for, on a mount
// notification or by the periodic read while the screen is in view; a drive unmounted meanwhile
// keeps its last reading rather than the free space of the disk under its mount point.
TEST(DiskCopyScreen, TheDestinationCardFollowsTheDrivesFreeSpace) {
  QTemporaryDir src;
  file(src.path() + "/data.bin", QByteArray(8 << 20, 'd'));
  Mounted to;
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  // The screen reads real free space through the support's freeBytes, not the default that returns
  // -1.
  Screen s(&::freeBytes);
  int reads = 0;
  // Counts each completed destination free-space read, so the tests can wait for the next one.
  QObject::connect(&s.screen, &DiskCopyViewController::destinationFreeRead, [&] { ++reads; });
  s.pick(2, to.asListed());
  s.screen.selectFromVC()->viewDragAction({src.path() + "/data.bin"});
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.screen.selectFilesSize() == allocated(src.path() + "/data.bin"); }));
  ASSERT_TRUE(s.screen.cloneButton()->buttonEnabled());
  ASSERT_TRUE(s.screen.errorView()->isHidden());

  const QString filler = to.mountPoint + "/filler";
  // Written out, so that the free space counts it (and, removed, no longer does).
  auto flush = [&] {
    // syncfs on the mount point's directory flushes that filesystem alone.
    const int fd = ::open(QFile::encodeName(to.mountPoint).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::syncfs(fd);
    ::close(fd);
  };
  auto fill = [&] {
    // Leaves half of what the copy needs.
    const qint64 room = ::freeBytes(to.mountPoint) - s.screen.selectFilesSize() / 2;
    file(filler, QByteArray(room, 'f'));
    flush();
  };
  auto unfill = [&] {
    QFile::remove(filler);
    flush();
  };
  // Records the read count, triggers a read by the given means, and waits until at least one more
  // read has come back.
  auto read = [&](const std::function<void()>& how) {
    const int before = reads;
    how();
    ASSERT_TRUE(ScreenTest::waitFor([&] { return reads > before; }));
  };
  // Compares the card, the warning, "Copy Now" and the chooser against the free space measured
  // now.
  auto shows = [&](bool enough) {
    const qint64 now = ::freeBytes(to.mountPoint);
    EXPECT_EQ(s.screen.freeSize(), now);
    EXPECT_EQ(s.screen.selectToVC()->sizeLabel()->text(), DiskQueries::byteToSizeWithByte(quint64(now)) + " free");
    EXPECT_EQ(s.screen.errorView()->isHidden(), enough);
    EXPECT_EQ(s.screen.cloneButton()->buttonEnabled(), enough);
    EXPECT_EQ(s.screen.lComboBox()->isCanOpen(), enough);
  };
  fill();
  read([&] { s.screen.refreshDestinationFree(); });
  shows(false);
  unfill();
  // A mount notification alone triggers a read.
  read([&] { NotificationCenter::defaultCenter()->post(QString::fromLatin1(MCVolumeMountNotification), nullptr); });
  shows(true);
  // No dialog comes up for a change nobody asked about.
  EXPECT_FALSE(s.screen.errorVC());

  // The periodic read runs only while the screen is shown, so the test shortens the interval and
  // shows the screen.
  s.screen.setFreeRefreshIntervalForTesting(20);
  s.screen.resize(720, 600);
  s.screen.show();
  fill();
  // Reads do not overlap: the second one to come back after the fill was started after it.
  const int afterFill = reads;
  // Two reads past the count taken after the fill are awaited.
  ASSERT_TRUE(ScreenTest::waitFor([&] { return reads >= afterFill + 2; }));
  shows(false);
  s.screen.hide();

  // The label from the last reading, when space was short, is kept for comparison.
  const QString before = s.screen.selectToVC()->sizeLabel()->text();
  unfill();
  // The filler is removed, then the drive is unmounted. A read that followed the mount point would
  // now see the underlying disk's free space.
  ASSERT_TRUE(to.loop->unmount(to.mountPoint));
  read([&] { s.screen.refreshDestinationFree(); });
  // The label keeps its last reading, and the warning stays shown.
  EXPECT_EQ(s.screen.selectToVC()->sizeLabel()->text(), before);
  EXPECT_FALSE(s.screen.errorView()->isHidden());
}
