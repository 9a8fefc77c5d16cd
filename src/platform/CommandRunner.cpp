#include "CommandRunner.h"

#include <QProcess>

QString CommandResult::report() const {
  QString r = command + QStringLiteral(" -> ");
  if (!started)
    r += QStringLiteral("did not start");
  else if (timedOut)
    r += QStringLiteral("timed out");
  else
    r += QStringLiteral("exit %1").arg(exitCode);
  if (!err.isEmpty()) r += QStringLiteral(": ") + QString::fromLocal8Bit(err).trimmed();
  return r;
}

namespace CommandRunner {

CommandResult run(const QString& program, const QStringList& args, const QByteArray& input, int timeoutMs) {
  CommandResult res;
  res.command = program + (args.isEmpty() ? QString() : QStringLiteral(" ") + args.join(QLatin1Char(' ')));
  QProcess p;
  p.setProgram(program);
  p.setArguments(args);
  p.start();
  if (!p.waitForStarted(10000)) return res;
  res.started = true;
  if (!input.isEmpty()) p.write(input);
  p.closeWriteChannel();
  if (!p.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs)) {
    if (p.state() != QProcess::NotRunning) {
      res.timedOut = true;
      p.kill();
      p.waitForFinished(5000);
    }
  }
  res.out = p.readAllStandardOutput();
  res.err = p.readAllStandardError();
  if (!res.timedOut && p.exitStatus() == QProcess::NormalExit) res.exitCode = p.exitCode();
  res.ok = !res.timedOut && p.exitStatus() == QProcess::NormalExit && res.exitCode == 0;
  return res;
}

}  // namespace CommandRunner
