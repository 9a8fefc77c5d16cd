#include "RunScript.h"

#include "CommandLine.h"
#include "CommandRunner.h"
#include "InvokingUser.h"
#include "Plist.h"
#include "PrivilegeRunner.h"
#include "SettingsPlist.h"

#include <QDebug>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <cstdio>
#include <unistd.h>

namespace {

RunScript::Runner& runnerSlot() {
  static RunScript::Runner runner;
  return runner;
}

RunScript::RefusalPresenter& presenterSlot() {
  static RunScript::RefusalPresenter presenter;
  return presenter;
}

RunScript::WaitingRunner& waitingSlot() {
  static RunScript::WaitingRunner runner;
  return runner;
}

int startAsRoot(const QString& program, const QStringList& arguments, QString* message) {
  if (runnerSlot()) return runnerSlot()(program, arguments, message);
  // The installed program has a polkit action of its own, which hands the display over and names
  // the program in the password prompt; any other copy (a build folder) carries the display in
  // pkexec's arguments.
  if (PrivilegeRunner::policyStartsWithDisplay(QStringLiteral(ORVELLE_POLKIT_POLICY), program))
    return PrivilegeRunner::startDetached(program, arguments, {}, message);
  return PrivilegeRunner::startDetached(program, arguments, PrivilegeRunner::guiEnvironment(), message);
}

int runAsRoot(const QString& program, const QStringList& arguments, QString* output, QString* error) {
  if (waitingSlot()) return waitingSlot()(program, arguments, output, error);
  const CommandResult r = PrivilegeRunner::run(program, arguments);
  *output = QString::fromLocal8Bit(r.out);
  *error = QString::fromLocal8Bit(r.err).trimmed();
  return r.started ? r.exitCode : PrivilegeRunner::kNotStarted;
}

void say(const QString& text) { std::fprintf(stderr, "launcher: %s\n", qPrintable(text)); }

// The code of one preferred language in the shape the language table uses.
QString languageCode(const QString& preferred) {
  const QLocale loc(preferred);
  const QString lang = QLocale::languageToCode(loc.language());
  if (lang == QLatin1String("zh")) {
    const bool traditional = loc.script() == QLocale::TraditionalHanScript || loc.territory() == QLocale::Taiwan ||
                             loc.territory() == QLocale::HongKong || loc.territory() == QLocale::Macao;
    return traditional ? QStringLiteral("zh-Hant-TW") : QStringLiteral("zh-Hans-CN");
  }
  if (lang == QLatin1String("pt") && loc.territory() == QLocale::Brazil) return QStringLiteral("pt-BR");
  return lang.isEmpty() || loc.language() == QLocale::C ? QStringLiteral("en") : lang;
}

}  // namespace

void RunScript::setRunnerForTesting(Runner runner) { runnerSlot() = std::move(runner); }
void RunScript::setWaitingRunnerForTesting(WaitingRunner runner) { waitingSlot() = std::move(runner); }

QString RunScript::loginName() {
  UserAccount account;
  const uid_t uid = ::getuid();
  if (uid == 0) {
    for (const char* var : {"PKEXEC_UID", "SUDO_UID"}) {
      bool ok = false;
      const uint asked = qEnvironmentVariable(var).toUInt(&ok);
      if (ok && InvokingUser::lookup(uid_t(asked), &account)) return account.name;
    }
  }
  return InvokingUser::lookup(uid, &account) ? account.name : QString();
}

bool RunScript::recordUser(const QString& settingsFile, const QString& name, QString* why) {
  QString reason;
  bool ok = false;
  if (name.isEmpty())
    reason = QStringLiteral("the user's name is unknown");
  else if (!QFileInfo(settingsFile).isFile())
    reason = QStringLiteral("there is no settings file");
  else if (::access(QFile::encodeName(QFileInfo(settingsFile).absolutePath()).constData(), W_OK) != 0)
    reason = QStringLiteral("its folder is not writable for this user");
  else if (!(ok = SettingsPlist::setValueInFile(settingsFile, QStringLiteral("USERNAME"), name)))
    reason = QStringLiteral("the file could not be read or written");
  if (why) *why = reason;
  return ok;
}

