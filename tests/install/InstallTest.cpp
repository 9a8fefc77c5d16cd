// The Debian package and cmake --install, for real: the package is built from this build with
// cpack, installed with dpkg into scratch roots (maintainer scripts run chrootless, honouring
// DPKG_ROOT), upgraded and purged; the installed launcher runs in a mount namespace of its own in
// which the scratch root's /opt and polkit actions stand where the real ones are. Only pkexec is
// played back, by a stand-in that records what it receives.
#include "PrivilegeRunner.h"
#include "ResourcePaths.h"
#include "Workspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kBundle = ORVELLE_INSTALL_DIR "/ZQ Orvelle.app";
const QString kInner = kBundle + "/Contents/MacOS/ZQ Orvelle.app";
const QString kResources = kInner + "/Contents/Resources";
const QString kApp = kInner + "/Contents/MacOS/ZQ Orvelle";
const QString kLauncher = kBundle + "/Contents/MacOS/launcher";
const QStringList kToolPages{"erase-files.html",   "erase-hard-drive.html", "erase-free-space.html",
                             "disk-format.html",   "disk-tool.html",        "disk-copy.html",
                             "uninstaller.html",   "browser-cleaner.html",  "duplicate-finder.html"};
constexpr uid_t kNobody = 65534;

struct Ran {
  int code = -1;
  QString out;
};

Ran run(const QString& program, const QStringList& args, const QStringList& env = {}) {
  QProcess p;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert("PATH", "/usr/sbin:/usr/bin:/sbin:/bin");
  for (const QString& kv : env) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
  p.setProcessEnvironment(e);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  Ran r;
  if (!p.waitForFinished(600000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.out = QString::fromLocal8Bit(p.readAll());
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data, QFile::Permissions perms) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) return false;
  f.close();
  return f.setPermissions(perms);
}

// Runs statements on a history database; answers the first column of the last row of a query.
QString sql(const QString& db, const char* statements) {
  sqlite3* h = nullptr;
  QString answer = "(error)";
  if (sqlite3_open_v2(QFile::encodeName(db).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    answer.clear();
    const char* tail = statements;
    while (tail && *tail) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(h, tail, -1, &st, &tail) != SQLITE_OK) {
        answer = "(error)";
        break;
      }
      if (!st) break;
      while (sqlite3_step(st) == SQLITE_ROW) answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      sqlite3_finalize(st);
    }
  }
  sqlite3_close(h);
  return answer;
}

mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

class Install : public ::testing::Test {
 protected:
  // One package for every test of this program, made in a folder of this process's own.
  static QString scratch_, deb_;

