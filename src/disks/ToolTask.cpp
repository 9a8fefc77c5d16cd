/*
 * Runs a child process with stdout and stderr merged and input from the null device, splitting its
 * output into lines for lineRead and keeping only the last kKeep bytes for output. Both a finished
 * process and a failure to start lead to end, which reports once.
 */
#include "ToolTask.h"

namespace {
constexpr qsizetype kKeep = 16384;
}

ToolTask::ToolTask(const QString& program, const QStringList& args, QObject* parent)
    : QObject(parent), process_(new QProcess(this)) {
  process_->setProgram(program);
  process_->setArguments(args);
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->setStandardInputFile(QProcess::nullDevice());
  connect(process_, &QProcess::readyRead, this, [this] {
    const QByteArray got = process_->readAll();
    tail_ += got;
    // Keeps only the last 16384 bytes, enough for the log's view of how the tool ended.
    if (tail_.size() > kKeep) tail_ = tail_.right(kKeep);
    partial_ += got;
    // Each complete line is emitted without its newline; a trailing fragment stays in partial_
    // until the next read completes it.
    for (qsizetype nl; (nl = partial_.indexOf('\n')) >= 0;) {
      const QByteArray line = partial_.left(nl);
      partial_.remove(0, nl + 1);
      Q_EMIT lineRead(line);
    }
    // A line longer than anything a tool of ours prints is not one to follow.
    if (partial_.size() > kKeep) partial_.clear();
  });
  connect(process_, &QProcess::finished, this,
          [this](int code, QProcess::ExitStatus status) { end(code, status == QProcess::NormalExit); });
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    // Only FailedToStart calls end, since no finished signal follows a process that never ran;
    // ended_ stops a second report.
    if (e == QProcess::FailedToStart) end(-1, false);
  });
}

ToolTask::~ToolTask() {
  // Disconnected first so that killing the process here emits no ended; the kill is then given up
  // to 5000 ms to end.
  process_->disconnect(this);
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(5000);
  }
}

void ToolTask::start() { process_->start(); }

void ToolTask::end(int exitCode, bool normalExit) {
  if (ended_) return;
  ended_ = true;
  // Output still buffered at the end goes into the tail only; it is not split into lines.
  tail_ += process_->readAll();
  if (tail_.size() > kKeep) tail_ = tail_.right(kKeep);
  Q_EMIT ended(exitCode, normalExit);
}
