// Removals that would take what the system needs are refused, and what a package owns is never
// offered, with real packages.
#include "DpkgDatabase.h"
#include "Fixture.h"
#include "PackageRemoval.h"
#include "Recorder.h"
#include "RelatedAppFilesScanner.h"
#include "SafeRemover.h"
#include "UninstallCatalog.h"
#include "UninstallGroupsModel.h"

#include <gtest/gtest.h>

namespace {

using namespace ExecutorTest;
using TestPackages::install;
using TestPackages::PurgeGuard;

QString packageName(const char* role) { return TestPackages::name("refuse", role); }

QString buildDeb(Fixture& fx, const QString& name) {
  return TestPackages::build(fx, {name, QStringLiteral("1.0-7"), 12, QStringLiteral("Uninst Test")});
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

  // The needy packages themselves are never listed; asked directly, their dry run is flagged.
  const PackageRemoval::DryRun own = PackageRemoval::dryRun({rows[0].needy, rows[1].needy});
  ASSERT_TRUE(own.ok) << own.error.toStdString();
  QList<AMAppItemPtr> bases;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.priority);
    const AMAppItemPtr needyRow = UninstallCatalog::applicationForDesktopEntry("/usr/share/applications/" + r.needy + ".desktop");
    ASSERT_TRUE(needyRow);
    EXPECT_TRUE(needyRow->isSystemApp);
    EXPECT_FALSE(RelatedAppFilesScanner::packageRefusal({r.needy}, *DpkgDatabase::shared()).isEmpty());
    EXPECT_TRUE(own.packages.contains(r.needy));
    bases << UninstallCatalog::applicationForDesktopEntry("/usr/share/applications/" + r.base + ".desktop");
    ASSERT_TRUE(bases.last());
    fx.write(fx.home + "/.config/" + r.base + "/prefs");
  }

  // Both in one sheet: each group is refused for its own needy package.
  const QList<AMAppGroup> groups = RelatedAppFilesScanner::relatedFilesToApplications(bases);
  ASSERT_EQ(groups.size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(bases[i]->refusal.contains(rows[i].needy)) << bases[i]->refusal.toStdString();
    EXPECT_FALSE(bases[i]->refusal.contains(rows[1 - i].needy)) << bases[i]->refusal.toStdString();
  }
  UninstallGroupsModel model;
  model.setGroups(groups);
  EXPECT_TRUE(model.ticked().isEmpty());
  model.toggle(model.index(0, 0));
  model.toggle(model.index(0, 0, model.index(1, 0)));
  EXPECT_TRUE(model.tickedGroups().isEmpty());

  // Forced through the executor all the same, with the packages that go with them.
  Recorder rec;
  runExecutor(groups, rec);
  EXPECT_TRUE(rec.done.isEmpty()) << rec.done.join(", ").toStdString();
  for (const Row& r : rows) {
    EXPECT_EQ(PackageRemoval::status(r.base), "installed");
    EXPECT_EQ(PackageRemoval::status(r.needy), "installed");
    EXPECT_TRUE(fx.exists(fx.home + "/.config/" + r.base + "/prefs"));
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
