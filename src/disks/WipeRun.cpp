#include "WipeRun.h"

#include "ResourcePaths.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcWipe, "orvelle.wipe", QtWarningMsg)

namespace {
// Full paths of the entries at the top of a mount point, without following anything.
QStringList entriesOf(const QString& mountPoint, bool* ok) {
  QStringList out;
  const int fd = ::open(QFile::encodeName(mountPoint).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
  *ok = d != nullptr;
  if (!d) {
    if (fd >= 0) ::close(fd);
    return out;
  }
  const QString base = QDir::cleanPath(mountPoint);
  while (const dirent* de = ::readdir(d)) {
    const char* n = de->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    out << (base == QLatin1String("/") ? base : base + QLatin1Char('/')) + QFile::decodeName(n);
  }
  ::closedir(d);
  out.sort();
  return out;
}
}  // namespace

QString WipeRun::reformatFailedText() { return QStringLiteral("The hard drive could not be reformatted."); }
QString WipeRun::reformatFailedText(const QString& toolOutput) {
  const QStringList lines = toolOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const QString reason = lines.isEmpty() ? QString() : lines.last().trimmed();
  if (reason.isEmpty()) return reformatFailedText();
  QString text = reformatFailedText();
  text.chop(1);
  return text + QStringLiteral(": ") + reason + (reason.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
}
QString WipeRun::notBackText() { return QStringLiteral("The reformatted hard drive did not come back."); }
QString WipeRun::leftoversText() {
  return QStringLiteral("Some items on the reformatted hard drive could not be removed.");
}

WipeRun::WipeRun(Mode mode, const WipeTarget& target, int passes, QObject* parent)
    : QObject(parent), mode_(mode), target_(target), passes_(qMax(1, passes)) {}

WipeRun::~WipeRun() { stopAndWait(); }

void WipeRun::start() {
  if (running_ || ended_) return;
  running_ = true;
  // The target must still be what the user confirmed: that device, mounted at that folder.
  const auto mount = WipeTargets::mountOf(target_.device, target_.mountPoint);
  if (target_.isEmpty() || !mount) {
    QMetaObject::invokeMethod(this, [this] { fail(FreeSpaceFill::volumeGoneText()); }, Qt::QueuedConnection);
    return;
  }
  if (mode_ == Mode::HardDrive)
    startReformat();
  else
    startFill(target_.mountPoint);
}

void WipeRun::cancel() {
  if (ended_) return;
  cancelled_ = true;
  if (fill_) fill_->cancel();
  if (remover_) remover_->cancel();
  // diskutil stops its overwrite at the next chunk and still completes the file system; its end
  // then stops the run.
  if (task_) task_->terminate();
}

void WipeRun::stopAndWait() {
  // Ended first: whatever the steps report while they stop is not the end of a run any more.
  ended_ = true;
  running_ = false;
  cancelled_ = true;
  if (fill_) fill_->stopAndWait();
  if (remover_) remover_->cancel();
  if (poll_) poll_->stop();
  // diskutil in the middle of its overwrite stops at the next chunk and still makes the file
  // system and mounts it back: waited for, so that leaving never leaves the drive down.
  if (task_) task_->terminateAndWait(10 * 60 * 1000);
}

void WipeRun::fail(const QString& error) {
  if (ended_) return;
  ended_ = true;
  running_ = false;
  errorString_ = cancelled_ ? FreeSpaceFill::cancelledText() : error;
  if (poll_) poll_->stop();
  Q_EMIT finished(errorString_);
}

void WipeRun::startReformat() {
  const QString tool = diskutilPath_.isEmpty() ? ResourcePaths::trustedTool(QStringLiteral("diskutil")) : diskutilPath_;
  if (tool.isEmpty()) {
    qCWarning(lcWipe) << "diskutil is missing from Resources or could be changed by others";
    QMetaObject::invokeMethod(this, [this] { fail(reformatFailedText()); }, Qt::QueuedConnection);
    return;
  }
  // Every byte of the drive, once per pass of the level, before the new file system is made: what
  // the new file system keeps for itself and never writes is not reached by the fill afterwards.
  task_ = new ToolTask(tool,
                       {QStringLiteral("reformat"), QStringLiteral("-overwrite"), QString::number(passes_),
                        target_.volume.volumePath},
                       this);
  connect(task_, &ToolTask::ended, this, &WipeRun::reformatEnded);
  connect(task_, &ToolTask::lineRead, this, &WipeRun::reformatSaid);
  task_->start();
}

void WipeRun::reformatSaid(const QByteArray& line) {
  // "Overwriting pass P of N: D of S bytes"
  static const QRegularExpression progressLine(QStringLiteral("^Overwriting pass (\\d+) of (\\d+): (\\d+) of (\\d+) bytes$"));
  const QRegularExpressionMatch m = progressLine.match(QString::fromLatin1(line.trimmed()));
  if (!m.hasMatch() || ended_) return;
  const int pass = m.captured(1).toInt(), passes = m.captured(2).toInt();
  const qint64 done = m.captured(3).toLongLong(), size = m.captured(4).toLongLong();
  if (pass < 1 || passes < 1 || size <= 0) return;
  overwritten_ = qint64(pass - 1) * size + done;
  const double percent = 100.0 * double(done) / double(size);
  Q_EMIT progress(float(percent), QString::asprintf("Overwriting the drive: %.2f%% in %d of %d ", percent, pass, passes) +
                                      (passes == 1 ? QStringLiteral("pass") : QStringLiteral("passes")));
}

void WipeRun::reformatEnded(int exitCode, bool normalExit) {
  if (!task_) return;
  const QString output = QString::fromLocal8Bit(task_->output()).trimmed();
  task_->deleteLater();
  task_ = nullptr;
  qCInfo(lcWipe).noquote() << output;
  if (!normalExit || exitCode != 0) {
    qCWarning(lcWipe).noquote() << "reformat failed, exit" << exitCode << output;
    fail(normalExit ? reformatFailedText(output) : reformatFailedText());
    return;
  }
  if (cancelled_) {
    fail(FreeSpaceFill::cancelledText());
    return;
  }
  waited_.start();
  poll_ = new QTimer(this);
  poll_->setInterval(200);
  connect(poll_, &QTimer::timeout, this, &WipeRun::lookForVolume);
  lookForVolume();
  if (!ended_ && mountPoint_.isEmpty()) poll_->start();
}

void WipeRun::lookForVolume() {
  if (ended_ || !mountPoint_.isEmpty()) return;
  if (cancelled_) {
    fail(FreeSpaceFill::cancelledText());
    return;
  }
  // Where it was, when that still holds; else wherever the device is mounted now.
  QString mp = WipeTargets::mountOf(target_.device, target_.mountPoint) ? target_.mountPoint : QString();
  if (mp.isEmpty()) mp = WipeTargets::findMountPoint(target_.device);
  if (!mp.isEmpty()) {
    poll_->stop();
    volumeBack(mp);
    return;
  }
  if (waited_.elapsed() >= remountWaitMs_) {
    qCWarning(lcWipe).noquote() << "the reformatted volume did not come back:" << target_.volume.volumePath;
    fail(notBackText());
  }
}

void WipeRun::volumeBack(const QString& mountPoint) {
  mountPoint_ = mountPoint;
  bool ok = false;
  const QStringList leftovers = entriesOf(mountPoint, &ok);
  if (!ok) {
    fail(notBackText());
    return;
  }
  if (leftovers.isEmpty()) {
    startFill(mountPoint);
    return;
  }
  remover_ = new DoRemoveObj(leftovers, this);
  if (!srmPath_.isEmpty()) remover_->setSrmPath(srmPath_);
  remover_->setDelegate(this);
  remover_->runTaskWithPath();
}

void WipeRun::removeObjEnd() {
  if (ended_) return;
  const bool allGone = remover_->failedPaths().isEmpty();
  remover_->deleteLater();
  remover_ = nullptr;
  if (cancelled_) {
    fail(FreeSpaceFill::cancelledText());
    return;
  }
  if (!allGone) {
    fail(leftoversText());
    return;
  }
  startFill(mountPoint_);
}

void WipeRun::startFill(const QString& mountPoint) {
  if (cancelled_) {
    QMetaObject::invokeMethod(this, [this] { fail(FreeSpaceFill::cancelledText()); }, Qt::QueuedConnection);
    return;
  }
  WipeTarget t = target_;
  t.mountPoint = mountPoint;
  fill_ = new FreeSpaceFill(this);
  fill_->setFillUnit(fillUnit_);
  fill_->setAtProgressForTesting(atFillProgress_);
  connect(fill_, &FreeSpaceFill::progress, this, &WipeRun::progress);
  connect(fill_, &FreeSpaceFill::folderMade, this, &WipeRun::folderMade);
  connect(fill_, &FreeSpaceFill::finished, this, [this](const QString& error) {
    if (error.isEmpty()) {
      if (ended_) return;
      ended_ = true;
      running_ = false;
      errorString_.clear();
      Q_EMIT finished(errorString_);
    } else {
      fail(error);
    }
  });
  fill_->start(t, passes_);
}
