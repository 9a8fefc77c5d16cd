#pragma once
#include <QList>
#include <QString>
#include <memory>
#include <sys/types.h>

// One running process of a user, held through a pidfd taken when it was found. Every signal goes
// through that descriptor, so it can only ever reach the process that was listed, never one that
// took its number after it ended.
class RunningApplication {
 public:
  RunningApplication(pid_t pid, int pidfd, QString name, QString executablePath);
  ~RunningApplication();
  RunningApplication(const RunningApplication&) = delete;
  RunningApplication& operator=(const RunningApplication&) = delete;

  pid_t processIdentifier() const { return pid_; }
  // The program's file name: the last component of its executable, else its command name.
  QString name() const { return name_; }
  // Where its executable lies; empty when the kernel would not say.
  QString executablePath() const { return executablePath_; }

  bool isRunning() const;
  // Asks it to end (SIGTERM), as the desktop's quit would; false when the signal was not sent.
  bool terminate() const;
  // Waits until it has ended or timeoutMs ran out; true when it has ended.
  bool waitForExit(int timeoutMs) const;

 private:
  pid_t pid_;
  int pidfd_;
  QString name_;
  QString executablePath_;
};
using RunningApplicationPtr = std::shared_ptr<RunningApplication>;

namespace RunningApplications {
// The processes now running whose real and effective user are uid (kernel threads and processes
// that are already ending left out), read from /proc.
QList<RunningApplicationPtr> list(uid_t uid);
// The same for the invoking user (never root's own processes unless root started the program).
QList<RunningApplicationPtr> ofInvokingUser();
// Terminates every one and waits (up to timeoutMs overall) until they have ended; true when all did.
bool terminateAll(const QList<RunningApplicationPtr>& apps, int timeoutMs);
}  // namespace RunningApplications