int32_t RunScript::RunTool(const QString& path, QString* pkexecMessage) {
  QString message;
  QStringList arguments{QString::fromLatin1(kStartArgument)};
  // The installed polkit action passes on only the display; the Uninstaller lists what the user's
  // own menu shows, so the desktop travels as an argument.
  const QString desktop = CommandLine::desktopArgument(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
  if (!desktop.isEmpty()) arguments << desktop;
  const int status = startAsRoot(path, arguments, &message);
  if (pkexecMessage) *pkexecMessage = message;
  return status;
}

void RunScript::setRefusalPresenter(RefusalPresenter presenter) { presenterSlot() = std::move(presenter); }

RunScript::Refusal RunScript::refusalOf(int status, const QString& pkexecMessage, const QString& program) {
  const QFileInfo exe(program);
  const bool programRuns = exe.isFile() && exe.isExecutable();
  if (status == PrivilegeRunner::kNotStarted) {
    if (!programRuns) return Refusal::NoApplication;
    if (::geteuid() != 0 && QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty()) return Refusal::NoPkexec;
    return Refusal::Failed;
  }
  // pkexec dies on a signal only while it waits for the password: the prompt was interrupted.
  if (status == PrivilegeRunner::kInterrupted) return Refusal::Dismissed;
  // pkexec answers 127 for nearly every refusal, so its words tell them apart. Without any agent
  // it tries one of its own on the terminal, which fails when there is none (started from a menu):
  // "Error creating textual authentication agent: …"; "Error registering local authentication
  // agent: …" when it may not even register that one; "… No authentication agent found." from
  // the authority itself.
  const auto says = [&pkexecMessage](const char* words) {
    return pkexecMessage.contains(QLatin1String(words), Qt::CaseInsensitive);
  };
  if (says("authentication agent")) return Refusal::NoAgent;
  if (status == PrivilegeRunner::kRefused || says("Request dismissed") || says("cancel")) return Refusal::Dismissed;
  if (says("Not authorized")) return Refusal::NotAuthorized;
  // "Cannot run program …", "Error accessing …", env's "No such file or directory": pkexec could
  // not start the program; only a program that is really gone calls for reinstalling.
  if (!programRuns) return Refusal::NoApplication;
  return Refusal::Failed;
}

RunScript::RefusalText RunScript::textOf(Refusal refusal) {
  switch (refusal) {
    case Refusal::Dismissed:
      return {QStringLiteral("ZQ Orvelle was not started"),
              QStringLiteral("The password dialog was closed. ZQ Orvelle needs administrator rights to erase and "
                             "clean up; open it again and enter your password to start it.")};
    case Refusal::NotAuthorized:
      return {QStringLiteral("Administrator rights were refused"),
              QStringLiteral("The password was not accepted, or this account may not administer the computer. "
                             "Open ZQ Orvelle again with the password of an administrator (a member of the "
                             "\"sudo\" group).")};
    case Refusal::NoAgent:
      return {QStringLiteral("No password dialog is available"),
              QStringLiteral("ZQ Orvelle asks for administrator rights through a polkit authentication agent, and "
                             "none is running in this session. Log in to a desktop that runs one (GNOME, KDE "
                             "Plasma, Xfce and others start it for you), or start one such as the "
                             "\"policykit-1-gnome\" agent, then open ZQ Orvelle again.")};
    case Refusal::NoPkexec:
      return {QStringLiteral("pkexec is not installed"),
              QStringLiteral("ZQ Orvelle asks for administrator rights through pkexec. Install it "
                             "(sudo apt install pkexec), then open ZQ Orvelle again.")};
    case Refusal::NoApplication:
      return {QStringLiteral("ZQ Orvelle cannot be started"),
              QStringLiteral("The application is missing or cannot run. Reinstall ZQ Orvelle "
                             "(sudo apt install --reinstall zq-orvelle).")};
    case Refusal::Failed:
      break;
  }
  return {QStringLiteral("ZQ Orvelle was not started"),
          QStringLiteral("Administrator rights could not be obtained. Open ZQ Orvelle again; if this happens "
                         "again, start it from a terminal with zq-orvelle to see pkexec's message.")};
}

int RunScript::main(const QString& outerBundle) {
  // An installed bundle belongs to root and its settings cannot be written here; the application
  // then takes the user from pkexec or sudo, so that is no news worth a line. A settings file that
  // could be written and was not is one.
  const QString settings = outerBundle + QLatin1String(kSettingsFile);
  QString why;
  if (!recordUser(settings, loginName(), &why) && ::access(QFile::encodeName(settings).constData(), W_OK) == 0)
    say(QStringLiteral("the user is not recorded in %1: %2.").arg(settings, why));
  const QString exe = outerBundle + QLatin1String(kInnerExecutable);
  QString message;
  const int status = RunTool(exe, &message);
  if (status == 0) return 0;
  const Refusal refusal = refusalOf(status, message, exe);
  const RefusalText text = textOf(refusal);
  if (!message.isEmpty()) say(message);
  say(text.title + QStringLiteral(": ") + text.text);
  if (presenterSlot()) presenterSlot()(refusal, text);
  return int(refusal);
}

bool RunScript::runProcess(const QString& toolPath, const QStringList& arguments, QString* output,
                           QString* errorDescription, bool asAdministrator) {
  QString out, err;
  int status;
  if (asAdministrator) {
    status = runAsRoot(toolPath, arguments, &out, &err);
  } else {
    const CommandResult r = CommandRunner::run(toolPath, arguments);
    out = QString::fromLocal8Bit(r.out);
    err = QString::fromLocal8Bit(r.err).trimmed();
    status = r.started ? r.exitCode : PrivilegeRunner::kNotStarted;
  }
  if (status == 0) {
    if (output) *output = out;
    return true;
  }
  if (errorDescription) {
    if (asAdministrator && status == PrivilegeRunner::kRefused)
      *errorDescription = QStringLiteral("The administrator password is required to do this.");
    else if (status == PrivilegeRunner::kNotStarted)
      *errorDescription = QStringLiteral("%1 could not be started.").arg(toolPath);
    else if (!err.isEmpty())
      *errorDescription = err;
    else
      *errorDescription = QStringLiteral("%1 ended with status %2.").arg(toolPath).arg(status);
  }
  return false;
}

QString RunScript::GetCurrentLanaguage(const QString& outerBundle, const QStringList& preferred) {
  const QStringList languages = preferred.isEmpty() ? QLocale::system().uiLanguages() : preferred;
  QString code = languageCode(languages.value(0));
  const QString table = outerBundle + kInnerBundle + QStringLiteral("/Contents/Resources/StringMessage.plist");
  const auto v = Plist::readFile(table);
  if (!v || v->typeId() != QMetaType::QVariantMap) return code;
  const QVariantMap supported = v->toMap().value(QStringLiteral("SupportLanguage")).toMap();
  if (supported.isEmpty()) return code;
  if (!supported.contains(code)) code = QStringLiteral("en");
  const QString name = supported.value(code).toString();
  if (!name.isEmpty()) SettingsPlist::setValueInFile(table, QStringLiteral("CurLanguage"), name);
  return code;
}

bool RunScript::Test() {
  QString out, err;
  const bool ok = runAsRoot(QStringLiteral("/usr/bin/id"), {QStringLiteral("-un")}, &out, &err) == 0;
  qInfo().noquote() << (ok ? "success!" : "failure!");
  return ok;
}

bool RunScript::Test2() {
  QString out, err;
  const bool ok = runProcess(QStringLiteral("/usr/bin/id"), {QStringLiteral("-un")}, &out, &err, false);
  qInfo().noquote() << (ok ? QStringLiteral("success:%1!").arg(out.trimmed()) : QStringLiteral("failure:%1!").arg(err));
  return ok;
}

bool RunScript::Test3() {
  QString out, err;
  const bool ok = runProcess(QStringLiteral("/usr/bin/id"), {QStringLiteral("-un")}, &out, &err, true);
  qInfo().noquote() << (ok ? QStringLiteral("success:%1!").arg(out.trimmed()) : QStringLiteral("failure:%1!").arg(err));
  return ok;
}
