#include "AsMDeleteExecutor.h"
#include "DpkgDatabase.h"
#include "Fixture.h"
#include "Recorder.h"
#include "PackageRemoval.h"
#include "RelatedAppFilesScanner.h"
#include "SafeRemover.h"
#include "UninstallGroupsModel.h"
#include "UninstallCatalog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <QElapsedTimer>
#include <QThread>

#include <unistd.h>

#include <algorithm>

namespace {

using namespace ExecutorTest;

QString packageName(const char* role) { return TestPackages::name("uninst", role); }

QString buildDeb(Fixture& fx, const QString& name, const QString& depends = {}) {
  return TestPackages::build(fx, {name, QStringLiteral("1.0-7"), 12, QStringLiteral("Uninst Test"), depends});
}

using TestPackages::install;
using TestPackages::PurgeGuard;

TEST(Packages, DryRunParsingAndNames) {
  const QByteArray sample = "NOTE: This is only a simulation!\nRemv foo-tools [1.2-1]\nRemv foo:amd64 [1.2-1]\n"
                            "Remv foo [1.2-1]\n";
  EXPECT_EQ(PackageRemoval::parseDryRun(sample), (QStringList{"foo-tools", "foo"}));
  EXPECT_FALSE(PackageRemoval::isValidPackageName("-o"));
  EXPECT_FALSE(PackageRemoval::isValidPackageName("foo;rm"));
  EXPECT_FALSE(PackageRemoval::dryRun({"--help"}).ok);
  QString package;
  int percent = -1;
  EXPECT_TRUE(PackageRemoval::parseStatusLine("pmstatus:foo:42.8571:Removing foo (amd64)", &package, &percent));
  EXPECT_EQ(package, "foo");
  EXPECT_EQ(percent, 42);
  for (const char* other : {"dlstatus:1:0:x", "pmstatus:foo", "pmstatus:foo:abc:x", "Removing foo (1.0) ..."})
    EXPECT_FALSE(PackageRemoval::parseStatusLine(other, &package, &percent)) << other;
  EXPECT_TRUE(DpkgDatabase::shared()->isSystemPackage("dpkg"));
}

TEST(Packages, RealPackageListedAndRemovedWithItsFiles) {
  Fixture fx("deb");
  const QString name = packageName("a");
  PurgeGuard guard{{name}};
  const QString deb = buildDeb(fx, name);
  ASSERT_FALSE(deb.isEmpty());
  ASSERT_TRUE(install({deb}));

  const QString entry = "/usr/share/applications/" + name + ".desktop";
  const AMAppItemPtr app = UninstallCatalog::applicationForDesktopEntry(entry);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->kind, AppKind::DebianPackage);
  EXPECT_EQ(app->bundleID, name);
  EXPECT_EQ(app->bundleVersion, "1.0-7");
  EXPECT_EQ(app->sizeBytes, 12u * 1024);
  EXPECT_EQ(app->name, "Uninst Test");

  fx.write(fx.home + "/.config/" + name + "/settings", QByteArray(2000, 's'));
  const AMAppGroup group = RelatedAppFilesScanner::relatedFilesToApplication(app);
  ASSERT_EQ(group.size(), 2);
  EXPECT_TRUE(app->refusal.isEmpty()) << app->refusal.toStdString();
  // The same related file chosen through a second group is removed once and freed once.
  const QList<AMAppGroup> groups{
      group, {group[1]->copy()}, {RelatedAppFilesScanner::aConstructItem(fx.home + "/.config/gone-already")}};

  Recorder rec;
  runExecutor(groups, rec);
  EXPECT_TRUE(rec.failed.isEmpty()) << rec.failed.join(", ").toStdString();
  EXPECT_EQ(rec.done.size(), 4);
  EXPECT_TRUE(rec.finished);
  EXPECT_EQ(rec.reportsAfterEnd, 0);
  EXPECT_EQ(rec.freed, 12u * 1024 + 2000u);
  // The package manager's own progress came through while it ran, for this package, onward.
  ASSERT_FALSE(rec.percents.isEmpty());
  EXPECT_TRUE(rec.progressPackages.contains(name));
  EXPECT_TRUE(std::is_sorted(rec.percents.cbegin(), rec.percents.cend()));
  EXPECT_GT(rec.percents.last(), 0);
  EXPECT_TRUE(PackageRemoval::isRemoved(name));
  EXPECT_FALSE(fx.exists(fx.home + "/.config/" + name));
  EXPECT_FALSE(fx.exists(entry));
}

