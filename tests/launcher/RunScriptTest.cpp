/*
 * Tests the launcher's privileged start path. PrivilegeRunner builds pkexec command lines, checks
 * polkit policy files, gathers the display variables and starts or runs processes. RunScript turns
 * pkexec outcomes into refusal texts, works out the login name, records the user in the settings
 * plist, passes the desktop name as an argument and picks a language. The runner hooks set through
 * setRunnerForTesting and setWaitingRunnerForTesting stay in place across tests, so each test
 * resets them with an empty function. Environment variables belong to the whole process, so tests
 * restore what they change, and several tests assume they run as root.
 */
#include "CommandLine.h"
#include "Plist.h"
#include "PrivilegeRunner.h"
#include "RunScript.h"
#include "SettingsPlist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Sets or clears environment variables for one test and puts them back afterwards.
class ScopedEnv {
 public:
  // Records the variable's state before the first change, so the destructor can put it back.
  void set(const char* name, const QByteArray& value) {
    remember(name);
    qputenv(name, value);
  }
  void unset(const char* name) {
    remember(name);
    qunsetenv(name);
  }
  // Restores each remembered variable to its earlier value, or removes it if it was unset before
  // the test.
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value)
        qputenv(name.constData(), *value);
      else
        qunsetenv(name.constData());
    }
  }

 private:
  // Only the first state seen for a name is kept. For example, if DISPLAY starts as ":0" and is
  // then set to ":5" and later unset, ":0" is what gets restored, not the in-between value.
  void remember(const char* name) {
    for (const auto& s : saved_)
      if (s.first == name) return;
    // qEnvironmentVariableIsSet tells a variable that is set but empty from one that is unset, so
    // an empty variable comes back empty instead of being removed.
    saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
  }
  std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

// Fails if the file cannot be opened or the write returns 0 or -1, so empty XML also counts as a
// failure.
bool writePlist(const QString& path, const QVariantMap& map) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(Plist::toXml(map)) > 0;
}

}  // namespace

TEST(PrivilegeRunner, CommandGoesThroughPkexecUnlessRoot) {
  const QStringList env{"DISPLAY=:1", "XAUTHORITY=/home/a/.Xauthority"};
  struct Case {
    const char* name;
    QString program;
    QStringList environment;
    bool root;
    QString expectedProgram;
    QStringList expectedArgs;
  } cases[] = {
      {"root starts directly", "/opt/App/app", env, true, "/opt/App/app", {"x"}},
      {"no environment", "/opt/App/app", {}, false, "pkexec", {"/opt/App/app", "x"}},
      {"environment through env", "/opt/App/app", env, false, "pkexec",
       {"env", "DISPLAY=:1", "XAUTHORITY=/home/a/.Xauthority", "/opt/App/app", "x"}},
      // env would read "/opt/a=b/app" as an assignment: the program starts from its folder.
      {"path with =", "/opt/a=b/app", env, false, "pkexec",
       {"env", "-C", "/opt/a=b", "DISPLAY=:1", "XAUTHORITY=/home/a/.Xauthority", "./app", "x"}},
  };
  // Every case passes the argument list {"x"}. With root set, pkexec is skipped and the given
  // environment is dropped.
  for (const auto& c : cases) {
    const auto cmd = PrivilegeRunner::command(c.program, {"x"}, c.environment, c.root);
    EXPECT_EQ(cmd.program, c.expectedProgram) << c.name;
    EXPECT_EQ(cmd.arguments, c.expectedArgs) << c.name;
  }
}

