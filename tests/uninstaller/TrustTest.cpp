// What a user's own files say never makes the uninstaller act outside that user's home: a fixture
// home full of hostile desktop entries and settings, a real installed package, and the executor
// run on what the sheet ticks, judged by what is gone and what stays.
#include "AsMDeleteExecutor.h"
#include "DpkgDatabase.h"
#include "Fixture.h"
#include "FlatpakApps.h"
#include "InvokingUser.h"
#include "PackageRemoval.h"
#include "RelatedAppFilesScanner.h"
#include "SafeRemover.h"
#include "SharedEntries.h"
#include "UninstallCatalog.h"
#include "UninstallFs.h"
#include "UninstallGroupsModel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void ensureApp() {
  static int argc = 1;
  static char name[] = "uninstaller_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  (void)app;
}

QStringList paths(const AMAppGroup& group, bool withApp = false) {
  QStringList out;
  for (qsizetype i = withApp ? 0 : 1; i < group.size(); ++i) out << group[i]->path;
  return out;
}

QByteArray entry(const QString& name, const QString& exec, const QString& icon = {}) {
  QByteArray text = "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + exec.toUtf8() + "\n";
  if (!icon.isEmpty()) text += "Icon=" + icon.toUtf8() + "\n";
  return text;
}

void runGroups(const QList<AMAppGroup>& groups) {
  ensureApp();
  AsMDeleteExecutor executor;
  QEventLoop loop;
  QObject::connect(&executor, &AsMDeleteExecutor::finished, &loop, &QEventLoop::quit);
  ASSERT_TRUE(executor.executeDelete(groups));
  loop.exec();
}

// Names that many programs share or that the system keeps for itself: an application named
// exactly like one, even one the system describes, never gets it. One name for each rule of the
// shared-entry tables, written out here so that a rule dropped there fails.
TEST(Trust, SharedEntriesAreNeverRelated) {
  Fixture fx("shared");
  const struct {
    SharedEntries::Place place;
    QStringList names;
  } rows[] = {
      {SharedEntries::Place::UserFolder,
       {"applications", "autostart", "backgrounds", "dbus-1", "dconf", "desktop-directories", "environment.d",
        "flatpak", "fontconfig", "fonts", "gtk-3.0", "gvfs-metadata", "icons", "keyrings", "menus",
        "mesa_shader_cache", "mime", "mimeapps.list", "pulse", "recently-used.xbel", "sounds", "systemd", "themes",
        "thumbnails", "Trash", "user-dirs.dirs", "xdg-desktop-portal", "session", "nautilus-actions", "pki",
        "xsettingsd", "kdedefaults", "color-schemes", "gnome-session", "ibus"}},
      {SharedEntries::Place::MachineFolder,
       {"journal", "wtmp", "btmp", "lastlog", "faillog", "apt", "apt-xapian-index", "dpkg", "dpkg.log", "private",
        "debconf", "ldconfig", "man", "fontconfig", "alternatives.log", "bootstrap.log", "installer", "syslog",
        "auth.log", "kern.log", "messages", "daemon.log", "user.log", "debug", "README", "fsck", "app-info",
        "swcatalog", "polkit-1", "pam", "Xorg.0.log"}},
  };
  for (const auto& r : rows) {
    const bool user = r.place == SharedEntries::Place::UserFolder;
    for (const QString& name : r.names) {
      const QStringList candidates =
          user ? QStringList{fx.home + "/.config/" + name, fx.home + "/.local/share/" + name, fx.home + "/.cache/" + name}
               : QStringList{fx.root + "/var/log/" + name, fx.root + "/var/cache/" + name};
      for (const QString& c : candidates) fx.write(c + "/data");
      auto app = std::make_shared<AMAppItem>();
      app->name = name;
      app->bundleID = name;
      app->kind = AppKind::Standalone;
      app->path = fx.root + "/opt/" + name;
      app->fromSystem = true;
      app->systemDesktopId = name;
      const QStringList got = paths(RelatedAppFilesScanner::relatedFilesToApplication(app));
      for (const QString& c : candidates) EXPECT_FALSE(got.contains(c)) << c.toStdString();
    }
  }
  // The tables leave an application's own entries alone.
  fx.write(fx.home + "/.config/fontforge/prefs");
  fx.write(fx.root + "/var/log/fontforge.log");
  auto app = std::make_shared<AMAppItem>();
  app->name = "FontForge";
  app->bundleID = "fontforge";
  app->kind = AppKind::Standalone;
  app->path = fx.root + "/opt/fontforge";
  app->fromSystem = true;
  app->systemDesktopId = "fontforge";
  EXPECT_EQ(paths(RelatedAppFilesScanner::relatedFilesToApplication(app)),
            (QStringList{fx.home + "/.config/fontforge", fx.root + "/var/log/fontforge.log"}));
}

