#pragma once
#include <QObject>
#include <QProcess>
#include <QStringList>

// One of our tools as a child process: an argument list, no input, both output streams drained as
// they come so that a talkative tool never stalls, with only their end kept for the log; one end
// report, whether the tool ran to its end or never started.
class ToolTask : public QObject {
  Q_OBJECT
 public:
  ToolTask(const QString& program, const QStringList& args, QObject* parent = nullptr);
  // Kills a tool still running and waits for it.
  ~ToolTask() override;

  void start();
  void terminate() { process_->terminate(); }
  // Asks the tool to stop and waits up to ms for it to end (a tool that finishes its step first).
  void terminateAndWait(int ms) {
    process_->terminate();
    process_->waitForFinished(ms);
  }
  // The end of what the tool printed.
  QByteArray output() const { return tail_; }

 Q_SIGNALS:
  // Once: normalExit is false when the tool crashed, was killed or did not start.
  void ended(int exitCode, bool normalExit);
  // Each whole line the tool prints, as it comes, without its end.
  void lineRead(const QByteArray& line);

 private:
  void end(int exitCode, bool normalExit);
  QProcess* process_;
  QByteArray tail_;
  QByteArray partial_;  // the start of a line not ended yet
  bool ended_ = false;
};
