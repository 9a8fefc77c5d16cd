// What the sheet shows is what goes: a related item is named by its real bytes from the search to
// the removal, and taken only while it is the object the search found.
#include "Fixture.h"
#include "Recorder.h"
#include "RelatedAppFilesScanner.h"
#include "UninstallCatalog.h"
#include "UninstallFs.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ExecutorTest;

bool existsRaw(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0;
}

void writeRaw(const QByteArray& path, const QByteArray& bytes = "prefs") {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path.constData();
  EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
  ::close(fd);
}

// A program folder of the user's, ready to go first in its group.
AMAppItemPtr programFolder(Fixture& fx, const QString& name) {
  auto app = std::make_shared<AMAppItem>();
  app->name = name;
  app->bundleID = name.toLower();
  app->kind = AppKind::Standalone;
  app->path = fx.home + "/Applications/" + name;
  fx.write(app->path + "/run");
  return app;
}

AMAppItemPtr itemAt(const AMAppGroup& group, const QString& path) {
  for (const AMAppItemPtr& item : group)
    if (item->path == path) return item;
  return nullptr;
}

TEST(Names, TextCarriesTheBytesBothWays) {
  const struct {
    QByteArray raw;
    bool valid;  // valid UTF-8: shown as it reads
  } rows[] = {{"plain", true},
              {"caf\xc3\xa9", true},
              {"\xf0\x9f\x98\x80", true},
              // U+1F4A9: its low surrogate (U+DCA9) reads like the code of the byte 0xA9.
              {"\xf0\x9f\x92\xa9", true},
              {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF, the last code point
              {"MyTool\xff", false},
              {"\xed\xa0\x80", false},
              {"a\xc3", false},
              {"\xc0\xaf", false},
              {"\xf0\x9f\x98\x80\xfe", false},
              {"\xf4\x8f\xbf\xbf\xff", false},
              {"\xf4\x90\x80\x80", false}};  // past U+10FFFF
  for (const auto& r : rows) {
    const QString text = UninstallFs::decodePath(r.raw);
    EXPECT_EQ(UninstallFs::encodePath(text), r.raw) << r.raw.toHex().constData();
    EXPECT_EQ(UninstallFs::shown(text).contains(QChar::ReplacementCharacter), !r.valid) << r.raw.toHex().constData();
    EXPECT_EQ(text == QString::fromUtf8(r.raw), r.valid) << r.raw.toHex().constData();
  }
  // The bytes of the replacement character itself name another file.
  EXPECT_NE(UninstallFs::decodePath("MyTool\xff"), UninstallFs::decodePath("MyTool\xef\xbf\xbd"));
}

// ~/.config/MyTool\xff is shown with a replacement character and removed by its own name; the
// folder whose name is that replacement character's bytes, unticked, stays.
TEST(Names, NonUtf8RelatedFolderIsRemovedByItsRealName) {
  Fixture fx("bytes");
  const QByteArray config = QFile::encodeName(fx.home) + "/.config/";
  const QByteArray raw = config + "MyTool\xff";
  const QByteArray lookalike = config + "MyTool\xef\xbf\xbd";
  for (const QByteArray& dir : {raw, lookalike}) {
    ASSERT_EQ(::mkdir(dir.constData(), 0755), 0);
    writeRaw(dir + "/prefs");
  }
  const AMAppItemPtr app = programFolder(fx, "MyTool");
  AMAppGroup group = RelatedAppFilesScanner::relatedFilesToApplication(app);
  const AMAppItemPtr item = itemAt(group, UninstallFs::decodePath(raw));
  const AMAppItemPtr other = itemAt(group, UninstallFs::decodePath(lookalike));
  ASSERT_TRUE(item);
  ASSERT_TRUE(other);
  EXPECT_EQ(item->name, QStringLiteral("MyTool\uFFFD"));
  EXPECT_EQ(item->sizeBytes, 5u);
  group.removeAll(other);

  Recorder rec;
  runExecutor({group}, rec);
  EXPECT_TRUE(rec.failed.isEmpty()) << rec.failed.join(", ").toStdString();
  EXPECT_TRUE(rec.done.contains(item->path));
  EXPECT_FALSE(existsRaw(raw));
  EXPECT_TRUE(existsRaw(lookalike + "/prefs"));
}

// A user's desktop entry whose file name is not valid UTF-8 is listed, and goes by that name.
TEST(Names, NonUtf8DesktopEntryIsListedAndRemoved) {
  Fixture fx("entrybytes");
  const QByteArray entry = QFile::encodeName(fx.locations.applicationDirs.at(0)) + "/caf\xe9.desktop";
  writeRaw(entry, "[Desktop Entry]\nType=Application\nName=Cafe Notes\nExec=/nonexistent/cafe\n");
  AMAppItemPtr row;
  for (const AMAppItemPtr& item : UninstallCatalog::applications())
    if (item->name == "Cafe Notes") row = item;
  ASSERT_TRUE(row);
  EXPECT_EQ(UninstallFs::encodePath(row->path), entry);
  EXPECT_EQ(UninstallFs::shown(row->bundleID), QStringLiteral("caf\uFFFD"));

  Recorder rec;
  runExecutor({RelatedAppFilesScanner::relatedFilesToApplication(row)}, rec);
  EXPECT_EQ(rec.done, QStringList{row->path});
  EXPECT_FALSE(existsRaw(entry));
}

// Between the sheet and the removal a related folder is swapped for a link to a folder of the
// machine, or goes away: the item stays, reported as changed, and nothing else is touched.
TEST(Chosen, RelatedItemChangedAfterTheSearchStaysReportedAsChanged) {
  Fixture fx("swap");
  const QString outside = fx.root + "/outside";
  fx.write(outside + "/keep");
  const AMAppItemPtr app = programFolder(fx, "Swapped");
  const QString swapped = fx.home + "/.config/Swapped";
  const QString vanished = fx.home + "/.cache/Swapped";
  fx.write(swapped + "/prefs");
  fx.write(vanished + "/blob");
  const AMAppGroup group = RelatedAppFilesScanner::relatedFilesToApplication(app);
  ASSERT_TRUE(itemAt(group, swapped));
  ASSERT_TRUE(itemAt(group, vanished));

  ASSERT_EQ(::rename(QFile::encodeName(swapped).constData(), QFile::encodeName(swapped + ".aside").constData()), 0);
  fx.link(outside, swapped);
  ASSERT_TRUE(runTool("/bin/rm", {"-rf", "--", vanished}));

  Recorder rec;
  runExecutor({group}, rec);
  EXPECT_EQ(rec.done, QStringList{app->path});
  EXPECT_EQ(rec.failed, (QStringList{swapped, vanished}));
  // The reason only: the line that shows it names the item's path before it.
  for (const QString& p : {swapped, vanished})
    EXPECT_EQ(itemAt(group, p)->failure, "changed since it was chosen; left alone");
  EXPECT_TRUE(UninstallFs::isLink(swapped));
  EXPECT_TRUE(fx.exists(outside + "/keep"));
  EXPECT_TRUE(fx.exists(swapped + ".aside/prefs"));
}

}  // namespace
