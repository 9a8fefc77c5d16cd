#include "../common/FolderSwapper.h"
#include "BrowserFixture.h"
#include "InternetCleaner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace BrowserFixture;

namespace {

InternetCleaner::Environment asNobody(const Home& home) {
  InternetCleaner::Environment env = home.environment();
  bool known = false;
  env.user = SafeFs::UserRights::of(kNobody, &known);
  EXPECT_TRUE(known);
  return env;
}

struct Snapshot {
  QByteArray hash;
  uid_t uid = 0;
  mode_t mode = 0;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const QString& path) {
  Snapshot s;
  s.hash = QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256);
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  s.uid = st.st_uid;
  s.mode = st.st_mode;
  return s;
}

BrowerObjPtr chromeItem(const QList<BrowerObjPtr>& found, const QString& name) {
  for (const BrowerObjPtr& b : found)
    if (b->name == QLatin1String("Google Chrome"))
      for (const BrowerObjPtr& i : b->chrArr)
        if (i->name == name) return i;
  return nullptr;
}

}  // namespace

// While the cleaner works, a second thread swaps the Chrome profile folder for a link to a folder
// outside the home that holds a database of the same name. The outside database never changes,
// and no clean that left rows behind says it cleaned.
TEST(BrowserAttack, AProfileFolderSwappedForALinkNeverReachesOutside) {
  Home home;
  const QString outside = home.dir.path() + "/outside";
  chromeHistory(outside + "/History", 9, 2);
  writeFile(outside + "/Web Data", QByteArray(500, 'w'));
  giveHomeToNobody(home);
  const Snapshot history = snapshot(outside + "/History");
  const Snapshot webData = snapshot(outside + "/Web Data");
  const InternetCleaner cleaner(asNobody(home));
  const QList<BrowerObjPtr> found = cleaner.getBrowserArr();
  const BrowerObjPtr historyItem = chromeItem(found, "Browsing History");
  const BrowerObjPtr webItem = chromeItem(found, "Form Values");
  ASSERT_TRUE(historyItem && webItem);

  const std::string profile = QFile::encodeName(home.chrome("")).toStdString();
  const std::string real = profile.substr(0, profile.size() - 1);  // ".../Default"
  FolderSwapper swapper(real, QFile::encodeName(outside).toStdString());
  int failed = 0;
  for (int i = 0; i < 300; ++i) {
    QString size;
    if (!cleaner.cleanItem(i % 2 ? *webItem : *historyItem, &size)) ++failed;
  }
  swapper.stop();
  EXPECT_EQ(snapshot(outside + "/History"), history);
  EXPECT_EQ(snapshot(outside + "/Web Data"), webData);
  EXPECT_GT(failed, 0) << "the swaps never met a clean; the test shows nothing";
}

// A journal or write-ahead log in the profile that is a hard link to a root-only file: the clean
// runs with the user's rights, so the file is neither written nor handed to the user.
TEST(BrowserAttack, AHardLinkedJournalIsNeverWrittenOrHandedOver) {
  for (const char* suffix : {"-journal", "-wal"}) {
    SCOPED_TRACE(suffix);
    Home home;
    const QString secret = home.dir.path() + "/root-only";
    writeFile(secret, QByteArray(4096, 's'));
    ::chmod(QFile::encodeName(secret).constData(), 0600);
    const QString side = home.chrome(QStringLiteral("History") + suffix);
    ASSERT_EQ(::link(QFile::encodeName(secret).constData(), QFile::encodeName(side).constData()), 0);
    giveHomeToNobody(home);
    // The link shares the root-only inode.
    ASSERT_EQ(::lchown(QFile::encodeName(secret).constData(), 0, 0), 0);
    const Snapshot before = snapshot(secret);
    ASSERT_EQ(before.uid, 0u);

    const InternetCleaner cleaner(asNobody(home));
    const BrowerObjPtr item = chromeItem(cleaner.getBrowserArr(), "Browsing History");
    ASSERT_TRUE(item);
    QString size;
    const bool ok = cleaner.cleanItem(*item, &size);
    EXPECT_EQ(snapshot(secret), before);
    if (ok) {
      EXPECT_EQ(queryInt(home.chrome("History"), "select count(*) from urls"), 0) << "said cleaned but was not";
    }
  }
}
