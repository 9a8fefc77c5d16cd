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

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <optional>
#include <thread>

#include <sys/stat.h>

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

// The package manager keeps Essential packages: asked to remove a library they need, its dry run
// fails with "pkgProblemResolver::Resolve generated breaks". The sheet and the executor say in our
// words that the removal would take what the system needs, naming it. Only simulated: libacl1 is
// a library every Debian 12 system has, which coreutils, sed and tar (Essential) need.
TEST(Packages, RemovalBreakingAnEssentialPackageIsRefusedInOurWords) {
  const QByteArray sample =
      "Reading package lists...\n"
      "The following packages have unmet dependencies:\n"
      " coreutils : PreDepends: libacl1 (>= 2.2.23) but it is not going to be installed\n"
      " apt : Depends: gpgv but it is not going to be installed or\n"
      "                gpgv2 but it is not going to be installed\n"
      " tar:amd64 : PreDepends: libacl1 (>= 2.2.23) but it is not going to be installed\n"
      " coreutils : Depends: libacl1\n"
      "E: Error, pkgProblemResolver::Resolve generated breaks, this may be caused by held packages.\n";
  EXPECT_EQ(PackageRemoval::parseUnmet(sample), (QStringList{"coreutils", "apt", "tar"}));
  EXPECT_TRUE(PackageRemoval::parseUnmet("Remv foo [1]\n coreutils : Depends: x\n").isEmpty());

  Fixture fx("essential");
  const PackageRemoval::DryRun dry = PackageRemoval::dryRun({"libacl1"});
  ASSERT_FALSE(dry.ok);
  EXPECT_TRUE(dry.error.contains("pkgProblemResolver")) << dry.error.toStdString();
  EXPECT_TRUE(dry.essential.contains("coreutils")) << dry.essential.join(", ").toStdString();
  const QString ours = PackageRemoval::essentialRefusal(dry);
  EXPECT_TRUE(ours.contains("the system needs")) << ours.toStdString();

  auto app = std::make_shared<AMAppItem>();
  app->kind = AppKind::DebianPackage;
  app->name = QStringLiteral("libacl1");
  app->packageName = QStringLiteral("libacl1");
  const AMAppGroup group = RelatedAppFilesScanner::relatedFilesToApplication(app);
  ASSERT_FALSE(group.isEmpty());
  const QString refusal = group.first()->refusal;
  EXPECT_TRUE(refusal.startsWith("Removing libacl1 is refused: it would take packages the system needs"))
      << refusal.toStdString();
  EXPECT_TRUE(refusal.contains("coreutils")) << refusal.toStdString();
  EXPECT_FALSE(refusal.contains("pkgProblemResolver")) << refusal.toStdString();
}

// A file the package installs in the machine's caches belongs to the package: the search never
// offers it, and the remover and a removal run refuse it as the package's.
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
  EXPECT_TRUE(remover.refusal(owned).contains("a package owns it")) << remover.refusal(owned).toStdString();
  EXPECT_FALSE(remover.remove(owned).ok);
  EXPECT_TRUE(fx.exists(owned + "/index"));

  // Named in a sheet all the same (the package came after the search), beside a program folder
  // of the user's: the folder goes, the package's file stays, refused for what it is.
  auto program = std::make_shared<AMAppItem>();
  program->name = QStringLiteral("CacheTool");
  program->kind = AppKind::Standalone;
  program->path = fx.home + "/Applications/CacheTool";
  fx.write(program->path + "/run");
  auto related = std::make_shared<AMAppItem>(*group[paths.indexOf(unowned)]);
  related->path = owned;
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(owned).constData(), &st), 0);
  related->identity = SafeFs::Identity::of(st);
  Recorder rec;
  runExecutor({{program, related}}, rec);
  EXPECT_EQ(rec.done, QStringList{program->path});
  EXPECT_EQ(rec.failed, QStringList{owned});
  EXPECT_TRUE(related->failure.contains("a package owns it")) << related->failure.toStdString();
  EXPECT_TRUE(fx.exists(owned + "/index"));
}

// Every package a removal must never take, each refused for its own reason: dropping any one
// refusal fails here. The database holds them as ordinary optional packages, so only the rule
// under test can refuse each; the Essential one comes from a real package's control file.
TEST(Packages, PackagesThatAreAlwaysRefused) {
  Fixture fx("always");
  const QString essential = packageName("essential");
  TestPackages::Deb deb{essential, QStringLiteral("1.0-1"), 12};
  deb.control = "Essential: yes\n";
  const QString path = TestPackages::build(fx, deb);
  ASSERT_FALSE(path.isEmpty());
  QByteArray control;
  ASSERT_TRUE(runTool("/usr/bin/dpkg-deb", {"-f", path}, &control));
  QByteArray status = "Status: install ok installed\n" + control.trimmed() + "\n\n";
  const QStringList named{DpkgDatabase::ownPackage(), "pkexec", "polkitd", "apt", "dpkg"};
  for (const QString& name : named + QStringList{"ordinary"})
    status += "Package: " + name.toUtf8() + "\nStatus: install ok installed\nPriority: optional\nVersion: 1\n\n";
  status += "Package: held\nStatus: hold ok installed\nPriority: optional\nVersion: 1\n\n";
  DpkgDatabase db;
  db.parseStatus(status);
  ASSERT_TRUE(db.package(essential) && db.package(essential)->essential);
  for (const QString& name : QStringList{essential, "held"} + named) {
    EXPECT_FALSE(db.removalRefusal(name).isEmpty()) << name.toStdString();
    EXPECT_FALSE(RelatedAppFilesScanner::packageRefusal({"ordinary", name}, db).isEmpty()) << name.toStdString();
  }
  EXPECT_TRUE(db.removalRefusal("ordinary").isEmpty());
  EXPECT_TRUE(db.removalRefusal("held").contains("held"));
}