TEST(PrivilegeRunner, PolicyWithTheProgramsOwnGuiActionIsRecognised) {
  const QString app = "/opt/zq-orvelle/ZQ Orvelle.app/Contents/MacOS/ZQ Orvelle";
  // A null QString leaves out that annotation, so a missing exec.path and a missing allow_gui can
  // each be tested. QString() is null, while "" would still add the annotation.
  const auto action = [](const QString& id, const QString& path, const QString& gui) {
    QString a = "<action id=\"" + id + "\"><description>d</description><message>m</message>"
                "<defaults><allow_active>auth_admin_keep</allow_active></defaults>";
    if (!path.isNull()) a += "<annotate key=\"org.freedesktop.policykit.exec.path\">" + path + "</annotate>";
    if (!gui.isNull()) a += "<annotate key=\"org.freedesktop.policykit.exec.allow_gui\">" + gui + "</annotate>";
    return a + "</action>";
  };
  const QString head = "<?xml version=\"1.0\"?>\n<!DOCTYPE policyconfig PUBLIC "
                       "\"-//freedesktop//DTD PolicyKit Policy Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/PolicyKit/1/policyconfig.dtd\">\n<policyconfig>";
  struct Case {
    const char* name;
    QString body;
    bool expected;
  } cases[] = {
      {"own path with the display", action("a.run", app, "true"), true},
      {"path among whitespace", action("a.run", "\n  " + app + "\n", "true"), true},
      {"no allow_gui", action("a.run", app, QString()), false},
      {"allow_gui false", action("a.run", app, "false"), false},
      {"another program", action("a.run", app + "x", "true"), false},
      {"path and display in different actions",
       action("a.one", app, QString()) + action("a.two", "/usr/bin/other", "true"), false},
      {"second action is ours", action("a.one", "/usr/bin/other", "true") + action("a.two", app, "true"), true},
  };
  // One file is reused for every case. Truncate on open keeps a longer earlier body from leaking
  // into the next case.
  QTemporaryDir dir;
  for (const auto& c : cases) {
    const QString file = dir.path() + "/x.policy";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((head + c.body + "</policyconfig>\n").toUtf8());
    f.close();
    // True only when a single action has both an exec.path equal to the program, with surrounding
    // whitespace ignored, and allow_gui set to "true".
    EXPECT_EQ(PrivilegeRunner::policyStartsWithDisplay(file, app), c.expected) << c.name;
  }
  // A policy file that cannot be read counts as not recognised.
  EXPECT_FALSE(PrivilegeRunner::policyStartsWithDisplay(dir.path() + "/missing.policy", app));
}

TEST(PrivilegeRunner, GuiEnvironmentCarriesTheDisplay) {
  ScopedEnv env;
  env.set("DISPLAY", ":5");
  env.set("XAUTHORITY", "/tmp/cookie with space");
  env.set("WAYLAND_DISPLAY", "wayland-1");
  env.unset("XDG_RUNTIME_DIR");
  env.unset("XDG_CURRENT_DESKTOP");
  // Variables come out in this fixed order. Unset ones are left out, and a value with a space is
  // kept whole, without quoting.
  EXPECT_EQ(PrivilegeRunner::guiEnvironment(),
            (QStringList{"DISPLAY=:5", "XAUTHORITY=/tmp/cookie with space", "WAYLAND_DISPLAY=wayland-1"}));
  env.unset("DISPLAY");
  env.unset("XAUTHORITY");
  env.set("XDG_RUNTIME_DIR", "/run/user/1000");
  // With DISPLAY and XAUTHORITY gone, only the Wayland display and the runtime folder remain, in
  // that order.
  EXPECT_EQ(PrivilegeRunner::guiEnvironment(), (QStringList{"WAYLAND_DISPLAY=wayland-1", "XDG_RUNTIME_DIR=/run/user/1000"}));
  // The desktop's name goes along, for the menus the Uninstaller mirrors.
  env.set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
  // The desktop name is appended after the display variables.
  EXPECT_EQ(PrivilegeRunner::guiEnvironment().last(), "XDG_CURRENT_DESKTOP=ubuntu:GNOME");
}

