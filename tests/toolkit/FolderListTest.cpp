#include "FolderListModel.h"
#include "NativeName.h"

#include "TempDir.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
QStringList namesOf(const FolderListModel& m) {
  QStringList out;
  for (int r = 0; r < m.rowCount(); ++r) out << m.entry(r).name;
  return out;
}
}  // namespace

// A large folder comes in as insertions (no reset while listing), folders first, hidden entries
// and, for a folder chooser, files left out; a link is listed as a link and never followed.
TEST(FolderList, ListsInBatchesFoldersFirstLinksNotFollowed) {
  TestFolder dir;
  for (int i = 0; i < 3000; ++i) dir.write(QStringLiteral("f%1").arg(i, 4, 10, QLatin1Char('0')), QByteArray(i % 7, 'x'));
  QDir(dir.dir.path()).mkpath("zeta");
  QDir(dir.dir.path()).mkpath("Alpha");
  QDir(dir.dir.path()).mkpath("zeta/inside");
  dir.write(".hidden", "h");
  ASSERT_EQ(::symlink("zeta", QFile::encodeName(dir.path("link-to-zeta")).constData()), 0);

  FolderListModel m;
  QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
  m.setFolder(dir.dir.path());
  QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
  QSignalSpy listed(&m, &FolderListModel::listed);
  m.waitForListed();
  EXPECT_EQ(listed.size(), 1);
  EXPECT_EQ(resets.size(), 0);
  EXPECT_GT(inserted.size(), 2);
  ASSERT_EQ(m.rowCount(), 3003);
  EXPECT_EQ(namesOf(m).mid(0, 3), (QStringList{"Alpha", "zeta", "f0000"}));
  EXPECT_FALSE(namesOf(m).contains(".hidden"));
  const int link = m.rowOf("link-to-zeta");
  ASSERT_GE(link, 0);
  EXPECT_FALSE(m.isDir(link));
  EXPECT_EQ(m.index(link, FolderListModel::kKind).data().toString(), "Link");
  EXPECT_EQ(m.index(m.rowOf("zeta"), FolderListModel::kSize).data().toString(), "--");
  EXPECT_EQ(m.filePath(m.rowOf("zeta")), dir.path("zeta"));

  FolderListModel folders;
  folders.setFoldersOnly(true);
  folders.setFolder(dir.dir.path());
  folders.waitForListed();
  EXPECT_EQ(namesOf(folders), (QStringList{"Alpha", "zeta"}));

  // A folder that cannot be listed (a link to one, a missing one) ends its listing with no rows.
  for (const QString& path : {dir.path("link-to-zeta"), dir.path("missing")}) {
    QSignalSpy done(&folders, &FolderListModel::listed);
    folders.setFolder(path);
    folders.waitForListed();
    EXPECT_EQ(done.size(), 1) << path.toStdString();
    EXPECT_EQ(folders.rowCount(), 0) << path.toStdString();
  }
}

// A new sort reorders the rows in one layout change and the selection stays on its entries; a
// sort asked for while listing lists again in the new order.
TEST(FolderList, SortKeepsSelectionOnItsEntries) {
  TestFolder dir;
  dir.write("small", "1");
  dir.write("large", QByteArray(300, 'x'));
  dir.write("medium", QByteArray(20, 'x'));
  QDir(dir.dir.path()).mkpath("folder");
  FolderListModel m;
  m.setFolder(dir.dir.path());
  m.waitForListed();
  EXPECT_EQ(namesOf(m), (QStringList{"folder", "large", "medium", "small"}));
  QItemSelectionModel selection(&m);
  selection.select(m.index(m.rowOf("medium"), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

  m.sort(FolderListModel::kSize, Qt::DescendingOrder);
  m.waitForListed();
  EXPECT_EQ(namesOf(m), (QStringList{"folder", "large", "medium", "small"}));
  m.sort(FolderListModel::kSize, Qt::AscendingOrder);
  m.waitForListed();
  EXPECT_EQ(namesOf(m), (QStringList{"folder", "small", "medium", "large"}));
  const QModelIndexList chosen = selection.selectedRows();
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(m.entry(chosen.first().row()).name, "medium");

  m.setFolder(dir.dir.path());
  m.sort(FolderListModel::kName, Qt::DescendingOrder);
  m.waitForListed();
  EXPECT_EQ(namesOf(m), (QStringList{"folder", "small", "medium", "large"}));

  // By kind: the part after the last dot, none first, the name breaking ties.
  dir.write("b.txt", "b");
  dir.write("a.ZIP", "a");
  dir.write("c.tar.gz", "c");
  m.setFolder(dir.dir.path());
  m.waitForListed();
  m.sort(FolderListModel::kKind, Qt::AscendingOrder);
  m.waitForListed();
  EXPECT_EQ(namesOf(m), (QStringList{"folder", "large", "medium", "small", "c.tar.gz", "b.txt", "a.ZIP"}));
  EXPECT_EQ(m.index(m.rowOf("c.tar.gz"), FolderListModel::kKind).data().toString(), "GZ File");
}

// A chosen entry's path is built from the bytes the folder holds: a name that is not valid UTF-8
// names its own file, and is shown with a replacement character.
TEST(FolderList, PathsKeepTheNamesBytes) {
  TestFolder dir;
  const QByteArray file = QFile::encodeName(dir.dir.path()) + "/bad\xff";
  const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);

  FolderListModel m;
  m.setFolder(dir.dir.path());
  m.waitForListed();
  ASSERT_EQ(m.rowCount(), 1);
  EXPECT_EQ(NativeName::encode(m.filePath(0)), file);
  EXPECT_EQ(m.index(0, FolderListModel::kName).data(Qt::ToolTipRole).toString(), dir.path("bad\uFFFD"));
  ::unlink(file.constData());  // the folder's own clean-up goes by text and would miss it
}