// A package its administrator holds (apt-mark hold) is refused in the sheet, saying so; the
// package manager is never asked to remove it.
TEST(Packages, HeldPackageIsRefusedInTheSheet) {
  Fixture fx("held");
  const QString name = packageName("held");
  PurgeGuard guard{{name}};
  const QString deb = buildDeb(fx, name);
  ASSERT_FALSE(deb.isEmpty());
  ASSERT_TRUE(install({deb}));
  ASSERT_TRUE(TestPackages::hold(name));

  const AMAppItemPtr app = UninstallCatalog::applicationForDesktopEntry("/usr/share/applications/" + name + ".desktop");
  ASSERT_TRUE(app);
  const QList<AMAppGroup> groups = RelatedAppFilesScanner::relatedFilesToApplications({app});
  ASSERT_EQ(groups.size(), 1);
  EXPECT_TRUE(app->refusal.contains("held")) << app->refusal.toStdString();
  UninstallGroupsModel model;
  model.setGroups(groups);
  EXPECT_TRUE(model.ticked().isEmpty());
  model.toggle(model.index(0, 0));
  EXPECT_TRUE(model.tickedGroups().isEmpty());
  EXPECT_TRUE(model.refusalText().contains(name) && model.refusalText().contains("held"))
      << model.refusalText().toStdString();

  Recorder rec;
  runExecutor(groups, rec);
  EXPECT_EQ(rec.failed, QStringList{app->path});
  EXPECT_TRUE(app->failure.contains("held")) << app->failure.toStdString();
  EXPECT_EQ(PackageRemoval::status(name), "installed");
}

// A test's held package goes at the test's end also while another program holds the package
// manager's lock just then: the guard waits for the lock, lets go of the hold and purges it, and the
// machine is left as it was.
TEST(Packages, HeldTestPackageGoesWhileAnotherProgramHoldsTheLock) {
  Fixture fx("heldlock");
  const QString name = packageName("heldlock");
  std::optional<TestPackages::PackageManagerLock> lock;
  // Lets go of the lock once the guard has met it, running one of its package tools.
  std::thread releaser;
  struct Join {
    std::thread& thread;
    ~Join() {
      if (thread.joinable()) thread.join();
    }
  } join{releaser};
  {
    PurgeGuard guard{{name}};
    const QString deb = buildDeb(fx, name);
    ASSERT_FALSE(deb.isEmpty());
    ASSERT_TRUE(install({deb}));
    ASSERT_TRUE(TestPackages::hold(name));
    lock.emplace();
    ASSERT_TRUE(lock->held());
    releaser = std::thread([&lock] {
      const auto guardAtWork = [](const QList<QByteArray>& args) {
        const QByteArray& program = args.first();
        return (program.endsWith("/dpkg") && args.contains("--purge")) ||
               (program.endsWith("/apt-mark") && args.contains("unhold")) ||
               (program.endsWith("/apt-get") && args.contains("purge"));
      };
      QElapsedTimer t;
      t.start();
      while (!TestPackages::childRunning(guardAtWork) && t.elapsed() < 120000) QThread::msleep(5);
      lock->release();
    });
  }
  EXPECT_EQ(PackageRemoval::status(name), "not-installed");
  QByteArray held;
  ASSERT_TRUE(runTool("/usr/bin/apt-mark", {"showhold"}, &held));
  EXPECT_FALSE(held.contains(name.toUtf8())) << held.constData();
}

// A removal the package manager fails (the package's own pre-removal script fails) ends naming
// the package and dpkg's and apt's own words.
TEST(Packages, FailedRemovalSaysWhyInThePackageManagersWords) {
  Fixture fx("prerm");
  const QString name = packageName("prerm");
  const QString failing = fx.root + "/prerm-fails";
  fx.write(failing);
  PurgeGuard guard{{name}};
  // The script fails only while the test wants it to, so that the package can go at the end.
  struct Unfail {
    QString path;
    ~Unfail() { QFile::remove(path); }
  } unfail{failing};
  TestPackages::Deb d{name, QStringLiteral("1.0-1"), 12, QStringLiteral("Prerm Test")};
  d.prerm = "#!/bin/sh\n[ -e '" + failing.toUtf8() + "' ] && exit 1\nexit 0\n";
  const QString deb = TestPackages::build(fx, d);
  ASSERT_FALSE(deb.isEmpty());
  ASSERT_TRUE(install({deb}));

  const AMAppItemPtr app = UninstallCatalog::applicationForDesktopEntry("/usr/share/applications/" + name + ".desktop");
  ASSERT_TRUE(app);
  const QList<AMAppGroup> groups = RelatedAppFilesScanner::relatedFilesToApplications({app});
  ASSERT_TRUE(app->refusal.isEmpty()) << app->refusal.toStdString();
  Recorder rec;
  runExecutor(groups, rec);
  EXPECT_EQ(rec.failed, QStringList{app->path});
  EXPECT_TRUE(app->failure.contains("error processing package " + name)) << app->failure.toStdString();
  EXPECT_TRUE(app->failure.contains("pre-removal script subprocess returned error exit status 1"))
      << app->failure.toStdString();
  EXPECT_TRUE(app->failure.contains("E: ")) << app->failure.toStdString();
}

}  // namespace