TEST(PrivilegeRunner, DirectStartAsRootAndRefusalOfWhatCannotRun) {
  ASSERT_EQ(geteuid(), 0u) << "these tests run as root";
  QTemporaryDir dir;
  // A missing program gives kNotStarted instead of a start attempt.
  EXPECT_EQ(PrivilegeRunner::startDetached(dir.path() + "/missing", {}), PrivilegeRunner::kNotStarted);
  QFile plain(dir.path() + "/not-executable");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  // An empty file created without execute bits is refused the same way.
  EXPECT_EQ(PrivilegeRunner::startDetached(plain.fileName(), {}), PrivilegeRunner::kNotStarted);
  // A return of 0 means started. The detached process runs on its own, so the test polls for up to
  // 500 × 10 ms = 5 s for its file.
  EXPECT_EQ(PrivilegeRunner::startDetached("/usr/bin/touch", {dir.path() + "/ran"}), 0);
  for (int i = 0; i < 500 && !QFile::exists(dir.path() + "/ran"); ++i) QThread::msleep(10);
  EXPECT_TRUE(QFile::exists(dir.path() + "/ran"));
  // Unlike startDetached, run waits and collects the output. As root, id -u prints 0.
  const CommandResult r = PrivilegeRunner::run("/usr/bin/id", {"-u"});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out.trimmed(), "0");
}

