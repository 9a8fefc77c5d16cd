#include "AsMDeleteExecutor.h"
#include "DpkgDatabase.h"
#include "Fixture.h"
#include "PackageRemoval.h"
#include "RelatedAppFilesScanner.h"
#include "UninstallCatalog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

namespace {

void ensureApp() {
  static int argc = 1;
  static char name[] = "uninstaller_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  (void)app;
}

QString packageName(const char* role) { return TestPackages::name("uninst", role); }

QString buildDeb(Fixture& fx, const QString& name, const QString& depends = {}) {
  return TestPackages::build(fx, {name, QStringLiteral("1.0-7"), 12, QStringLiteral("Uninst Test"), depends});
}

using TestPackages::install;
using TestPackages::PurgeGuard;

struct Recorder : AsMDeleteExecutorDelegate {
  QStringList done, failed;
  uint64_t freed = 0;
  bool finished = false;
  int reportsAfterEnd = 0;
  void deleteRelatedFile(const AMAppItemPtr& item) override {
    done << (item->path.isEmpty() ? item->packageName : item->path);
    freed += item->sizeBytes;
    if (finished) ++reportsAfterEnd;
  }
  void deleteRelatedFileFail(const AMAppItemPtr& item) override {
    failed << (item->path.isEmpty() ? item->packageName : item->path);
    if (finished) ++reportsAfterEnd;
  }
  void deleteFinished() override { finished = true; }
};

void runExecutor(const QList<AMAppItemPtr>& items, Recorder& rec) {
  ensureApp();
  AsMDeleteExecutor executor;
  executor.setDelegate(&rec);
  QEventLoop loop;
  QObject::connect(&executor, &AsMDeleteExecutor::finished, &loop, &QEventLoop::quit);
  ASSERT_TRUE(executor.executeDelete(items));
  EXPECT_FALSE(executor.executeDelete(items));
  loop.exec();
}

TEST(Packages, DryRunParsingAndEssentialPackages) {
  const QByteArray sample = "NOTE: This is only a simulation!\nRemv foo-tools [1.2-1]\nRemv foo:amd64 [1.2-1]\n"
                            "Remv foo [1.2-1]\n";
  EXPECT_EQ(PackageRemoval::parseDryRun(sample), (QStringList{"foo-tools", "foo"}));
  // The package manager may refuse to even simulate it; either way it is never offered.
  const PackageRemoval::DryRun dry = PackageRemoval::dryRun({"dpkg"});
  EXPECT_TRUE(!dry.ok || dry.essential.contains("dpkg"));
  EXPECT_FALSE(PackageRemoval::isValidPackageName("-o"));
  EXPECT_FALSE(PackageRemoval::isValidPackageName("foo;rm"));
  EXPECT_FALSE(PackageRemoval::dryRun({"--help"}).ok);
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
  QList<AMAppItemPtr> items = group;
  items << group[1]->copy() << RelatedAppFilesScanner::aConstructItem(fx.home + "/.config/gone-already");

  Recorder rec;
  runExecutor(items, rec);
  EXPECT_TRUE(rec.failed.isEmpty()) << rec.failed.join(", ").toStdString();
  EXPECT_EQ(rec.done.size(), 4);
  EXPECT_TRUE(rec.finished);
  EXPECT_EQ(rec.reportsAfterEnd, 0);
  EXPECT_EQ(rec.freed, 12u * 1024 + 2000u);
  EXPECT_TRUE(PackageRemoval::isRemoved(name));
  EXPECT_FALSE(fx.exists(fx.home + "/.config/" + name));
  EXPECT_FALSE(fx.exists(entry));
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

  Recorder rec;
  runExecutor({app}, rec);
  EXPECT_EQ(rec.failed, QStringList{app->path});
  EXPECT_EQ(PackageRemoval::status(base), "installed");
  EXPECT_EQ(PackageRemoval::status(user), "installed");
}

}  // namespace
