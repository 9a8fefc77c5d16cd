#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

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
// Receives each whole line of standard output (without its newline) while the program runs.
using OutputLineHandler = std::function<void(const QByteArray& line)>;
// timeoutMs < 0 waits without limit; a program still running at the limit is killed. With
// onOutputLine, the lines also reach the handler as they come (on the calling thread); the
// result's out still holds all of them.
CommandResult run(const QString& program, const QStringList& args, const QByteArray& input = {},
                  int timeoutMs = -1, const OutputLineHandler& onOutputLine = {});
}  // namespace CommandRunner