// pkexec's own words and endings, as the installed pkexec prints them, each read by its meaning.
TEST(RunScript, PkexecsOutcomeIsReadByItsMeaning) {
  using R = RunScript::Refusal;
  QTemporaryDir dir;
  const QString app = "/usr/bin/true";
  const QString gone = dir.path() + "/ZQ Orvelle";
  // Short names for pkexec's refusal and authentication-failure statuses.
  const int kRefused = PrivilegeRunner::kRefused, kFailed = PrivilegeRunner::kAuthenticationFailed;
  struct Case {
    const char* name;
    int status;
    const char* message;
    bool appPresent;
    R refusal;
    const char* title;
  } cases[] = {
      {"no agent, started from a menu", kFailed,
       "Error creating textual authentication agent: Error opening current controlling terminal for the process "
       "(`/dev/tty'): No such device or address",
       true, R::NoAgent, "No password dialog is available"},
      {"no agent, none may register", kFailed,
       "Error registering local authentication agent: GDBus.Error:org.freedesktop.PolicyKit1.Error.Failed: Cannot "
       "determine user of subject",
       true, R::NoAgent, "No password dialog is available"},
      {"no agent, the authority says so", kFailed, "Error executing command as another user: No authentication agent found.",
       true, R::NoAgent, "No password dialog is available"},
      {"dialog closed", kRefused, "Error executing command as another user: Request dismissed", true, R::Dismissed,
       "ZQ Orvelle was not started"},
      {"dialog closed, nothing said", kRefused, "", true, R::Dismissed, "ZQ Orvelle was not started"},
      {"terminal prompt ended by Ctrl+C or a signal", PrivilegeRunner::kInterrupted, "", true, R::Dismissed,
       "ZQ Orvelle was not started"},
      {"terminal prompt ended by end of input", kFailed,
       "polkit-agent-helper-1: Authentication was cancelled\nError executing command as another user: Not authorized",
       true, R::Dismissed, "ZQ Orvelle was not started"},
      {"wrong password or no administrator", kFailed,
       "Error executing command as another user: Not authorized\n\nThis incident has been reported.", true,
       R::NotAuthorized, "Administrator rights were refused"},
      {"no polkit daemon", kFailed,
       "Error getting authority: Error initializing authority: Could not connect: No such file or directory", true,
       R::Failed, "ZQ Orvelle was not started"},
      {"pkexec cannot run a program that is there", kFailed,
       "Cannot run program /usr/bin/true: Permission denied", true, R::Failed, "ZQ Orvelle was not started"},
      {"the program went away before pkexec ran it", kFailed,
       "Cannot run program /x/ZQ Orvelle: No such file or directory", false, R::NoApplication,
       "ZQ Orvelle cannot be started"},
      {"env could not find it", kFailed, "/usr/bin/env: '/x/ZQ Orvelle': No such file or directory", false,
       R::NoApplication, "ZQ Orvelle cannot be started"},
      {"the program is missing before any start", PrivilegeRunner::kNotStarted, "", false, R::NoApplication,
       "ZQ Orvelle cannot be started"},
      {"could not start pkexec for another reason", PrivilegeRunner::kNotStarted, "", true, R::Failed,
       "ZQ Orvelle was not started"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // appPresent picks an existing program or a path in the temp folder that was never created.
    // The path written in the message is not what decides NoApplication; the same "Cannot run
    // program" text gives Failed when the app exists.
    const R r = RunScript::refusalOf(c.status, QString(c.message), c.appPresent ? app : gone);
    EXPECT_EQ(int(r), int(c.refusal));
    EXPECT_EQ(RunScript::textOf(r).title, c.title);
  }
  // Each cause has words of its own, and only a missing application is told to reinstall.
  const QString noAgent = RunScript::textOf(R::NoAgent).text, dismissed = RunScript::textOf(R::Dismissed).text;
  EXPECT_TRUE(noAgent.contains("authentication agent"));
  EXPECT_TRUE(dismissed.contains("The password dialog was closed"));
  // NoApplication is left out of this loop: per the note above, it alone may advise reinstalling.
  for (R r : {R::Dismissed, R::NotAuthorized, R::NoAgent, R::NoPkexec, R::Failed})
    EXPECT_FALSE(RunScript::textOf(r).text.contains("Reinstall")) << int(r);
}

// The steps assume the tests run as root and that uid 65534 is named nobody in the password
// database.
TEST(RunScript, LoginNameComesFromThePasswordDatabase) {
  ScopedEnv env;
  env.set("USER", "someone-else");  // never trusted
  env.unset("PKEXEC_UID");
  env.unset("SUDO_UID");
  EXPECT_EQ(RunScript::loginName(), "root");
  env.set("SUDO_UID", "65534");
  // With no PKEXEC_UID, SUDO_UID names the requesting user.
  EXPECT_EQ(RunScript::loginName(), "nobody");  // root through sudo works for the one who asked
  env.set("PKEXEC_UID", "0");
  EXPECT_EQ(RunScript::loginName(), "root");  // pkexec's word comes first
  env.set("PKEXEC_UID", "not a number");
  // A PKEXEC_UID that is not a number is passed over, so the lookup falls back to SUDO_UID 65534.
  EXPECT_EQ(RunScript::loginName(), "nobody");
}

TEST(RunScript, RecordsTheUserInTheSettingsFile) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/TamblewickBase.plist";
  QString why;
  // The reason for a failure is written into why.
  EXPECT_FALSE(RunScript::recordUser(file, "alice", &why));
  EXPECT_EQ(why, "there is no settings file");
  EXPECT_FALSE(QFile::exists(file));  // a missing file is not created
  ASSERT_TRUE(writePlist(file, {{"VersionCheck", 100}}));
  // An empty user name is refused even when the file exists.
  EXPECT_FALSE(RunScript::recordUser(file, "", &why));
  EXPECT_TRUE(RunScript::recordUser(file, "alice", &why));
  const auto map = Plist::readFile(file)->toMap();
  EXPECT_EQ(map.value("USERNAME").toString(), "alice");
  // The write merges into the file: VersionCheck keeps its value next to the new USERNAME.
  EXPECT_EQ(map.value("VersionCheck").toInt(), 100);
}

// The desktop variable is cleared so no --current-desktop argument is added. It is restored only
// when it was non-empty, so a value that was set but empty ends up unset.
TEST(RunScript, RunToolStartsWithTheStartArgument) {
  const QByteArray desktopBefore = qgetenv("XDG_CURRENT_DESKTOP");
  qunsetenv("XDG_CURRENT_DESKTOP");
  QString program;
  QStringList args;
  // The stub captures the call and returns kRefused without starting anything. RunTool hands back
  // the runner's status unchanged.
  RunScript::setRunnerForTesting([&](const QString& p, const QStringList& a, QString*) {
    program = p;
    args = a;
    return PrivilegeRunner::kRefused;
  });
  EXPECT_EQ(RunScript::RunTool("/opt/x/ZQ Orvelle"), PrivilegeRunner::kRefused);
  // Cleared right after the call so the stub cannot reach later tests.
  RunScript::setRunnerForTesting({});
  EXPECT_EQ(program, "/opt/x/ZQ Orvelle");
  // With no desktop set, only the fixed start argument is passed.
  EXPECT_EQ(args, QStringList{"en*imwarxbvxq*"});
  if (!desktopBefore.isEmpty()) qputenv("XDG_CURRENT_DESKTOP", desktopBefore);
}

