#include "Ext4ReservePool.h"
#include "LoopVolume.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The record of emptied pools is read at every start: one that is not a regular file of root's
// private folder is refused where it stands (a FIFO never waited on, a link never followed), and
// nothing is written from it or over it.
TEST(PoolRecord, OnlyARegularFileInAPrivateFolderIsRead) {
  QTemporaryDir top;
  const QString record = top.path() + "/ext4-reserved-clusters";
  const QString target = top.path() + "/target";
  {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("loop0 100\n");
  }
  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(record).constData(), 0600), 0); }},
      {"link to a record", [&] { ASSERT_TRUE(QFile::link(target, record)); }},
  };
  Ext4ReservePool::setRecordPathForTesting(record);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(record);
    c.plant();
    EXPECT_EQ(Ext4ReservePool::restoreRecorded(), 0);  // returns: a FIFO would hang here
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(record).constData(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
    EXPECT_EQ(readAll(target), "loop0 100\n");
  }
  // In a folder others may write, even a regular record is not used.
  QFile::remove(record);
  QFile::copy(target, record);
  ::chmod(QFile::encodeName(top.path()).constData(), 0777);
  EXPECT_EQ(Ext4ReservePool::restoreRecorded(), 0);
  EXPECT_EQ(readAll(record), "loop0 100\n");
  Ext4ReservePool::setRecordPathForTesting({});
}

}  // namespace

namespace {

// A record says what to put back after a run that ended early; only a number the volume can have
// had is written: never more than the pool the kernel gives it, and nothing on a file system whose
// pool is always empty.
TEST(PoolRecord, OnlyAValueTheVolumeHadIsPutBack) {
  QTemporaryDir top;
  const QString record = top.path() + "/ext4-reserved-clusters";
  Ext4ReservePool::setRecordPathForTesting(record);
  struct Case {
    const char* what;
    const char* mkfs;
    qint64 recorded;  // -1: the volume's own pool as it was at mount
    bool putBack;
  } cases[] = {
      {"its own pool", "mkfs.ext4", -1, true},
      {"more than the volume ever had", "mkfs.ext4", 999999999999, false},
      {"a pool on a file system without one", "mkfs.ext3", 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopVolume v(64LL * 1024 * 1024);
    ASSERT_TRUE(v.ok()) << v.error().toStdString();
    ASSERT_TRUE(v.format(c.mkfs, {"-q"})) << v.error().toStdString();
    ASSERT_FALSE(v.mountExt4("m").isEmpty()) << v.error().toStdString();
    const std::optional<qint64> atMount = Ext4ReservePool::read(v.name());
    ASSERT_TRUE(atMount);
    const qint64 recorded = c.recorded < 0 ? *atMount : c.recorded;
    ASSERT_TRUE(Ext4ReservePool::write(v.name(), 0));
    {
      QFile f(record);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(v.name().toLatin1() + ' ' + QByteArray::number(recorded) + '\n');
    }
    EXPECT_EQ(Ext4ReservePool::restoreRecorded(), c.putBack ? 1 : 0);
    EXPECT_EQ(Ext4ReservePool::read(v.name()), c.putBack ? recorded : 0);
    // Either way the record is done with: it is not retried at every start.
    EXPECT_FALSE(QFile::exists(record));
    Ext4ReservePool::write(v.name(), *atMount);
  }
  Ext4ReservePool::setRecordPathForTesting({});
}

}  // namespace
