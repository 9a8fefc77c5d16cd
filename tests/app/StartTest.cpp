#include "AppDelegate.h"
#include "AppStyle.h"
#include "BaseWindow.h"
#include "EntryDecision.h"
#include "InvokingUser.h"
#include "Fakes.h"
#include "MyNSApplication.h"
#include "SettingsPlist.h"
#include "SingleInstance.h"
#include "UpdateCheck.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(Entry, FirstArgumentDecidesWhetherToRun) {
  struct Case {
    std::vector<const char*> argv;
    bool runs;
  } cases[] = {
      {{"app"}, false},
      {{"app", ""}, false},
      {{"app", "en*imwarxbvxq*"}, true},
      {{"app", "*imwarxbvxq*"}, true},
      {{"app", "x"}, true},
      {{"app", "\xc3\xa9"}, false},  // not ASCII
  };
  for (const auto& c : cases)
    EXPECT_EQ(EntryDecision::runsNormally(int(c.argv.size()), c.argv.data()), c.runs) << (c.argv.size() > 1 ? c.argv[1] : "(none)");
  EXPECT_EQ(EntryDecision::outerBundleOf("/opt/ZQ Orvelle.app/Contents/MacOS/ZQ Orvelle.app"), "/opt/ZQ Orvelle.app");
}

TEST(Entry, WithoutArgumentTheLauncherTakesOver) {
  // A bundle whose launcher only leaves a mark shows that the application hands over and ends.
  QTemporaryDir dir;
  const QString outer = dir.path() + "/ZQ Orvelle.app";
  const QString inner = outer + "/Contents/MacOS/ZQ Orvelle.app";
  ASSERT_TRUE(QDir().mkpath(inner + "/Contents/MacOS"));
  const QString launcher = outer + "/Contents/MacOS/launcher";
  QFile f(launcher);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QString("#!/bin/sh\ntouch '%1/started'\n").arg(dir.path()).toUtf8());
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ASSERT_TRUE(EntryDecision::DOVarRunLoader(inner));
  EXPECT_TRUE(waitFor([&] { return QFile::exists(dir.path() + "/started"); }));
  EXPECT_FALSE(EntryDecision::DOVarRunLoader(dir.path() + "/nowhere/a/b/c"));
}

