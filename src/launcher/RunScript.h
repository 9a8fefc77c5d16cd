#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// The launcher's work: whom to record, where the application lies, and starting it with
// administrator rights. Class-level operations only.
class RunScript {
 public:
  // The start argument the application expects.
  static constexpr const char* kStartArgument = "en*imwarxbvxq*";
  // The application inside the outer bundle, and its settings file.
  static constexpr const char* kInnerBundle = "/Contents/MacOS/ZQ Orvelle.app";
  static constexpr const char* kInnerExecutable = "/Contents/MacOS/ZQ Orvelle.app/Contents/MacOS/ZQ Orvelle";
  static constexpr const char* kSettingsFile = "/Contents/MacOS/ZQ Orvelle.app/Contents/Resources/TamblewickBase.plist";

  // Starts a program as root with the given arguments and answers like PrivilegeRunner::startDetached,
  // with what pkexec said when it refused in *message.
  using Runner = std::function<int(const QString& program, const QStringList& arguments, QString* message)>;
  // Runs a program as root, waits, and answers its exit status (or PrivilegeRunner's codes) and output.
  using WaitingRunner = std::function<int(const QString& program, const QStringList& arguments, QString* output,
                                          QString* error)>;

  // Why the application was not started, each with its own exit status of the launcher.
  enum class Refusal {
    Dismissed = 2,      // the password dialog was closed
    NotAuthorized = 3,  // a wrong password, or an account that may not administer the computer
    NoAgent = 4,        // no polkit authentication agent runs, so no password could be asked for
    NoPkexec = 5,       // pkexec is not installed
    NoApplication = 6,  // the application is missing or cannot run
    Failed = 7,         // pkexec failed otherwise
  };
  struct RefusalText {
    QString title;
    QString text;
  };
  // The cause of a failed start from pkexec's status and message.
  static Refusal refusalOf(int status, const QString& pkexecMessage, const QString& program);
  // What the user is told: what happened and what to do.
  static RefusalText textOf(Refusal refusal);
  // Shows the refusal to the user (a dialog when there is a display); set by the launcher's entry.
  using RefusalPresenter = std::function<void(Refusal, const RefusalText&)>;
  static void setRefusalPresenter(RefusalPresenter presenter);

  // What one run of the launcher does; returns the process status: 0 when the application was
  // started, else the Refusal's number.
  static int main(const QString& outerBundle);

  // The login name of the person who opened the launcher. From the password database for the
  // real user id, not from $USER, which may be stale (after su) or set to anything, while the
  // application trusts this name to decide whose files it works on. When the launcher itself runs
  // as root through pkexec or sudo, the person who asked is the one named by PKEXEC_UID or SUDO_UID.
  static QString loginName();

  // Records the user in the application's settings file; false when the file is missing or
  // cannot be written (an installed bundle owned by root), with the reason in *why.
  static bool recordUser(const QString& settingsFile, const QString& name, QString* why = nullptr);

  // Starts the program with the start argument as root: 0 when it runs, else the status of the
  // refusal (PrivilegeRunner::kRefused when the password dialog was cancelled) or
  // PrivilegeRunner::kNotStarted; what pkexec said about a refusal goes to *pkexecMessage.
  static int32_t RunTool(const QString& path, QString* pkexecMessage = nullptr);

  // Runs a tool (as administrator when asked) and waits for it. On success *output receives
  // what it printed; on failure *errorDescription says why ("The administrator password is
  // required to do this." when the password dialog was cancelled).
  static bool runProcess(const QString& toolPath, const QStringList& arguments, QString* output,
                         QString* errorDescription, bool asAdministrator);

  // The interface language as a code ("en", "ja", "pt-BR", "zh-Hans-CN"): the user's first
  // preferred language, limited to the languages of the application's table "StringMessage.plist"
  // (dictionary "SupportLanguage": code to name) and stored there under "CurLanguage" by name.
  static QString GetCurrentLanaguage(const QString& outerBundle, const QStringList& preferred = {});

  // Checks of the privileged path: "id -un" as administrator, then without and with rights.
  static bool Test();
  static bool Test2();
  static bool Test3();

  // Tests replace the privileged start (the password dialog cannot run there).
  static void setRunnerForTesting(Runner runner);
  static void setWaitingRunnerForTesting(WaitingRunner runner);
};
