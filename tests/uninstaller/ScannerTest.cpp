#include "Fixture.h"
#include "FlatpakApps.h"
#include "RelatedAppFilesScanner.h"
#include "UninstallCatalog.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

QStringList relatedPaths(const AMAppGroup& group) {
  QStringList out;
  for (qsizetype i = 1; i < group.size(); ++i) out << group[i]->path;
  return out;
}

}  // namespace

// Readable failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(QLatin1String(" | ")).toStdString(); }
QT_END_NAMESPACE

namespace {

QByteArray infoPlist(const char* name, const char* id, const char* version) {
  return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>CFBundleName</key><string>") + name + "</string><key>CFBundleIdentifier</key><string>" + id +
         "</string><key>CFBundleShortVersionString</key><string>" + version + "</string></dict></plist>";
}

TEST(RelatedFiles, SearchOrderBoundaryLinksAndDuplicates) {
  Fixture fx("related");
  const QString h = fx.home;
  fx.write(h + "/.config/Code/settings.json");
  fx.write(h + "/.config/code.conf");
  fx.write(h + "/.config/CodeRunner/x");
  fx.write(h + "/.config/unrelated");
  fx.write(h + "/.local/state/code.log");
  fx.write(h + "/.local/share/Code/data");
  fx.write(h + "/Downloads/code-1.0.deb");
  fx.write(fx.root + "/var/cache/code/blob");
  fx.write(fx.root + "/var/log/codex.log");
  // The caches folder is a link elsewhere: it is not searched.
  fx.write(fx.root + "/elsewhere/code.cache");
  QDir(h + "/.cache").removeRecursively();
  fx.link(fx.root + "/elsewhere", h + "/.cache");

  auto app = std::make_shared<AMAppItem>();
  app->name = "Code";
  app->bundleID = "code";
  // A program folder the system's entry names: the machine's folders are searched by its id.
  app->path = fx.root + "/opt/Code";
  app->kind = AppKind::Standalone;
  app->fromSystem = true;
  app->systemDesktopId = "code";
  fx.write(app->path + "/code");
  const AMAppGroup group = RelatedAppFilesScanner::relatedFilesToApplication(app);
  ASSERT_FALSE(group.isEmpty());
  EXPECT_EQ(group[0], app);
  // Preferences (name key, then id key), machine caches, logs, application support, downloads;
  // code.conf matches both keys and is listed once.
  const QStringList expected{h + "/.config/Code", h + "/.config/code.conf", fx.root + "/var/cache/code",
                             h + "/.local/state/code.log", h + "/.local/share/Code", h + "/Downloads/code-1.0.deb"};
  QStringList got = relatedPaths(group);
  // Within one folder entries come in listing order; compare per folder.
  QStringList configGot = got.mid(0, 2);
  configGot.sort();
  EXPECT_EQ(configGot, (QStringList{h + "/.config/Code", h + "/.config/code.conf"}));
  EXPECT_EQ(got.mid(2), expected.mid(2));
  EXPECT_GT(group[1]->sizeBytes + group[2]->sizeBytes, 0u);
}

TEST(RelatedFiles, EmptyIdentifierGivesTheApplicationAlone) {
  Fixture fx("emptyid");
  fx.write(fx.home + "/.config/Tool.conf");
  for (const char* id : {"", " "}) {
    auto app = std::make_shared<AMAppItem>();
    app->name = "Tool";
    app->bundleID = id;
    EXPECT_EQ(RelatedAppFilesScanner::relatedFilesToApplication(app).size(), 1);
  }
}

TEST(Catalog, AppImageAndBundleInPrivateRoots) {
  Fixture fx("catalog");
  const QString h = fx.home;
  const QString image = h + "/Applications/Foo-1.2.AppImage";
  fx.write(image, QByteArray(4096, 'a'));
  fx.write(h + "/.local/share/applications/appimagekit-foo.desktop",
           "[Desktop Entry]\nType=Application\nName=Foo\nExec=\"" + image.toUtf8() +
               "\" %U\nIcon=appimagekit-foo\nX-AppImage-Version=1.2\n");
  fx.write(h + "/.local/share/icons/hicolor/64x64/apps/appimagekit-foo.png");
  fx.write(h + "/.local/share/applications/hidden.desktop", "[Desktop Entry]\nType=Application\nName=H\nExec=" +
                                                                image.toUtf8() + "\nNoDisplay=true\n");
  const QString bundle = fx.root + "/opt/Bar.app";
  fx.write(bundle + "/Contents/Info.plist", infoPlist("Bar", "org.example.bar", "3.1"));
  fx.write(bundle + "/Contents/MacOS/Bar", QByteArray(1000, 'b'));
  fx.write(fx.root + "/opt/Sys.app/Contents/Info.plist", infoPlist("Sys", "com.apple.sys", "1"));
  fx.write(fx.root + "/opt/ZQ Orvelle.app/Contents/Info.plist", infoPlist("ZQ Orvelle", "org.zq.orvelle", "1"));
  fx.write(h + "/.config/Bar/prefs");
  fx.write(h + "/.config/org.example.bar.json");

  const QList<AMAppItemPtr> apps = UninstallCatalog::applications();
  ASSERT_EQ(apps.size(), 2);
  const AMAppItemPtr foo = apps[0];
  EXPECT_EQ(foo->kind, AppKind::Standalone);
  EXPECT_EQ(foo->path, image);
  EXPECT_EQ(foo->name, "Foo");
  EXPECT_EQ(foo->bundleVersion, "1.2");
  EXPECT_EQ(foo->sizeBytes, 4096u);
  const AMAppItemPtr bar = apps[1];
  EXPECT_EQ(bar->kind, AppKind::Bundle);
  EXPECT_EQ(bar->path, bundle);
  EXPECT_EQ(bar->bundleID, "org.example.bar");
  EXPECT_EQ(bar->bundleVersion, "3.1");
  EXPECT_EQ(bar->isSystemAppStr, "NO");

  const QStringList fooRelated = relatedPaths(RelatedAppFilesScanner::relatedFilesToApplication(foo));
  EXPECT_EQ(fooRelated, (QStringList{h + "/.local/share/applications/appimagekit-foo.desktop",
                                     h + "/.local/share/icons/hicolor/64x64/apps/appimagekit-foo.png"}));
  const QStringList barRelated = relatedPaths(RelatedAppFilesScanner::relatedFilesToApplicationAtPath(bundle));
  EXPECT_EQ(barRelated, (QStringList{h + "/.config/Bar", h + "/.config/org.example.bar.json"}));

  const AMAppItemPtr sys = RelatedAppFilesScanner::getAppItemWithFilePath(fx.root + "/opt/Sys.app");
  EXPECT_TRUE(sys->isSystemApp);
  EXPECT_EQ(sys->isSystemAppStr, "YES");
}

TEST(Flatpak, EntryAndMetainfoFixtures) {
  Fixture fx("flatpak");
  const QString inst = fx.root + "/var/lib/flatpak";
  const QString entry = inst + "/exports/share/applications/org.example.Viewer.desktop";
  fx.write(entry, "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/usr/bin/flatpak run org.example.Viewer\n");
  fx.write(inst + "/app/org.example.Viewer/current/active/files/share/metainfo/org.example.Viewer.metainfo.xml",
           "<component><id>org.example.Viewer</id><releases><release version=\"2.4.1\" date=\"2024-01-01\"/>"
           "<release version=\"2.4.0\"/></releases></component>");
  fx.write(inst + "/app/org.example.Viewer/current/active/files/bin/viewer", QByteArray(500, 'v'));
  const FlatpakApps::Ref ref = FlatpakApps::refForEntry(entry, {}, fx.locations);
  EXPECT_EQ(ref.id, "org.example.Viewer");
  EXPECT_EQ(ref.scope, "system");
  EXPECT_EQ(FlatpakApps::version(ref), "2.4.1");
  EXPECT_FALSE(FlatpakApps::refForEntry(fx.home + "/x.desktop", {}, fx.locations).valid());
  EXPECT_FALSE(FlatpakApps::isValidId("--help"));

  fx.locations.applicationDirs << inst + "/exports/share/applications";
  UninstallLocations::setForTesting(fx.locations);
  const AMAppItemPtr app = UninstallCatalog::applicationForDesktopEntry(entry);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->kind, AppKind::Flatpak);
  EXPECT_EQ(app->bundleVersion, "2.4.1");
  EXPECT_GE(app->sizeBytes, 500u);
  fx.write(fx.home + "/.var/app/org.example.Viewer/config/x");
  fx.write(fx.home + "/.var/app/org.example.Viewer.Extra/x");
  const QStringList related = relatedPaths(RelatedAppFilesScanner::relatedFilesToApplication(app));
  EXPECT_EQ(related, QStringList{fx.home + "/.var/app/org.example.Viewer"});
}

}  // namespace
