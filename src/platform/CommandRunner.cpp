/*
 * Runs a program directly through QProcess and records what happened in a CommandResult. run
 * allows ten seconds for the start, writes any input and closes standard input. It then waits
 * plainly, or, when a line handler is given, through waitHandingOutLines, which drains output in
 * slices of at most 200 ms and passes on each finished line. A program still running at the limit
 * is killed and marked timed out.
 */
#include "CommandRunner.h"

#include <QDeadlineTimer>
#include <QProcess>

QString CommandResult::report() const {
  QString r = command + QStringLiteral(" -> ");
  // A program that never started reads "did not start" whatever exitCode holds, so a report never
  // shows the default -1 as an exit code.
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

namespace {
// Waits like waitForFinished, handing out whole output lines as they arrive.
bool waitHandingOutLines(QProcess& p, int timeoutMs, QByteArray& out, const OutputLineHandler& onLine) {
  QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs));
  // handed marks where the next line not yet handed out begins in out, so each line reaches onLine
  // once while out keeps growing: out "a\nb" hands "a" and leaves handed at 2 until b's newline
  // arrives.
  qsizetype handed = 0;
  auto handOut = [&] {
    out += p.readAllStandardOutput();
    for (qsizetype nl = out.indexOf('\n', handed); nl >= 0; nl = out.indexOf('\n', handed)) {
      onLine(out.mid(handed, nl - handed));
      handed = nl + 1;
    }
  };
  while (p.state() != QProcess::NotRunning) {
    if (deadline.hasExpired()) return false;
    // A Forever deadline reports a negative remaining time, so both kinds of deadline are waited
    // on in slices of at most 200 ms.
    const int slice = int(qMin<qint64>(deadline.remainingTime() < 0 ? 200 : deadline.remainingTime(), 200));
    // A program that closed its output but runs on would make waitForReadyRead return at once.
    if (!p.waitForReadyRead(slice) && p.state() != QProcess::NotRunning) p.waitForFinished(slice);
    handOut();
  }
  handOut();
  // A last line without a newline is handed out only once the program has ended.
  if (handed < out.size()) onLine(out.mid(handed));
  return true;
}
}  // namespace

CommandResult run(const QString& program, const QStringList& args, const QByteArray& input, int timeoutMs,
                  const OutputLineHandler& onOutputLine) {
  CommandResult res;
  res.command = program + (args.isEmpty() ? QString() : QStringLiteral(" ") + args.join(QLatin1Char(' ')));
  QProcess p;
  p.setProgram(program);
  p.setArguments(args);
  p.start();
  // A program that fails to start leaves started false and exitCode -1, so ok stays false.
  if (!p.waitForStarted(10000)) return res;
  res.started = true;
  if (!input.isEmpty()) p.write(input);
  // Closing standard input even when nothing was written lets a program that reads it see its end
  // instead of waiting for more.
  p.closeWriteChannel();
  const bool finished = onOutputLine ? waitHandingOutLines(p, timeoutMs, res.out, onOutputLine)
                                     : p.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs);
  if (!finished) {
    if (p.state() != QProcess::NotRunning) {
      res.timedOut = true;
      p.kill();
      p.waitForFinished(5000);
    }
  }
  res.out += p.readAllStandardOutput();
  res.err = p.readAllStandardError();
  // After a crash or a kill, exitCode stays -1 because the process's exit code counts only after a
  // normal exit.
  if (!res.timedOut && p.exitStatus() == QProcess::NormalExit) res.exitCode = p.exitCode();
  res.ok = !res.timedOut && p.exitStatus() == QProcess::NormalExit && res.exitCode == 0;
  return res;
}

}  // namespace CommandRunner
