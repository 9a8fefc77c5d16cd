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

  // Starts a program as root with the given arguments and answers like PrivilegeRunner::startDetached.
  using Runner = std::function<int(const QString& program, const QStringList& arguments)>;
  // Runs a program as root, waits, and answers its exit status (or PrivilegeRunner's codes) and output.
  using WaitingRunner = std::function<int(const QString& program, const QStringList& arguments, QString* output,
                                          QString* error)>;

  // What one run of the launcher does; returns the process status.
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
  // PrivilegeRunner::kNotStarted.
  static int32_t RunTool(const QString& path);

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