TEST(Trust, DownloadFolderOnlyInsideTheHome) {
  Fixture fx("downloads");
  const struct {
    const char* setting;
    QString expected;
  } rows[] = {{"$HOME/Incoming", fx.home + "/Incoming"},
              {"/opt", QString()},
              {"$HOME/../../../opt", QString()},
              {"$HOME", QString()},
              {"/", QString()}};
  for (const auto& r : rows) {
    fx.write(fx.home + "/.config/user-dirs.dirs", QByteArray("XDG_DOWNLOAD_DIR=\"") + r.setting + "\"\n");
    EXPECT_EQ(UninstallLocations::forHome(fx.home).downloadDir, r.expected) << r.setting;
  }
}

// Root reads what a user's home holds only with that user's rights, and only regular files: a
// link out to a file only root may read, a device or a pipe never shows up in a row, never fills
// memory and never stalls the scan. Each row plants one such thing where the user's files are read.
TEST(Trust, UsersFilesAreReadWithTheUsersRights) {
  Fixture fx("reads");
  const QString h = fx.home;
  const QString secret = fx.root + "/secret";
  const QString userFlatpak = h + "/.local/share/flatpak";
  const QString fp = "org.example.Notes";
  fx.locations.applicationDirs = {h + "/.local/share/applications", userFlatpak + "/exports/share/applications"};
  UninstallLocations::setForTesting(fx.locations);
  const QByteArray plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>CFBundleName</key><string>RootSecret</string><key>CFBundleIdentifier</key>"
                           "<string>org.RootSecret</string></dict></plist>";
  fx.write(secret + "/entry.desktop", "[Desktop Entry]\nType=Application\nName=RootSecret\nExec=/bin/true\n");
  fx.write(secret + "/widget/metadata.json", R"({"name": "RootSecret", "uuid": "RootSecret@x"})");
  fx.write(secret + "/Contents/Info.plist", plist);
  fx.write(secret + "/metainfo.xml", "<component><releases><release version=\"RootSecret\"/></releases></component>");
  fx.write(secret + "/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/RootSecret\"\n");
  // An entry shown only when a program only root may look at is there.
  fx.write(secret + "/prog", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(QFile::encodeName(secret + "/prog").constData(), 0700), 0);
  fx.write(h + "/.local/share/applications/t.desktop", "[Desktop Entry]\nType=Application\nName=RootSecret\nExec=" +
                                                         h.toUtf8() + "/t\nTryExec=" + secret.toUtf8() + "/prog\n");
  const QString metainfo = userFlatpak + "/app/" + fp + "/current/active/files/share/metainfo/" + fp + ".metainfo.xml";
  fx.write(userFlatpak + "/exports/share/applications/" + fp + ".desktop",
           "[Desktop Entry]\nType=Application\nName=Notes\nExec=flatpak run " + fp.toUtf8() + "\n");
  const struct {
    const char* what;
    QString path;  // in the home
    QString target;  // a link to it, or a FIFO when empty
  } rows[] = {
      {"entry linked out", h + "/.local/share/applications/a.desktop", secret + "/entry.desktop"},
      {"entry that is a device", h + "/.local/share/applications/b.desktop", "/dev/zero"},
      {"entry that is a pipe", h + "/.local/share/applications/c.desktop", {}},
      {"widget metadata linked out", h + "/.local/share/gnome-shell/extensions/w@x/metadata.json",
       secret + "/widget/metadata.json"},
      {"widget metadata that is a pipe", h + "/.local/share/gnome-shell/extensions/p@x/metadata.json", {}},
      {"bundle contents linked out", h + "/Applications/Leak.app/Contents", secret + "/Contents"},
      {"Flatpak metainfo linked out", metainfo, secret + "/metainfo.xml"},
      {"folder settings linked out", h + "/.config/user-dirs.dirs", secret + "/user-dirs.dirs"},
      {"Flatpak installation linked out", h + "/.local/share/leak/app", secret + "/flatpak-app"},
  };
  fx.mkdir(secret + "/flatpak-app");  // holds no such app: as root, "gone" would say so
  for (const auto& r : rows) {
    fx.mkdir(QFileInfo(r.path).path());
    if (r.target.isEmpty())
      ASSERT_EQ(::mkfifo(QFile::encodeName(r.path).constData(), 0644), 0) << r.what;
    else
      fx.link(r.target, r.path);
  }
  ASSERT_TRUE(runTool("/bin/chmod", {"755", "--", fx.root, fx.root + "/home"}));
  ASSERT_TRUE(runTool("/bin/chmod", {"-R", "go-rwx", "--", secret}));
  ASSERT_TRUE(runTool("/bin/chown", {"-R", "-h", "65534:65534", "--", h}));
  InvokingUser::setForTesting(UserAccount{QStringLiteral("nobody"), h, 65534, 65534});

  QStringList shown;
  for (const AMAppItemPtr& item : UninstallCatalog::applications() + UninstallCatalog::widgets())
    shown << item->name << item->bundleID << item->bundleVersion;
  EXPECT_FALSE(shown.join(' ').contains("RootSecret")) << shown.join(", ").toStdString();
  EXPECT_FALSE(shown.contains("Leak"));   // not even whether root's folder holds an Info.plist
  EXPECT_TRUE(shown.contains("Notes"));  // the user's own entry still reads
  EXPECT_EQ(UninstallLocations::forHome(h).downloadDir.toStdString(), (h + "/Downloads").toStdString());
  // Whether a user's Flatpak is gone is asked as the user: through a link it tells nothing.
  EXPECT_FALSE(FlatpakApps::isRemoved({fp, QStringLiteral("user"), h + "/.local/share/leak"}));
  EXPECT_TRUE(FlatpakApps::isRemoved({QStringLiteral("org.example.Gone"), QStringLiteral("user"), userFlatpak}));
}

class TrustWithPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    pkg = TestPackages::name("trust", "player");
    guard.packages = {pkg};
    const QString deb = TestPackages::build(fx, {pkg, QStringLiteral("1.0-1"), 12, QStringLiteral("Player")});
    ASSERT_FALSE(deb.isEmpty());
    ASSERT_TRUE(TestPackages::install({deb}));
    program = "/usr/share/" + pkg + "/run";
  }
  Fixture fx{"trust"};
  TestPackages::PurgeGuard guard;
  QString pkg;
  QString program;
};

TEST_F(TrustWithPackage, HostileEntriesNameOnlyTheUsersOwnFiles) {
  const QString h = fx.home;
  const QString apps = h + "/.local/share/applications";
  const QString sysApps = fx.root + "/usr/share/applications";
  const QString sysFlatpak = fx.root + "/var/lib/flatpak";
  const QString sysFlatpakApps = sysFlatpak + "/exports/share/applications";
  fx.locations.applicationDirs = {apps, sysFlatpakApps, sysApps};
  // The user's download folder points at the machine's program folder.
  fx.write(h + "/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + fx.root.toUtf8() + "/opt\"\n");
  fx.locations.downloadDir = UninstallLocations::forHome(h).downloadDir;
  UninstallLocations::setForTesting(fx.locations);

  // A diary app of the user's named like entries of the machine's logs and caches and of a program
  // folder.
  fx.write(h + "/.local/bin/diary", "#!/bin/sh\n");
  fx.write(apps + "/diary.desktop", entry("Stats", h + "/.local/bin/diary"));
  fx.write(h + "/.config/Stats/diary.db");
  fx.write(fx.root + "/var/log/stats/daily.log");
  fx.write(fx.root + "/var/cache/stats.db");
  fx.write(fx.root + "/opt/Stats/keep");
  // A user's app named after a folder applications share.
  fx.write(h + "/.local/bin/fontview", "#!/bin/sh\n");
  fx.write(apps + "/fontview.desktop", entry("Fonts", h + "/.local/bin/fontview"));
  fx.write(h + "/.local/share/fonts/MyFont.ttf");
  // A shortcut to the packaged program, with an icon of its own.
  fx.write(apps + "/my-player.desktop", entry("My Player", program, "my-player"));
  fx.write(h + "/.local/share/icons/hicolor/48x48/apps/my-player.png");
  // An "AppImage" in ~/Applications that is a link to the packaged program.
  const QString link = h + "/Applications/Player.AppImage";
  fx.link(program, link);
  fx.write(apps + "/linked.desktop", entry("Linked Player", link));
  // A program folder in the machine's /opt with the administrator's entry, a user's entry for it
  // and a user's copy of the administrator's entry.
  const QString viewer = fx.root + "/opt/Viewer";
  fx.write(viewer + "/viewer", QByteArray(2000, 'v'));
  fx.write(sysApps + "/viewer.desktop", entry("Viewer", viewer + "/viewer"));
  fx.write(apps + "/my-viewer.desktop", entry("My Viewer", viewer + "/viewer"));
  fx.write(apps + "/viewer.desktop", entry("Hijack", viewer + "/viewer"));
  // A system Flatpak, and a user's entry that runs it.
  const QString fp = "org.example.Tracker";
  fx.write(sysFlatpakApps + "/" + fp + ".desktop", entry("Tracker", "/usr/bin/flatpak run " + fp));
  fx.write(sysFlatpak + "/app/" + fp + "/current/active/files/bin/tracker", "t");
  fx.write(apps + "/tracker-mine.desktop", entry("Tracker Mine", "flatpak run " + fp));
  fx.write(h + "/.cache/flatpak/shared");

  // What the list shows.
  QHash<QString, AMAppItemPtr> rows;
  for (const AMAppItemPtr& item : UninstallCatalog::applications()) rows.insert(item->name, item);
  const struct {
    const char* name;
    AppKind kind;
    QString path;
  } expectedRows[] = {
      {"Stats", AppKind::File, apps + "/diary.desktop"},
      {"Fonts", AppKind::File, apps + "/fontview.desktop"},
      {"My Player", AppKind::Shortcut, apps + "/my-player.desktop"},
      {"Linked Player", AppKind::Shortcut, apps + "/linked.desktop"},
      {"My Viewer", AppKind::Shortcut, apps + "/my-viewer.desktop"},
      {"Viewer", AppKind::Standalone, viewer},
      {"Tracker Mine", AppKind::Shortcut, apps + "/tracker-mine.desktop"},
      {"Tracker", AppKind::Flatpak, sysFlatpakApps + "/" + fp + ".desktop"},
  };
  EXPECT_EQ(rows.size(), qsizetype(std::size(expectedRows))) << rows.keys().join(", ").toStdString();
  EXPECT_FALSE(rows.contains("Hijack"));
  for (const auto& e : expectedRows) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(rows.contains(e.name));
    EXPECT_EQ(rows[e.name]->kind, e.kind);
    EXPECT_EQ(rows[e.name]->path, e.path);
    EXPECT_TRUE(rows[e.name]->packageName.isEmpty() || e.kind == AppKind::Flatpak);
  }

  // What the sheet offers.
  QHash<QString, AMAppGroup> groups;
  for (const auto& e : expectedRows) groups.insert(e.name, RelatedAppFilesScanner::relatedFilesToApplication(rows[e.name]));
  EXPECT_EQ(paths(groups["Stats"]), QStringList{h + "/.config/Stats"});
  EXPECT_EQ(paths(groups["Fonts"]), QStringList{});
  EXPECT_EQ(paths(groups["My Player"]), QStringList{h + "/.local/share/icons/hicolor/48x48/apps/my-player.png"});
  EXPECT_EQ(paths(groups["Linked Player"]), QStringList{link});
  EXPECT_EQ(paths(groups["My Viewer"]), QStringList{});
  EXPECT_EQ(paths(groups["Tracker Mine"]), QStringList{});
  // The system's rows take the user's copy of their entry along, and never a shared folder.
  EXPECT_EQ(paths(groups["Viewer"]), QStringList{apps + "/viewer.desktop"});
  EXPECT_FALSE(paths(groups["Tracker"]).contains(h + "/.cache/flatpak"));

  // The user's rows, removed as the sheet ticks them.
  QList<QList<AMAppItemPtr>> userGroups;
  for (const char* name : {"Stats", "Fonts", "My Player", "Linked Player", "My Viewer", "Tracker Mine"})
    userGroups << groups[name];
  UninstallGroupsModel model;
  model.setGroups(userGroups);
  runGroups(model.tickedGroups());

  for (const QString& gone : {apps + "/diary.desktop", h + "/.config/Stats", apps + "/fontview.desktop",
                              apps + "/my-player.desktop", h + "/.local/share/icons/hicolor/48x48/apps/my-player.png",
                              apps + "/linked.desktop", link, apps + "/my-viewer.desktop", apps + "/tracker-mine.desktop"})
    EXPECT_FALSE(fx.exists(gone)) << gone.toStdString();
  for (const QString& stays : {fx.root + "/var/log/stats/daily.log", fx.root + "/var/cache/stats.db",
                               fx.root + "/opt/Stats/keep", h + "/.local/share/fonts/MyFont.ttf", program,
                               viewer + "/viewer", apps + "/viewer.desktop", sysApps + "/viewer.desktop",
                               h + "/.cache/flatpak/shared", sysFlatpak + "/app/" + fp + "/current/active/files/bin/tracker",
                               h + "/.local/bin/diary"})
    EXPECT_TRUE(fx.exists(stays)) << stays.toStdString();
  EXPECT_EQ(PackageRemoval::status(pkg), "installed");
}