// Started through pkexec, root takes the X server's cookie from the user's home. What lies there
// is read with the user's rights into a private copy: a link to a file only root may read, or a
// pipe, gives no cookie at all.
TEST(Entry, TheDisplayCookieIsReadWithTheUsersRights) {
  ASSERT_EQ(::geteuid(), 0u) << "these tests run as root";
  QTemporaryDir dir;
  const QString home = dir.path() + "/home";
  const QByteArray priv = QFile::encodeName(dir.path() + "/private");
  ASSERT_TRUE(QDir().mkpath(home));
  ASSERT_EQ(::mkdir(priv.constData(), 0700), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  ASSERT_EQ(::chown(QFile::encodeName(home).constData(), 65534, 65534), 0);
  QFile secret(dir.path() + "/secret");
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("ROOT ONLY");
  secret.close();
  ASSERT_TRUE(secret.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
  const UserAccount nobody{QStringLiteral("nobody"), home, 65534, 65534};
  const QByteArray cookie = QFile::encodeName(home + "/.Xauthority");

  ASSERT_EQ(::symlink(QFile::encodeName(secret.fileName()).constData(), cookie.constData()), 0);
  EXPECT_EQ(EntryDecision::copyDisplayCookie(nobody, priv), QByteArray());
  ASSERT_EQ(::unlink(cookie.constData()), 0);
  ASSERT_EQ(::mkfifo(cookie.constData(), 0644), 0);
  EXPECT_EQ(EntryDecision::copyDisplayCookie(nobody, priv), QByteArray());
  EXPECT_FALSE(QFile::exists(priv + "/Xauthority"));

  ASSERT_EQ(::unlink(cookie.constData()), 0);
  QFile own(home + "/.Xauthority");
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.write("COOKIE");
  own.close();
  ASSERT_EQ(::chown(cookie.constData(), 65534, 65534), 0);
  ASSERT_TRUE(own.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
  const QByteArray copy = EntryDecision::copyDisplayCookie(nobody, priv);
  ASSERT_EQ(copy, priv + "/Xauthority");
  QFile copied(QFile::decodeName(copy));
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), "COOKIE");
  struct stat st {};
  ASSERT_EQ(::lstat(copy.constData(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Update, OfferedOnlyForANewerRemoteVersion) {
  EXPECT_FALSE(UpdateCheck::isNewer(120, QVariantMap{{"VersionCheck", 120}}));
  EXPECT_FALSE(UpdateCheck::isNewer(120, QVariantMap{{"VersionCheck", 119}}));
  EXPECT_TRUE(UpdateCheck::isNewer(120, QVariantMap{{"VersionCheck", 121}}));
  EXPECT_TRUE(UpdateCheck::isNewer(120, QVariantMap{{"VersionCheck", "121"}}));
  EXPECT_FALSE(UpdateCheck::isNewer(120, std::nullopt));  // unreadable list counts as 0
  EXPECT_FALSE(UpdateCheck::isNewer(120, QVariantMap{}));
}

TEST(Update, UnreachableListEndsSilently) {
  ResourcesCopy res;
  SettingsPlist::setValue("Link", QVariantMap{{"IniURL", "http://127.0.0.1:9/none.plist"}});
  UpdateCheck check;
  QSignalSpy offered(&check, &UpdateCheck::updateAvailable);
  QSignalSpy done(&check, &UpdateCheck::finished);
  check.start();
  ASSERT_TRUE(waitFor([&] { return done.count() == 1; }, 15000));
  EXPECT_EQ(offered.count(), 0);
}

TEST(Keys, CommandKeysBecomeEditingActions) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    const char* action;
  } cases[] = {
      {Qt::Key_X, Qt::ControlModifier, "cut"},
      {Qt::Key_C, Qt::ControlModifier, "copy"},
      {Qt::Key_V, Qt::ControlModifier, "paste"},
      {Qt::Key_Z, Qt::ControlModifier, "undo"},
      {Qt::Key_A, Qt::ControlModifier, "selectAll"},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "redo"},
      {Qt::Key_Z, Qt::ShiftModifier, nullptr},
      {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, nullptr},
      {Qt::Key_B, Qt::ControlModifier, nullptr},
  };
  for (const auto& c : cases) {
    const char* got = MyNSApplication::editingActionFor(c.key, c.mods);
    EXPECT_STREQ(got, c.action) << c.key;
  }

  QLineEdit edit;
  edit.show();
  edit.setFocus();
  edit.activateWindow();
  ASSERT_TRUE(waitFor([&] { return edit.hasFocus(); }));
  QTest::keyClicks(&edit, "abc");
  QTest::keyClick(&edit, 'Z', Qt::ShiftModifier);
  EXPECT_EQ(edit.text(), "abcZ");  // a plain capital Z is text
  QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit.selectedText(), "abcZ");
  QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), "");
  QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), "abcZ");
}

namespace {
QProcessEnvironment appEnvironment(const QString& runtimeDir, const QString& configDir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("ZQ_ORVELLE_RUNTIME_DIR", runtimeDir);
  env.insert("XDG_CONFIG_HOME", configDir);
  return env;
}
}  // namespace

class Delegate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime.isValid());
    qputenv("ZQ_ORVELLE_RUNTIME_DIR", QFile::encodeName(runtime.path() + "/run"));
  }
  void TearDown() override { qunsetenv("ZQ_ORVELLE_RUNTIME_DIR"); }
  QTemporaryDir runtime;
  ResourcesCopy res;
  FakeScreens fakes;
};

TEST_F(Delegate, StartPreparesDefaultsAndFonts) {
  UserDefaults::setEraserTimes(0);
  AppDelegate d(fakes.factory());
  d.awakeFromNib();
  EXPECT_EQ(UserDefaults::eraserTimes(), 1);
  EXPECT_EQ(SettingsPlist::value("FontRegular").toString(), d.fontNormal().family());
  EXPECT_FALSE(SettingsPlist::value("FontLight").toString().isEmpty());
  EXPECT_FALSE(SettingsPlist::value("FontBold").toString().isEmpty());
  UserDefaults::setEraserTimes(7);
  d.awakeFromNib();
  EXPECT_EQ(UserDefaults::eraserTimes(), 7);  // a chosen level is kept
}

