#include "Ext4ReservePool.h"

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
  // In a folder others may enter, even a regular record is not used.
  QFile::remove(record);
  QFile::copy(target, record);
  ::chmod(QFile::encodeName(top.path()).constData(), 0755);
  EXPECT_EQ(Ext4ReservePool::restoreRecorded(), 0);
  EXPECT_EQ(readAll(record), "loop0 100\n");
  Ext4ReservePool::setRecordPathForTesting({});
}

}  // namespace
