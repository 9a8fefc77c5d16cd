#include "CommUti.h"
#include "TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

// While sizes are counted, a second thread swaps a folder on the way to the counted folder and a
// folder inside it for links to a large folder elsewhere: the count never includes a byte from
// there. A file system mounted inside is not counted either.
TEST(SizesAttack, SwappedFoldersAndMountsAreNeverCounted) {
  TestFolder f;
  f.write("outside/big", QByteArray(1 << 20, 'b'));
  QDir().mkpath(f.path("outside/sub"));
  f.write("outside/sub/big", QByteArray(1 << 20, 'b'));
  QDir().mkpath(f.path("p/r/sub"));
  f.write("p/r/a", QByteArray(100, 'a'));
  f.write("p/r/sub/b", QByteArray(10, 'b'));
  QDir().mkpath(f.path("p/r/mnt"));
  const QByteArray mnt = QFile::encodeName(f.path("p/r/mnt"));
  ASSERT_EQ(::mount("tmpfs", mnt.constData(), "tmpfs", 0, "size=4m"), 0);
  struct Unmount {
    QByteArray at;
    ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
  } unmount{mnt};
  f.write("p/r/mnt/m", QByteArray(5000, 'm'));
  EXPECT_EQ(CommUti::sizeOfFileRef(f.path("p/r")), 110u);

  std::atomic_bool stop{false};
  auto flip = [&](const QString& rel) {
    const std::string real = QFile::encodeName(f.path(rel)).toStdString();
    const std::string aside = real + ".aside", tmp = real + ".tmp";
    const std::string target = QFile::encodeName(f.path("outside")).toStdString();
    while (!stop) {
      if (::rename(real.c_str(), aside.c_str()) != 0) break;
      if (::symlink(target.c_str(), tmp.c_str()) == 0) ::rename(tmp.c_str(), real.c_str());
      std::this_thread::yield();
      ::unlink(real.c_str());
      ::rename(aside.c_str(), real.c_str());
    }
  };
  for (const char* rel : {"p", "p/r/sub"}) {
    SCOPED_TRACE(rel);
    stop = false;
    std::thread attacker(flip, QString::fromLatin1(rel));
    for (int i = 0; i < 500; ++i) {
      const uint64_t size = CommUti::sizeOfFileRef(f.path("p/r"));
      // A folder renamed while it is listed may be met twice; a byte from outside is never counted.
      EXPECT_LT(size, 1000u) << "counted through a link, try " << i;
      if (size >= 1000u) break;
    }
    stop = true;
    attacker.join();
  }
}