TEST_F(Delegate, SecondStartRaisesTheMinimisedFirst) {
  AppDelegate d(fakes.factory());
  ASSERT_TRUE(d.applicationDidFinishLaunching());
  BaseWindow* w = d.mainWin()->window();
  d.mainWin()->tabBarView()->clickMinimizeButton();
  EXPECT_FALSE(d.isOpenMainWin());
  EXPECT_TRUE(w->windowState() & Qt::WindowMinimized);

  QProcess second;
  second.setProcessEnvironment(appEnvironment(runtime.path() + "/run", runtime.path() + "/config"));
  second.start(QStringLiteral(ORVELLE_APP_EXE), {"en*imwarxbvxq*"});
  ASSERT_TRUE(second.waitForStarted());
  ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(waitFor([&] { return d.isOpenMainWin(); }));
  EXPECT_FALSE(w->windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(w->isVisible());

  // The quit path removes a fill folder left on disk.
  d.exitApp();
  EXPECT_EQ(fakes.wipe->removals, 1);
}

// Raising the window and asking for the keyboard make the display answer with notices that are
// handled before the first expose, so they are asked for once the first frame is up: a window that
// takes the activation while the first frame is drawn does not keep it.
TEST_F(Delegate, TheWindowAsksForTheKeyboardOnceItsFirstFrameIsUp) {
  QWidget elsewhere;
  elsewhere.resize(100, 100);
  elsewhere.show();
  struct Watch : QObject {
    QWidget* elsewhere = nullptr;
    bool painted = false;
    bool eventFilter(QObject* o, QEvent* e) override {
      auto* w = qobject_cast<QWidget*>(o);
      if (e->type() == QEvent::Paint && !painted && w && w->isWindow() &&
          w->windowTitle() == QLatin1String("ZQ Orvelle")) {
        painted = true;
        elsewhere->activateWindow();
        QApplication::setActiveWindow(elsewhere);
      }
      return false;
    }
  } watch;
  watch.elsewhere = &elsewhere;
  qApp->installEventFilter(&watch);
  AppDelegate d(fakes.factory());
  ASSERT_TRUE(d.applicationDidFinishLaunching());
  BaseWindow* w = d.mainWin()->window();
  ASSERT_TRUE(waitFor([&] { return watch.painted; }));
  qApp->removeEventFilter(&watch);
  EXPECT_TRUE(waitFor([&] { return w->isActiveWindow(); }));
}

namespace {
QList<QMessageBox*> messagesOver(QWidget* window) {
  QList<QMessageBox*> out;
  for (QMessageBox* box : window->findChildren<QMessageBox*>())
    if (box->isVisible()) out << box;
  return out;
}
}  // namespace

// What the program cannot do for the user is said over the window in a dark message: a settings
// file that cannot be used, once a run (the file left as it is), and a page that cannot be opened.
TEST_F(Delegate, ASettingsFileOrAPageThatCannotBeUsedIsSaidOverTheWindow) {
  SettingsPlist::forgetProblemsForTesting();
  AppDelegate d(fakes.factory());
  ASSERT_TRUE(d.applicationDidFinishLaunching());
  BaseWindow* w = d.mainWin()->window();
  QCoreApplication::processEvents();
  ASSERT_TRUE(messagesOver(w).isEmpty());

  const QByteArray garbage("not a settings list");
  QFile file(SettingsPlist::path());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(garbage);
  file.close();
  EXPECT_FALSE(SettingsPlist::setValue("WipeFileHistory", "1"));
  ASSERT_TRUE(waitFor([&] { return !messagesOver(w).isEmpty(); }));
  QList<QMessageBox*> shown = messagesOver(w);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0]->text().contains("settings file")) << shown[0]->text().toStdString();
  EXPECT_FALSE(AppStyle::isLight(shown[0]->palette().color(QPalette::Window)));
  shown[0]->accept();
  ASSERT_TRUE(waitFor([&] { return messagesOver(w).isEmpty(); }));
  // Again, and for another reason: said once a run.
  EXPECT_FALSE(SettingsPlist::setValue("WipeFileHistory", "2"));
  ASSERT_TRUE(QFile::remove(SettingsPlist::path()));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), SettingsPlist::path()));
  EXPECT_FALSE(SettingsPlist::setValue("WipeFileHistory", "3"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(messagesOver(w).isEmpty());
  ASSERT_TRUE(QFile::remove(SettingsPlist::path()));
  ASSERT_TRUE(QFile::copy(QStringLiteral(ORVELLE_RESOURCES_DIR "/TamblewickBase.plist"), SettingsPlist::path()));

  // A page no opener could open.
  ASSERT_TRUE(QDir().mkpath(res.dir.path() + "/UserGuide"));
  QFile page(res.dir.path() + "/UserGuide/index.html");
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.close();
  InvokingUser::setForTesting({"ada", "/home/ada", 4242, 4242});
  Workspace::setRunnerForTesting([](const QString&, const QStringList&, const UserAccount&) { return false; });
  d.userGuideMenuAction();
  Workspace::setRunnerForTesting({});
  InvokingUser::clearForTesting();
  shown = messagesOver(w);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0]->text().contains("cannot be opened")) << shown[0]->text().toStdString();
  EXPECT_FALSE(AppStyle::isLight(shown[0]->palette().color(QPalette::Window)));
  shown[0]->accept();
  SettingsPlist::forgetProblemsForTesting();
}