// The installed polkit action keeps only the display of the user's environment: the user's desktop
// reaches the application as an argument, and only a desktop name is taken from it.
TEST(RunScript, TheUsersDesktopTravelsAsAnArgument) {
  const QByteArray before = qgetenv("XDG_CURRENT_DESKTOP");
  struct Case {
    const char* desktop;
    const char* argument;  // nullptr: none is passed
  } cases[] = {{"GNOME", "--current-desktop=GNOME"},
               {"ubuntu:GNOME", "--current-desktop=ubuntu:GNOME"},
               {"X-Cinnamon", "--current-desktop=X-Cinnamon"},
               {"", nullptr},
               {"KDE;rm -rf", nullptr},
               {"K\xc3\xa4" "DE", nullptr}};
  // Names made of letters, colons and hyphens pass. An empty name, one with ';' and a space, and a
  // non-ASCII one give no argument.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop);
    qputenv("XDG_CURRENT_DESKTOP", c.desktop);
    QStringList args;
    RunScript::setRunnerForTesting([&](const QString&, const QStringList& a, QString*) {
      args = a;
      return PrivilegeRunner::kRefused;
    });
    RunScript::RunTool("/opt/x/ZQ Orvelle");
    RunScript::setRunnerForTesting({});
    QStringList expected{"en*imwarxbvxq*"};
    if (c.argument) expected << c.argument;
    EXPECT_EQ(args, expected);

    // The application takes it into its environment, where the launcher's environment did not reach.
    qunsetenv("XDG_CURRENT_DESKTOP");
    // When no argument was passed, one is still built from the raw value, to show that the
    // application side rejects it too and leaves the variable unset.
    const QByteArray arg = c.argument ? QByteArray(c.argument) : QByteArray("--current-desktop=") + c.desktop;
    const char* argv[] = {"app", "en*imwarxbvxq*", arg.constData()};
    CommandLine::takeDesktopArgument(3, argv);
    // An accepted argument sets XDG_CURRENT_DESKTOP to exactly the name. A rejected one leaves it
    // unset.
    EXPECT_EQ(qgetenv("XDG_CURRENT_DESKTOP"), c.argument ? QByteArray(c.desktop) : QByteArray());
  }
  // A desktop the environment names already is kept.
  qputenv("XDG_CURRENT_DESKTOP", "XFCE");
  const char* argv[] = {"app", "en*imwarxbvxq*", "--current-desktop=GNOME"};
  // The environment's own value wins over the argument.
  CommandLine::takeDesktopArgument(3, argv);
  EXPECT_EQ(qgetenv("XDG_CURRENT_DESKTOP"), "XFCE");
  if (before.isEmpty())
    qunsetenv("XDG_CURRENT_DESKTOP");
  else
    qputenv("XDG_CURRENT_DESKTOP", before);
}

