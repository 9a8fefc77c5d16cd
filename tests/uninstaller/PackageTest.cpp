#include "AsMDeleteExecutor.h"
#include "DpkgDatabase.h"
#include "Fixture.h"
#include "PackageRemoval.h"
#include "RelatedAppFilesScanner.h"
#include "SafeRemover.h"
#include "UninstallGroupsModel.h"
#include "UninstallCatalog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

#include <algorithm>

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
  QList<int> percents;
  QStringList progressPackages;
  void packageProgress(const QString& package, int percent) override {
    progressPackages << package;
    percents << percent;
  }
};

void runExecutor(const QList<AMAppGroup>& groups, Recorder& rec) {
  ensureApp();
  AsMDeleteExecutor executor;
  executor.setDelegate(&rec);
  QEventLoop loop;
  QObject::connect(&executor, &AsMDeleteExecutor::finished, &loop, &QEventLoop::quit);
  ASSERT_TRUE(executor.executeDelete(groups));
  EXPECT_FALSE(executor.executeDelete(groups));
  loop.exec();
}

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
  EXPECT_EQ(PackageRemoval::status(base), "installed");
  EXPECT_EQ(PackageRemoval::status(user), "installed");
  EXPECT_TRUE(fx.exists(settings + "/prefs"));
}

}  // namespace

namespace {

// A package that the system needs refuses the removal of a package it depends on, in the sheet
// (the group cannot be ticked) and in the executor (nothing of the group is touched); one of
// Priority required is refused when removed itself.
TEST(Packages, RemovalTakingAPackageTheSystemNeedsIsRefused) {
  Fixture fx("debprio");
  struct Row {
    const char* priority;
    QString base, needy;
  };
  QList<Row> rows{{"important", packageName("lib-i"), packageName("needs-i")},
                  {"required", packageName("lib-r"), packageName("needs-r")}};
  PurgeGuard guard;
  QStringList debs;
  for (const Row& r : rows) {
    guard.packages << r.needy << r.base;
    debs << buildDeb(fx, r.base);
    TestPackages::Deb needy{r.needy, QStringLiteral("1.0-1"), 12, {}, r.base};
    needy.priority = QString::fromLatin1(r.priority);
    debs << TestPackages::build(fx, needy);
  }
  ASSERT_FALSE(debs.contains(QString()));
  ASSERT_TRUE(install(debs));

  for (const Row& r : rows) {
    SCOPED_TRACE(r.priority);
    // The needy package itself is never listed; asked directly, its own dry run is flagged.
    const AMAppItemPtr needyRow = UninstallCatalog::applicationForDesktopEntry("/usr/share/applications/" + r.needy + ".desktop");
    ASSERT_TRUE(needyRow);
    EXPECT_TRUE(needyRow->isSystemApp);
    const PackageRemoval::DryRun own = PackageRemoval::dryRun({r.needy});
    ASSERT_TRUE(own.ok) << own.error.toStdString();
    EXPECT_TRUE(own.packages.contains(r.needy));
    EXPECT_FALSE(RelatedAppFilesScanner::packageRefusal(own.packages, *DpkgDatabase::shared()).isEmpty());

    const AMAppItemPtr app = UninstallCatalog::applicationForDesktopEntry("/usr/share/applications/" + r.base + ".desktop");
    ASSERT_TRUE(app);
    const QString settings = fx.home + "/.config/" + r.base;
    fx.write(settings + "/prefs");
    const AMAppGroup group = RelatedAppFilesScanner::relatedFilesToApplication(app);
    EXPECT_TRUE(app->refusal.contains(r.needy)) << app->refusal.toStdString();
    UninstallGroupsModel model;
    model.setGroups({group});
    EXPECT_TRUE(model.ticked().isEmpty());
    model.toggle(model.index(0, 0));
    EXPECT_TRUE(model.tickedGroups().isEmpty());

    // Forced through the executor all the same, with the package that goes with it.
    Recorder rec;
    runExecutor({group}, rec);
    EXPECT_TRUE(rec.done.isEmpty()) << rec.done.join(", ").toStdString();
    EXPECT_EQ(PackageRemoval::status(r.base), "installed");
    EXPECT_EQ(PackageRemoval::status(r.needy), "installed");
    EXPECT_TRUE(fx.exists(settings + "/prefs"));
  }
}

// A file the package installs in the machine's caches belongs to the package: the search never
// offers it and the remover refuses it.
TEST(Packages, PackageOwnedCacheIsNeverRelated) {
  Fixture fx("debcache");
  const QString name = packageName("cache");
  PurgeGuard guard{{name}};
  const QString owned = fx.root + "/var/cache/" + name;
  TestPackages::Deb deb{name, QStringLiteral("1.0-1"), 12, QStringLiteral("Cache Test")};
  deb.files = {{owned + "/index", "package data"}};
  const QString path = TestPackages::build(fx, deb);
  ASSERT_FALSE(path.isEmpty());
  ASSERT_TRUE(install({path}));
  // An unowned entry beside it, named after the package, is offered (unticked).
  const QString unowned = fx.root + "/var/cache/" + name + "_1.0-1_all.deb";
  fx.write(unowned);

  const AMAppItemPtr app = UninstallCatalog::applicationForDesktopEntry("/usr/share/applications/" + name + ".desktop");
  ASSERT_TRUE(app);
  const AMAppGroup group = RelatedAppFilesScanner::relatedFilesToApplication(app);
  QStringList paths;
  for (const AMAppItemPtr& i : group) paths << i->path;
  EXPECT_FALSE(paths.contains(owned));
  ASSERT_TRUE(paths.contains(unowned));
  EXPECT_TRUE(group[paths.indexOf(unowned)]->startsUnticked);

  const SafeRemover remover(fx.locations, SafeFs::UserRights{});
  EXPECT_FALSE(remover.refusal(owned).isEmpty());
  EXPECT_FALSE(remover.remove(owned).ok);
  EXPECT_TRUE(fx.exists(owned + "/index"));
}

}  // namespace