// A runtime folder another user owns could hold a lock or socket of theirs: the real program does
// not start; it says why (in a window, and on standard error, which this test reads).
TEST_F(Delegate, AForeignRuntimeFolderStopsTheStartWithItsReason) {
  const QString dir = runtime.path() + "/run3";
  ASSERT_EQ(::mkdir(QFile::encodeName(dir).constData(), 0700), 0);
  ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);
  QProcess app;
  app.setProcessEnvironment(appEnvironment(dir, runtime.path() + "/config"));
  app.start(QStringLiteral(ORVELLE_APP_EXE), {"x"});
  ASSERT_TRUE(app.waitForStarted());
  QByteArray said;
  const bool told = waitFor(
      [&] {
        said += app.readAllStandardError();
        return said.contains("does not start") || app.state() == QProcess::NotRunning;
      },
      60000);
  // Its window waits for OK: this test's own child ends here, by its id.
  if (app.state() != QProcess::NotRunning) {
    app.kill();
    app.waitForFinished(60000);
  }
  EXPECT_TRUE(told);
  EXPECT_TRUE(said.contains("belongs to another user")) << said.toStdString();
  EXPECT_FALSE(QFile::exists(dir + "/instance.lock"));
  EXPECT_FALSE(QFile::exists(dir + "/instance.sock"));
}

TEST_F(Delegate, TerminationSignalQuitsCleanly) {
  // The real application, started twice: the second ends at once, the first ends on SIGTERM.
  const auto env = appEnvironment(runtime.path() + "/run2", runtime.path() + "/config");
  QProcess first;
  first.setProcessEnvironment(env);
  first.start(QStringLiteral(ORVELLE_APP_EXE), {"x"});
  ASSERT_TRUE(first.waitForStarted());
  ASSERT_TRUE(waitFor([&] { return QFile::exists(runtime.path() + "/run2/instance.sock"); }, 60000));
  QProcess second;
  second.setProcessEnvironment(env);
  second.start(QStringLiteral(ORVELLE_APP_EXE), {"x"});
  ASSERT_TRUE(second.waitForFinished(60000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);
  ::kill(pid_t(first.processId()), SIGTERM);
  ASSERT_TRUE(first.waitForFinished(60000));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
}

// Task bars tie the window to the menu entry: on X11 through the entry's StartupWMClass, which must
// be the class of the window (the application's name), on Wayland through the desktop file name,
// which must be the entry's own name.
TEST(Entry, TheMenuEntryNamesTheWindowsClassAndTheWindowsNameTheEntry) {
  const QString savedName = QCoreApplication::applicationName();
  const QString savedOrg = QCoreApplication::organizationName();
  AppDelegate::setApplicationIdentity();
  QFile entry(ORVELLE_TEST_DATA "/../../resources/desktop/zq-orvelle.desktop.in");
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(entry.readAll());
  const QRegularExpression wmClass("(?m)^StartupWMClass=(.*)$");
  EXPECT_EQ(wmClass.match(text).captured(1), QCoreApplication::applicationName());
  EXPECT_EQ(QGuiApplication::desktopFileName() + ".desktop", QFileInfo(entry.fileName()).completeBaseName());
  QCoreApplication::setApplicationName(savedName);
  QCoreApplication::setOrganizationName(savedOrg);
}

// The allocator keeps start-up's large blocks in its heap only until the first frame; afterwards a
// large block is mapped on its own again, and so given back when freed.
TEST(Start, TheAllocatorIsHeldOnlyUntilTheFirstFrame) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer has its own allocator";
#else
  // Larger than any free block the heap could be keeping from earlier tests, below the hold's limit.
  constexpr size_t kBlock = size_t(48) << 20;
  const auto mappedOnItsOwn = [] {
    const size_t before = mallinfo2().hblkhd;
    auto* volatile block = static_cast<char*>(std::malloc(kBlock));
    block[0] = 1;  // used, so that the compiler keeps the allocation
    const bool mapped = mallinfo2().hblkhd >= before + kBlock;
    std::free(block);
    return mapped;
  };
  AppDelegate::holdMemoryForStart();
  EXPECT_FALSE(mappedOnItsOwn());
  AppDelegate::memoryAfterFirstFrame();
  EXPECT_TRUE(mappedOnItsOwn());
#endif
}