// An update at work holds the package manager's lock when the removal starts: the removal waits for
// it and then goes through, as it would for a user.
TEST(Packages, RemovalWaitsForThePackageManagersLock) {
  Fixture fx("deblock");
  const QString name = packageName("locked");
  PurgeGuard guard{{name}};
  const QString deb = buildDeb(fx, name);
  ASSERT_FALSE(deb.isEmpty());
  ASSERT_TRUE(install({deb}));
  const AMAppItemPtr app = UninstallCatalog::applicationForDesktopEntry("/usr/share/applications/" + name + ".desktop");
  ASSERT_TRUE(app);
  const QList<AMAppGroup> groups = RelatedAppFilesScanner::relatedFilesToApplications({app});
  ASSERT_TRUE(app->refusal.isEmpty()) << app->refusal.toStdString();

  ensureApp();
  Recorder rec;
  AsMDeleteExecutor executor;
  executor.setDelegate(&rec);
  QEventLoop loop;
  QObject::connect(&executor, &AsMDeleteExecutor::finished, &loop, &QEventLoop::quit);
  // Declared after the executor, so that it is let go of before the executor waits for its run.
  TestPackages::PackageManagerLock lock;
  ASSERT_TRUE(lock.held());
  ASSERT_TRUE(executor.executeDelete(groups));
  // The removal has started while the lock is held: only then is it let go of. A run that ends
  // without waiting ends the wait too.
  QElapsedTimer t;
  t.start();
  const auto removalRunning = [] {
    return TestPackages::childRunning([](const QList<QByteArray>& args) {
      return args.first().endsWith("apt-get") && args.contains("remove") && !args.contains("-s");
    });
  };
  while (!removalRunning() && !rec.finished && t.elapsed() < 120000) {
    QCoreApplication::processEvents();
    QThread::msleep(20);
  }
  EXPECT_TRUE(removalRunning()) << "the package manager's removal did not wait for the lock";
  lock.release();
  if (!rec.finished) loop.exec();
  EXPECT_EQ(rec.done, QStringList{app->path}) << app->failure.toStdString();
  EXPECT_TRUE(rec.failed.isEmpty()) << app->failure.toStdString();
  EXPECT_TRUE(PackageRemoval::isRemoved(name));
}

TEST(Packages, RemovalThatTakesAnUnlistedPackageIsRefused) {
  Fixture fx("debdep");
  const QString base = packageName("base");
  const QString user = packageName("user");
  PurgeGuard guard{{user, base}};
  const QString baseDeb = buildDeb(fx, base);
  const QString userDeb = buildDeb(fx, user, base);
  ASSERT_FALSE(baseDeb.isEmpty());
  ASSERT_FALSE(userDeb.isEmpty());
  ASSERT_TRUE(install({baseDeb, userDeb}));

  const AMAppItemPtr app = UninstallCatalog::applicationForDesktopEntry("/usr/share/applications/" + base + ".desktop");
  ASSERT_TRUE(app);
  const AMAppGroup group = RelatedAppFilesScanner::relatedFilesToApplication(app);
  ASSERT_GE(group.size(), 2);
  EXPECT_EQ(group[1]->packageName, user);

  // Its settings are chosen with it, the package that goes with it is not: the package manager
  // is never asked, and the group, being one unit, stays whole.
  const QString settings = fx.home + "/.config/" + base;
  fx.write(settings + "/prefs");
  Recorder rec;
  runExecutor({{app, RelatedAppFilesScanner::aConstructItem(settings)}}, rec);
  EXPECT_EQ(rec.failed, (QStringList{app->path, settings}));
  EXPECT_TRUE(rec.done.isEmpty());
  // Refused for what it would take, not failed by the package manager (which a busy lock or a
  // broken run would also leave installed).
  EXPECT_TRUE(app->failure.contains("it would also remove " + user + ", which was not ticked"))
      << app->failure.toStdString();
  EXPECT_EQ(PackageRemoval::status(base), "installed");
  EXPECT_EQ(PackageRemoval::status(user), "installed");
  EXPECT_TRUE(fx.exists(settings + "/prefs"));
}

}  // namespace