// The machine's caches and logs are searched with the package's name only, and what is found
// there starts unticked.
TEST_F(TrustWithPackage, MachineFoldersOnlyByThePackagesName) {
  const QString entryPath = "/usr/share/applications/" + pkg + ".desktop";
  fx.write(fx.root + "/var/log/" + pkg + ".log");
  fx.write(fx.root + "/var/cache/" + pkg + "-extra/x");
  fx.write(fx.root + "/var/log/Player");
  fx.write(fx.home + "/Downloads/" + pkg + "_1.0-1_all.deb");
  fx.write(fx.home + "/.config/Player/prefs");
  const AMAppItemPtr app = UninstallCatalog::applicationForDesktopEntry(entryPath);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->kind, AppKind::DebianPackage);
  const AMAppGroup group = RelatedAppFilesScanner::relatedFilesToApplication(app);
  EXPECT_EQ(paths(group), (QStringList{fx.home + "/.config/Player", fx.root + "/var/log/" + pkg + ".log",
                                       fx.home + "/Downloads/" + pkg + "_1.0-1_all.deb"}));
  UninstallGroupsModel model;
  model.setGroups({group});
  const QList<AMAppGroup> ticked = model.tickedGroups();
  ASSERT_EQ(ticked.size(), 1);
  EXPECT_EQ(paths(ticked[0]), (QStringList{fx.home + "/.config/Player", fx.home + "/Downloads/" + pkg + "_1.0-1_all.deb"}));
}

}  // namespace

