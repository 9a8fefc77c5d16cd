#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a program with an argument list (never a shell), feeds it standard input, drains its
// output while it runs and waits for it. ok is true only when it started and exited with 0.
struct CommandResult {
  bool started = false;
  bool ok = false;
  bool timedOut = false;
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
  // What was run and what it said, for logs and error messages.
  QString report() const;
  QString command;
};

namespace CommandRunner {
// timeoutMs < 0 waits without limit; a program still running at the limit is killed.
CommandResult run(const QString& program, const QStringList& args, const QByteArray& input = {},
                  int timeoutMs = -1);
}  // namespace CommandRunner