TEST(RunScript, RunProcessReportsOutputAndWhyItFailed) {
  QString out, err;
  // The last argument asks for administrator rights. As root it runs without a prompt.
  EXPECT_TRUE(RunScript::runProcess("/usr/bin/id", {"-un"}, &out, &err, false));
  EXPECT_EQ(out.trimmed(), "root");
  EXPECT_TRUE(RunScript::runProcess("/usr/bin/id", {"-un"}, &out, &err, true));  // root: no password asked
  EXPECT_EQ(out.trimmed(), "root");
  EXPECT_FALSE(RunScript::runProcess("/nonexistent/tool", {}, &out, &err, false));
  // A start failure is reported with this exact wording.
  EXPECT_EQ(err, "/nonexistent/tool could not be started.");
  EXPECT_FALSE(RunScript::runProcess("/usr/bin/id", {"-u", "no-such-user-here"}, &out, &err, false));
  // A program that exits with an error has its stderr passed on, which names the unknown user.
  EXPECT_TRUE(err.contains("no-such-user-here")) << err.toStdString();

  // The password dialog itself cannot run here: its answers are played back.
  struct Case {
    int status;
    QString expectedError;
  } cases[] = {
      {PrivilegeRunner::kRefused, "The administrator password is required to do this."},
      {PrivilegeRunner::kAuthenticationFailed, "pkexec said no"},
      {PrivilegeRunner::kNotStarted, "/usr/bin/id could not be started."},
  };
  for (const auto& c : cases) {
    // Stands in for the elevated run. It sets the runner's error text and returns the case's
    // status.
    RunScript::setWaitingRunnerForTesting([&](const QString&, const QStringList&, QString*, QString* e) {
      *e = "pkexec said no";
      return c.status;
    });
    err.clear();
    // Each status maps to its own error: kRefused gives a fixed password message,
    // kAuthenticationFailed passes on the runner's text, and kNotStarted gives the start-failure
    // wording.
    EXPECT_FALSE(RunScript::runProcess("/usr/bin/id", {"-un"}, &out, &err, true));
    EXPECT_EQ(err, c.expectedError);
  }
  RunScript::setWaitingRunnerForTesting([](const QString&, const QStringList&, QString*, QString*) {
    return PrivilegeRunner::kRefused;
  });
  // With the waiting runner refusing, Test and Test3 fail. Test2, per its note, is not asked for
  // rights and still succeeds.
  EXPECT_FALSE(RunScript::Test());
  EXPECT_TRUE(RunScript::Test2());  // without rights: not asked
  EXPECT_FALSE(RunScript::Test3());
  // Once the stub is cleared the real runner is used, and as root it succeeds.
  RunScript::setWaitingRunnerForTesting({});
  EXPECT_TRUE(RunScript::Test());
  EXPECT_TRUE(RunScript::Test3());
}

TEST(RunScript, LanguageFromThePreferredOneAndTheTable) {
  QTemporaryDir dir;
  const QString outer = dir.path() + "/ZQ Orvelle.app";
  struct Case {
    const char* preferred;
    const char* code;
  } cases[] = {{"en-US", "en"},     {"ja-JP", "ja"},         {"pt-BR", "pt-BR"},
               {"pt-PT", "pt"},     {"zh-Hans-CN", "zh-Hans-CN"}, {"zh-TW", "zh-Hant-TW"},
               {"zh-Hant-HK", "zh-Hant-TW"}, {"de-DE", "de"}};
  // With no table, language codes such as en-US become en, while pt-BR and zh-Hans-CN keep their
  // region, and zh-TW and zh-Hant-HK both become zh-Hant-TW.
  for (const auto& c : cases)  // no table: the preferred language as it is
    EXPECT_EQ(RunScript::GetCurrentLanaguage(outer, {c.preferred}), c.code) << c.preferred;

  // The table is looked up under kInnerBundle, inside the outer bundle.
  const QString resources = outer + RunScript::kInnerBundle + QStringLiteral("/Contents/Resources");
  ASSERT_TRUE(QDir().mkpath(resources));
  const QString table = resources + "/StringMessage.plist";
  ASSERT_TRUE(writePlist(table, {{"SupportLanguage", QVariantMap{{"en", "English"}, {"ja", "Japanese"}}}}));
  EXPECT_EQ(RunScript::GetCurrentLanaguage(outer, {"ja-JP"}), "ja");
  // Picking a language also writes its display name into the table under CurLanguage.
  EXPECT_EQ(Plist::readFile(table)->toMap().value("CurLanguage").toString(), "Japanese");
  // A language the table does not list falls back to English, and CurLanguage is rewritten to
  // match.
  EXPECT_EQ(RunScript::GetCurrentLanaguage(outer, {"de-DE"}), "en");  // not offered: English
  EXPECT_EQ(Plist::readFile(table)->toMap().value("CurLanguage").toString(), "English");
}
