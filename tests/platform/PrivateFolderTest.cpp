#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

// The runtime folder holds the single-instance lock and root's records: a folder another user owns
// or can write, a link, or anything but a folder is refused, and a second copy is not let run
// beside the first.
TEST(PrivateFolder, OnlyOurOwnMode700FolderIsUsed) {
  QTemporaryDir top;
  const QString dir = top.path() + "/run";
  const QByteArray d = QFile::encodeName(dir);
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool usable;
  } cases[] = {
      {"missing: made private", [] {}, true},
      {"private folder", [&] { ::mkdir(d.constData(), 0700); }, true},
      {"another user's folder", [&] { ::mkdir(d.constData(), 0700); ASSERT_EQ(::chown(d.constData(), kNobody, kNobody), 0); }, false},
      {"others may enter: made private", [&] { ::mkdir(d.constData(), 0700); ::chmod(d.constData(), 0755); }, true},
      {"others may write", [&] { ::mkdir(d.constData(), 0700); ::chmod(d.constData(), 0733); }, false},
      {"group may write", [&] { ::mkdir(d.constData(), 0700); ::chmod(d.constData(), 0770); }, false},
      {"link to a private folder", [&] { QDir().mkdir(top.path() + "/real"); ::chmod(QFile::encodeName(top.path() + "/real").constData(), 0700); QFile::link(top.path() + "/real", dir); }, false},
      {"link to nowhere", [&] { QFile::link(top.path() + "/nowhere", dir); }, false},
      {"a file", [&] { QFile f(dir); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(dir);
    QDir(dir).removeRecursively();
    QDir(top.path() + "/real").removeRecursively();
    c.plant();
    QString why;
    const int fd = SingleInstance::openPrivateFolder(dir, &why);
    EXPECT_EQ(fd >= 0, c.usable) << why.toStdString();
    if (fd >= 0) {
      struct stat st {};
      ASSERT_EQ(::fstat(fd, &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0700u);
      ::close(fd);
    }
    if (!c.usable) {
      EXPECT_FALSE(why.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(top.path() + "/nowhere"));

    qputenv("ZQ_ORVELLE_RUNTIME_DIR", d);
    SingleInstance first;
    EXPECT_EQ(first.acquire(), c.usable);
    EXPECT_EQ(first.refused(), !c.usable);
    if (!c.usable) {
      // Refused for each copy: never two copies at once.
      SingleInstance second;
      EXPECT_FALSE(second.acquire());
      EXPECT_TRUE(second.refused());
      EXPECT_FALSE(second.error().isEmpty());
    }
    qunsetenv("ZQ_ORVELLE_RUNTIME_DIR");
  }
}

}  // namespace