namespace {

// The list is what the user's menu shows, one row per package.
TEST(Menu, ListIsTheMenuWithOneRowPerPackage) {
  Fixture fx("menu");
  const QString multi = TestPackages::name("menu", "multi");
  const QString data = TestPackages::name("menu", "data");
  const QString prog = TestPackages::name("menu", "prog");
  const QString bare = TestPackages::name("menu", "bare");
  TestPackages::PurgeGuard guard{{multi, prog, data, bare}};
  const QByteArray second = "[Desktop Entry]\nType=Application\nName=Multi Second\nExec=/usr/share/" +
                            multi.toUtf8() + "/run --second\n";
  TestPackages::Deb multiDeb{multi, QStringLiteral("1.0-1"), 12, QStringLiteral("Multi")};
  multiDeb.files = {{"/usr/share/applications/" + multi + "-second.desktop", second},
                    {"/usr/share/applications/" + multi + "-third.desktop",
                     QByteArray(second).replace("Second", "Third")}};
  // An entry of a data package the system needs, for the program of a package that depends on it.
  TestPackages::Deb dataDeb{data, QStringLiteral("1.0-1"), 12, QStringLiteral("Data Editor")};
  dataDeb.priority = QStringLiteral("important");
  dataDeb.exec = "/usr/share/" + prog + "/run";
  TestPackages::Deb progDeb{prog, QStringLiteral("1.0-1"), 12, {}, data};
  progDeb.entry = false;
  TestPackages::Deb bareDeb{bare, QStringLiteral("1.0-1"), -1, QStringLiteral("Bare")};
  bareDeb.files = {{"/usr/share/" + bare + "/payload", QByteArray(5000, 'p')}};
  QStringList debs;
  for (const TestPackages::Deb& d : {multiDeb, dataDeb, progDeb, bareDeb}) debs << TestPackages::build(fx, d);
  ASSERT_FALSE(debs.contains(QString()));
  ASSERT_TRUE(TestPackages::install(debs));

  const QString apps = fx.home + "/.local/share/applications";
  fx.write(fx.home + "/.local/bin/tool", "#!/bin/sh\n");
  ASSERT_TRUE(runTool("/bin/chmod", {"755", fx.home + "/.local/bin/tool"}));
  const QByteArray tool = "[Desktop Entry]\nType=Application\nExec=" + fx.home.toUtf8() + "/.local/bin/tool\n";
  fx.write(apps + "/tryexec-missing.desktop", tool + "Name=TryExec Missing\nTryExec=/nonexistent/tool\n");
  fx.write(apps + "/tryexec-there.desktop", tool + "Name=TryExec There\nTryExec=" + fx.home.toUtf8() + "/.local/bin/tool\n");
  fx.write(apps + "/only-kde.desktop", tool + "Name=Only KDE\nOnlyShowIn=KDE;\n");
  fx.write(apps + "/only-gnome.desktop", tool + "Name=Only GNOME\nOnlyShowIn=XFCE;GNOME;\n");
  fx.write(apps + "/not-gnome.desktop", tool + "Name=Not GNOME\nNotShowIn=GNOME;\n");
  // The user's own copy of the package's main entry changes nothing about the row.
  fx.write(apps + "/" + multi + ".desktop", tool + "Name=Renamed By User\n");
  fx.locations.applicationDirs = {apps, QStringLiteral("/usr/share/applications")};
  fx.locations.currentDesktops = {"ubuntu", "GNOME"};
  UninstallLocations::setForTesting(fx.locations);

  QHash<QString, QList<AMAppItemPtr>> byName;
  QHash<QString, QList<AMAppItemPtr>> byPackage;
  for (const AMAppItemPtr& item : UninstallCatalog::applications()) {
    byName[item->name] << item;
    if (!item->packageName.isEmpty()) byPackage[item->packageName] << item;
  }
  for (const char* shown : {"TryExec There", "Only GNOME"}) EXPECT_TRUE(byName.contains(shown)) << shown;
  for (const char* hidden : {"TryExec Missing", "Only KDE", "Not GNOME", "Renamed By User"})
    EXPECT_FALSE(byName.contains(hidden)) << hidden;
  ASSERT_EQ(byPackage[multi].size(), 1);
  EXPECT_EQ(byPackage[multi][0]->name, "Multi");
  EXPECT_EQ(byPackage[multi][0]->kind, AppKind::DebianPackage);
  EXPECT_FALSE(byPackage.contains(data));
  ASSERT_EQ(byPackage[prog].size(), 1);
  EXPECT_EQ(byPackage[prog][0]->name, "Data Editor");
  ASSERT_EQ(byPackage[bare].size(), 1);
  EXPECT_GE(byPackage[bare][0]->sizeBytes, 5000u);

  // Unknown desktop: no entry limited to some desktops shows, none excluded from some is hidden.
  fx.locations.currentDesktops.clear();
  UninstallLocations::setForTesting(fx.locations);
  QStringList names;
  for (const AMAppItemPtr& item : UninstallCatalog::applications()) names << item->name;
  for (const char* hidden : {"Only KDE", "Only GNOME"}) EXPECT_FALSE(names.contains(hidden)) << hidden;
  for (const char* shown : {"Not GNOME", "TryExec There"}) EXPECT_TRUE(names.contains(shown)) << shown;
}

// The password database names the home through a link the system's administrator made (/home
// moved elsewhere): the home is used by its real path, so the user's own program and its related
// files go. A link that anyone else owns on the way is never taken for the system's layout.
TEST(Trust, HomeUnderARootOwnedLinkIsUsedByItsRealPath) {
  Fixture fx("homelink");
  const QString h = fx.home;
  const QString given = fx.root + "/moved/user";
  fx.link(fx.root + "/home", fx.root + "/moved");
  const QString entryPath = h + "/.local/share/applications/mytool.desktop";
  fx.write(h + "/Applications/MyTool/mytool", "#!/bin/sh\n");
  fx.write(entryPath, entry("MyTool", given + "/Applications/MyTool/mytool"));
  fx.write(h + "/.config/MyTool/prefs");
  fx.write(h + "/.config/Other/prefs");
  ASSERT_TRUE(runTool("/bin/chmod", {"755", "--", fx.root, fx.root + "/home", h + "/Applications/MyTool/mytool"}));
  ASSERT_TRUE(runTool("/bin/chown", {"-R", "-h", "65534:65534", "--", h}));
  InvokingUser::setForTesting(UserAccount{QStringLiteral("nobody"), given, 65534, 65534});
  ASSERT_EQ(UninstallFs::userHome(), h);
  EXPECT_EQ(UninstallLocations::forHome(UninstallFs::userHome()).configDir, h + "/.config");

  const AMAppItemPtr app = UninstallCatalog::applicationForDesktopEntry(entryPath);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->kind, AppKind::Standalone);
  EXPECT_EQ(app->path, h + "/Applications/MyTool");
  const AMAppGroup group = RelatedAppFilesScanner::relatedFilesToApplication(app);
  EXPECT_TRUE(paths(group).contains(h + "/.config/MyTool")) << paths(group).join(", ").toStdString();
  runGroups({group});
  for (const QString& p : paths(group, true)) EXPECT_FALSE(fx.exists(p)) << p.toStdString();
  EXPECT_TRUE(fx.exists(h + "/.config/Other/prefs"));

  const QString viaUsersLink = fx.root + "/users-link/user";
  fx.link(fx.root + "/home", fx.root + "/users-link");
  ASSERT_EQ(::lchown(QFile::encodeName(fx.root + "/users-link").constData(), 65534, 65534), 0);
  InvokingUser::setForTesting(UserAccount{QStringLiteral("nobody"), viaUsersLink, 65534, 65534});
  EXPECT_EQ(UninstallFs::userHome(), viaUsersLink);
  bool valid = false;
  const SafeRemover remover(UninstallLocations::forHome(UninstallFs::userHome()), SafeFs::UserRights::of(65534, &valid));
  ASSERT_TRUE(valid);
  const SafeRemover::Outcome o = remover.remove(viaUsersLink + "/.config/Other");
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.message.contains("symbolic link")) << o.message.toStdString();
  EXPECT_TRUE(fx.exists(h + "/.config/Other/prefs"));
}

}  // namespace