  static void SetUpTestSuite() {
    scratch_ = QStringLiteral(ORVELLE_BUILD_DIR "/install-test-%1").arg(::getpid());
    QDir(scratch_).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(scratch_ + "/pkg"));
    QFile::setPermissions(scratch_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const Ran r = run(ORVELLE_CPACK, {"--config", ORVELLE_BUILD_DIR "/CPackConfig.cmake", "-G", "DEB", "-B",
                                      scratch_ + "/pkg"});
    const QStringList debs = QDir(scratch_ + "/pkg").entryList({"*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << r.out.toStdString();
    deb_ = scratch_ + "/pkg/" + debs.first();
  }
  static void TearDownTestSuite() { QDir(scratch_).removeRecursively(); }
  void SetUp() override { ASSERT_FALSE(deb_.isEmpty()) << "the package was not built"; }

  // An empty root with a dpkg database of its own.
  static QString newRoot(const QString& name) {
    const QString root = scratch_ + "/" + name;
    QDir(root).removeRecursively();
    for (const char* d : {"/var/lib/dpkg/info", "/var/lib/dpkg/updates", "/var/lib/dpkg/triggers"})
      QDir().mkpath(root + d);
    writeFile(root + "/var/lib/dpkg/status", "", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    return root;
  }

  static Ran dpkg(const QString& root, const QStringList& args) {
    return run("dpkg", QStringList{"--root=" + root, "--force-script-chrootless", "--force-depends"} + args);
  }

  // What every installation must hold, wherever its prefix put the command and the desktop files.
  static void checkTree(const QString& root, const QString& prefix) {
    SCOPED_TRACE(root.toStdString());
    for (const QString& exe : {kLauncher, kApp, kResources + "/srm", kResources + "/diskutil"}) {
      const QFileInfo fi(root + exe);
      EXPECT_TRUE(fi.isFile() && fi.isExecutable()) << exe.toStdString();
      EXPECT_EQ(fi.ownerId(), 0u) << exe.toStdString();
      EXPECT_EQ(modeOf(root + exe) & (S_IWGRP | S_IWOTH), 0u) << exe.toStdString();
    }
    for (const char* f : {"SystemFile.plist", "EraserHistory.plist", "Defaults/TamblewickBase.plist",
                          "Defaults/DataBase.db"})
      EXPECT_TRUE(QFileInfo(root + kResources + "/" + f).isFile()) << f;
    // The live settings and history, made from the defaults.
    EXPECT_EQ(readAll(root + kResources + "/TamblewickBase.plist"),
              readAll(root + kResources + "/Defaults/TamblewickBase.plist"));
    EXPECT_EQ(modeOf(root + kResources + "/TamblewickBase.plist") & 0777, 0644u);
    EXPECT_EQ(modeOf(root + kResources + "/DataBase.db") & 0777, 0600u);
    EXPECT_EQ(sql(root + kResources + "/DataBase.db", "SELECT count(*) FROM BaseTable"), "0");

    // The command on the PATH is the launcher, through a relative link: it leads there wherever
    // the tree stands.
    const QString command = root + prefix + "/bin/zq-orvelle";
    char linkText[4096] = {};
    const ssize_t n = ::readlink(QFile::encodeName(command).constData(), linkText, sizeof linkText - 1);
    const QString commandLink = n > 0 ? QFile::decodeName(QByteArray(linkText, int(n))) : QString();
    EXPECT_FALSE(commandLink.isEmpty() || commandLink.startsWith('/')) << commandLink.toStdString();
    EXPECT_EQ(QFileInfo(command).canonicalFilePath(), QFileInfo(root + kLauncher).canonicalFilePath());

    // The programs, the application running as root above all, carry the hardening Debian gives
    // every package: PIE, stack protector, fortified functions, read-only relocations bound at start.
    // Control-flow protection shows on a program only when every object linked into it carries
    // the mark; where the C library's start files lack it (Debian 12), no program can show it,
    // though all of ours is compiled with -fcf-protection.
    // A debug build (the sanitizers' run) has no fortified functions to show.
    QStringList check;
    if (!ORVELLE_FORTIFIED) check << "--nofortify";
    const QString startFile = run("gcc", {"-print-file-name=Scrt1.o"}).out.trimmed();
    if (!run("readelf", {"-n", startFile}).out.contains("IBT")) check << "--nocfprotection";
    for (const QString& exe : {kLauncher, kApp, kResources + "/srm"}) {
      const Ran hardened = run("hardening-check", check + QStringList{root + exe});
      EXPECT_EQ(hardened.code, 0) << hardened.out.toStdString();
    }
    // diskutil hands no buffer of its own to the C library (it works through Qt and libblkid): the
    // only calls counted are the C++ library's inline copies into memory sized at run time, which
    // no level of fortification turns into checked ones.
    if (!check.contains("--nofortify")) check << "--nofortify";
    const Ran diskutil = run("hardening-check", check + QStringList{root + kResources + "/diskutil"});
    EXPECT_EQ(diskutil.code, 0) << diskutil.out.toStdString();

    const QString desktop = root + prefix + "/share/applications/zq-orvelle.desktop";
    const Ran valid = run("desktop-file-validate", {desktop});
    EXPECT_EQ(valid.code, 0) << valid.out.toStdString();
    EXPECT_EQ(valid.out, "");
    const QByteArray entry = readAll(desktop);
    EXPECT_TRUE(entry.contains("\nExec=zq-orvelle\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nName=ZQ Orvelle\n"));
    EXPECT_TRUE(entry.contains("\nIcon=zq-orvelle\n"));
    // Task bars tie the window (class "ZQ Orvelle", the application's name) to this entry.
    EXPECT_TRUE(entry.contains("\nStartupWMClass=ZQ Orvelle\n"));
    // One icon: the menu's is the window's own artwork.
    const QString iconFile = root + prefix + "/share/icons/hicolor/scalable/apps/zq-orvelle.svg";
    QSvgRenderer icon(iconFile);
    EXPECT_TRUE(icon.isValid());
    EXPECT_EQ(readAll(iconFile), readAll(ORVELLE_SOURCE_DIR "/resources/images/app_logo.svg"));

    // Debian's documentation of the package, and the command's manual page.
    const QString doc = root + prefix + "/share/doc/zq-orvelle";
    EXPECT_TRUE(readAll(doc + "/copyright").startsWith("Format: https://www.debian.org/doc/packaging-manuals/"));
    const Ran changelog = run("gzip", {"-dc", doc + "/changelog.gz"});
    EXPECT_EQ(changelog.code, 0);
    EXPECT_TRUE(changelog.out.startsWith("zq-orvelle (" ORVELLE_VERSION ") ")) << changelog.out.toStdString();
    const Ran man = run("gzip", {"-dc", root + prefix + "/share/man/man1/zq-orvelle.1.gz"});
    EXPECT_TRUE(man.out.contains("zq-orvelle \\- erase data")) << man.out.toStdString();

    const QString policy = root + ORVELLE_POLKIT_POLICY;
    const Ran dtd = run("xmllint", {"--noout", "--dtdvalid", "/usr/share/polkit-1/policyconfig-1.dtd", policy});
    EXPECT_EQ(dtd.code, 0) << dtd.out.toStdString();
    const QByteArray p = readAll(policy);
    for (const char* text : {"<action id=\"" ORVELLE_POLKIT_ACTION "\">", "<vendor>ZQ Orvelle</vendor>",
                             "<icon_name>zq-orvelle</icon_name>", "<allow_active>auth_admin_keep</allow_active>"})
      EXPECT_TRUE(p.contains(text)) << text;
    EXPECT_TRUE(PrivilegeRunner::policyStartsWithDisplay(policy, kApp));

    // The user guide: a page per tool, every page well-formed, every link and picture present.
    const QString guide = root + kResources + "/UserGuide";
    QStringList pages = kToolPages;
    pages << "index.html" << "support.html";
    for (const QString& page : pages) EXPECT_TRUE(QFileInfo(guide + "/" + page).isFile()) << page.toStdString();
    int pictures = 0;
    const QRegularExpression ref(R"((?:href|src)="([^"#:]+)(?:#[^"]*)?")");
    for (QDirIterator it(guide, {"*.html"}, QDir::Files); it.hasNext();) {
      const QString page = it.next();
      const Ran wellFormed = run("xmllint", {"--noout", page});
      EXPECT_EQ(wellFormed.code, 0) << wellFormed.out.toStdString();
      for (auto m = ref.globalMatch(QString::fromUtf8(readAll(page))); m.hasNext();) {
        const QString target = m.next().captured(1);
        if (target.endsWith(".png")) ++pictures;
        EXPECT_TRUE(QFileInfo(QFileInfo(page).absolutePath() + "/" + target).isFile())
            << page.toStdString() << " → " << target.toStdString();
      }
    }
    EXPECT_GE(pictures, 9);
    // Every tool's page shows its screen.
    for (const QString& page : kToolPages)
      EXPECT_TRUE(QString::fromUtf8(readAll(guide + "/" + page)).contains(QRegularExpression(R"(<img src="images/[^"]+\.png")")))
          << page.toStdString() << " has no picture";
    // The help links of the settings open pages of that guide.
    ResourcePaths::setResourcesDirForTesting(root + kResources);
    const auto links = [&] {
      QFile f(root + kResources + "/TamblewickBase.plist");
      return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }();
    for (const char* key : {"UserGuide", "SupportTeam", "OnlineHelp", "AboutURL"}) {
      const QRegularExpression re(QStringLiteral("<key>%1</key>\\s*<string>([^<]*)</string>").arg(key));
      const QString link = re.match(links).captured(1);
      const QUrl opened = Workspace::shippedLink(QUrl(link));
      EXPECT_TRUE(opened.isLocalFile() && opened.toLocalFile().startsWith(guide + "/"))
          << key << ": " << link.toStdString();
    }
    ResourcePaths::setResourcesDirForTesting({});
  }
};

QString Install::scratch_;
QString Install::deb_;

}  // namespace

TEST_F(Install, PackageInstallsTheWholeTree) {
  const Ran depends = run("dpkg-deb", {"-f", deb_, "Depends"});
  for (const char* pkg : {"pkexec", "xdg-utils", "exfatprogs", "libqt6widgets6", "libsqlite3-0", "libplist"})
    EXPECT_TRUE(depends.out.contains(pkg)) << pkg << " in " << depends.out.toStdString();
  // The live data is not part of the package, so neither an upgrade nor a removal touches it.
  const Ran contents = run("dpkg-deb", {"-c", deb_});
  EXPECT_FALSE(contents.out.contains("Resources/DataBase.db")) << contents.out.toStdString();
  EXPECT_FALSE(contents.out.contains("Resources/TamblewickBase.plist"));

  // The package claims only folders of its own: none of the shared top folders such as /opt.
  for (const QString& line : contents.out.split('\n', Qt::SkipEmptyParts)) {
    const QString path = line.section(' ', -1);
    EXPECT_FALSE(path.startsWith("./opt")) << path.toStdString();
  }

  // Debian's own checks: no error from lintian, and, down to its pedantic notes, nothing about
  // the hardening of the programs or about how the command links to the launcher.
  const Ran lint = run("lintian", {"-I", "--pedantic", "--fail-on", "error", "--tag-display-limit", "0", deb_});
  EXPECT_EQ(lint.code, 0) << lint.out.toStdString();
  EXPECT_FALSE(lint.out.contains(QRegularExpression("^E: ", QRegularExpression::MultilineOption)))
      << lint.out.toStdString();
  const QRegularExpression hardeningOrLink(ORVELLE_FORTIFIED ? ": (hardening-\\S+|\\S*symlink\\S*) "
                                                             : ": (hardening-(?!no-fortify-functions)\\S+|\\S*symlink\\S*) ");
  EXPECT_FALSE(lint.out.contains(hardeningOrLink)) << lint.out.toStdString();

  const QString root = newRoot("dpkg");
  const Ran installed = dpkg(root, {"-i", deb_});
  ASSERT_EQ(installed.code, 0) << installed.out.toStdString();
  checkTree(root, "/usr");
}

TEST_F(Install, CmakeInstallIntoDestdirKeepsTheLiveData) {
  const QString root = scratch_ + "/destdir";
  const QStringList args{"--install", ORVELLE_BUILD_DIR, "--prefix", "/usr"};
  const Ran first = run(ORVELLE_CMAKE, args, {"DESTDIR=" + root});
  ASSERT_EQ(first.code, 0) << first.out.toStdString();
  checkTree(root, "/usr");
  const QString db = root + kResources + "/DataBase.db";
  EXPECT_EQ(sql(db, "INSERT INTO BaseTable VALUES ('/home/a/x', 'Simple', 'Done', '2024-05-01');"
                    "SELECT count(*) FROM BaseTable"),
            "1");
  const Ran again = run(ORVELLE_CMAKE, args, {"DESTDIR=" + root});
  ASSERT_EQ(again.code, 0) << again.out.toStdString();
  EXPECT_EQ(sql(db, "SELECT count(*) FROM BaseTable"), "1");
}

TEST_F(Install, UpgradeKeepsHistoryAndSettingsAndPurgeRemovesThem) {
  const QString root = newRoot("upgrade");
  ASSERT_EQ(dpkg(root, {"-i", deb_}).code, 0);
  const QString db = root + kResources + "/DataBase.db";
  const QString settings = root + kResources + "/TamblewickBase.plist";
  ASSERT_EQ(sql(db, "INSERT INTO TimeBase VALUES ('2024-05-01 10:00', 'File');"
                    "INSERT INTO BaseTable VALUES ('/home/a/x', 'Simple', 'Done', '2024-05-01 10:00');"
                    "INSERT INTO BaseTable VALUES ('/home/a/y', 'Simple', 'Done', '2024-05-01 10:00');"
                    "SELECT count(*) FROM BaseTable"),
            "2");
  QByteArray changed = readAll(settings);
  changed.replace("UserGuide/index.html", "https://guide.example.net/");
  ASSERT_TRUE(writeFile(settings, changed, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

  // A newer version of the same package.
  const QString tree = scratch_ + "/newer";
  QDir(tree).removeRecursively();
  ASSERT_EQ(run("dpkg-deb", {"-R", deb_, tree}).code, 0);
  QByteArray control = readAll(tree + "/DEBIAN/control");
  control.replace(QRegularExpression("\nVersion: [^\n]*").match(QString::fromUtf8(control)).captured(0).toUtf8(),
                  "\nVersion: 99.0.0");
  ASSERT_TRUE(writeFile(tree + "/DEBIAN/control", control, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
  const QString newer = scratch_ + "/newer.deb";
  ASSERT_EQ(run("dpkg-deb", {"--root-owner-group", "-b", tree, newer}).code, 0);
  const Ran upgraded = dpkg(root, {"-i", newer});
  ASSERT_EQ(upgraded.code, 0) << upgraded.out.toStdString();
  EXPECT_EQ(run("dpkg-query", {"--admindir=" + root + "/var/lib/dpkg", "-W", "-f=${Version}", "zq-orvelle"}).out,
            "99.0.0");
  EXPECT_EQ(sql(db, "SELECT count(*) FROM BaseTable"), "2");
  EXPECT_EQ(sql(db, "SELECT count(*) FROM TimeBase"), "1");
  EXPECT_EQ(readAll(settings), changed);

  // The erasure level, in the settings of root, as whom the program runs; beside another program's.
  const QString rootConfig = root + "/root/.config";
  ASSERT_TRUE(QDir().mkpath(rootConfig + "/ZQ Orvelle") && QDir().mkpath(rootConfig + "/other"));
  ASSERT_TRUE(writeFile(rootConfig + "/ZQ Orvelle/ZQ Orvelle.conf", "[General]\nEraserTimes=3\n",
                        QFile::ReadOwner | QFile::WriteOwner));

  // Removal keeps the user's data for a later installation; purge deletes it and its folders.
  ASSERT_EQ(dpkg(root, {"--remove", "zq-orvelle"}).code, 0);
  EXPECT_FALSE(QFileInfo::exists(root + kApp));
  EXPECT_EQ(sql(db, "SELECT count(*) FROM BaseTable"), "2");
  EXPECT_TRUE(QFileInfo::exists(rootConfig + "/ZQ Orvelle/ZQ Orvelle.conf"));
  const Ran purged = dpkg(root, {"--purge", "zq-orvelle"});
  ASSERT_EQ(purged.code, 0) << purged.out.toStdString();
  EXPECT_FALSE(purged.out.contains("not empty so not removed")) << purged.out.toStdString();
  EXPECT_FALSE(QFileInfo::exists(root + ORVELLE_INSTALL_DIR));
  EXPECT_FALSE(QFileInfo::exists(root + "/usr/bin/zq-orvelle"));
  EXPECT_FALSE(QFileInfo::exists(rootConfig + "/ZQ Orvelle"));
  EXPECT_TRUE(QFileInfo::exists(rootConfig + "/other"));
}

// Packages before this one kept the bundle under /opt: what their users erased and set is carried
// over by the upgrade, and the old folders go once they are empty.
TEST_F(Install, AnUpgradeFromTheOptLayoutCarriesTheHistoryAndSettingsAlong) {
  const QString root = newRoot("from-opt");
  const QString earlier = root + "/opt/zq-orvelle/ZQ Orvelle.app/Contents/MacOS/ZQ Orvelle.app/Contents/Resources";
  ASSERT_TRUE(QDir().mkpath(earlier));
  ASSERT_TRUE(writeFile(earlier + "/DataBase.db", "", QFile::ReadOwner | QFile::WriteOwner));
  ASSERT_EQ(sql(earlier + "/DataBase.db",
                "CREATE TABLE TimeBase (a TEXT, b TEXT); CREATE TABLE BaseTable (a TEXT, b TEXT, c TEXT, d TEXT);"
                "INSERT INTO BaseTable VALUES ('/home/a/x', 'Simple', 'Done', '2024-05-01 10:00');"
                "SELECT count(*) FROM BaseTable"),
            "1");
  const QByteArray settings = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>\n";
  ASSERT_TRUE(writeFile(earlier + "/TamblewickBase.plist", settings, QFile::ReadOwner | QFile::WriteOwner));
  ASSERT_EQ(dpkg(root, {"-i", deb_}).code, 0);
  EXPECT_EQ(sql(root + kResources + "/DataBase.db", "SELECT count(*) FROM BaseTable"), "1");
  EXPECT_EQ(readAll(root + kResources + "/TamblewickBase.plist"), settings);
  EXPECT_EQ(QFileInfo(root + kResources + "/DataBase.db").permissions() & (QFile::ReadOther | QFile::ReadGroup),
            QFile::Permissions());
  EXPECT_FALSE(QFileInfo::exists(root + "/opt/zq-orvelle"));
  EXPECT_TRUE(QFileInfo::exists(root + "/opt"));
}

TEST_F(Install, InstalledLauncherStartsTheApplicationThroughItsPolkitAction) {
  ASSERT_EQ(::geteuid(), 0u) << "these tests run as root";
  const QString root = newRoot("launch");
  ASSERT_EQ(dpkg(root, {"-i", deb_}).code, 0);
  const QString bin = scratch_ + "/launch-bin", out = scratch_ + "/launch-out";
  QDir().mkpath(bin);
  QDir().mkpath(out);
  const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
                   QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  QFile::setPermissions(out, all);
  // The stand-in records its arguments, who started it and the display it was handed, then
  // reports that the program ran.
  ASSERT_TRUE(writeFile(bin + "/pkexec",
                        QString("#!/bin/sh\n"
                                "printf '%s\\n' \"$@\" > '%1/args'\n"
                                "readlink /proc/$PPID/exe > '%1/parent'\n"
                                "printf '%s' \"$DISPLAY\" > '%1/display'\n")
                            .arg(out)
                            .toUtf8(),
                        all & ~(QFile::WriteGroup | QFile::WriteOther)));

  // The scratch root's program folder shows in /usr/lib beside this machine's own libraries, and
  // its command in /usr/bin, where its relative link leads into that /usr/lib.
  const QByteArray libs = QFile::encodeName("lowerdir=" + root + "/usr/lib:/usr/lib");
  const QByteArray bins = QFile::encodeName("lowerdir=" + root + "/usr/bin:/usr/bin");
  const QByteArray actions = QFile::encodeName(root + "/usr/share/polkit-1/actions");
  QProcess p;
  QProcessEnvironment env;
  env.insert("PATH", bin + ":/usr/bin:/bin");
  env.insert("DISPLAY", ":77");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setChildProcessModifier([libs, bins, actions] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("overlay", "/usr/lib", "overlay", MS_RDONLY, libs.constData()) != 0 ||
        ::mount("overlay", "/usr/bin", "overlay", MS_RDONLY, bins.constData()) != 0 ||
        ::mount(actions.constData(), "/usr/share/polkit-1/actions", nullptr, MS_BIND, nullptr) != 0)
      ::_exit(124);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
  });
  // Started as the menu does: by the command on the PATH.
  p.start("/usr/bin/zq-orvelle", {});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString said = QString::fromLocal8Bit(p.readAll());
  ASSERT_EQ(p.exitCode(), 0) << said.toStdString();
  EXPECT_EQ(QString::fromUtf8(readAll(out + "/args")).split('\n', Qt::SkipEmptyParts),
            (QStringList{kApp, "en*imwarxbvxq*"}))
      << said.toStdString();
  EXPECT_EQ(QString::fromUtf8(readAll(out + "/parent").trimmed()), kLauncher);  // no shell in between
  EXPECT_EQ(readAll(out + "/display"), ":77");
}
