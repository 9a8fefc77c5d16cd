/*
 * Runs one diskutil erase, reformat, rename or eject on a worker thread and turns its exit status
 * and its visible effect into an Outcome. start copies the request into a QtConcurrent task that
 * calls perform. perform re-checks the target with changedSince, runs diskutil with arguments and
 * a verb-dependent timeout, maps erase output lines to percentages, then asks effectShows whether
 * the volume looks as requested. Progress is queued to the thread of qApp and dropped once the job
 * is gone. The watcher's finished signal clears running_ and emits finished with the result.
 */
#include "RepairJob.h"

#include "DiskQueries.h"
#include "MountTable.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

// Enabled from warnings up by default, so the failure reports written by the finished handler are
// logged even while debug output is off.
Q_LOGGING_CATEGORY(lcRepairJob, "orvelle.repairjob", QtWarningMsg)

namespace {

// diskutil's progress lines during an erase, and how far along each one is.
struct Step {
  const char* prefix;
  int percent;
  const char* text;
};
// Percentages rise in table order and stay between the 5 reported before diskutil starts and the
// 97 reported after it, so lines arriving in this order never move the bar backwards.
constexpr Step kEraseSteps[] = {
    {"Started erase", 10, "Starting"},       {"Unmounting disk", 20, "Unmounting the volume"},
    {"Erasing", 35, "Creating the file system"}, {"Initialized", 75, "File system created"},
    {"Mounting disk", 85, "Mounting the volume"}, {"Finished erase", 95, "Checking the result"},
};

// How long diskutil may take: a file system on a large drive takes a while, the rest is quick.
int timeoutFor(RepairJob::Verb verb) {
  // Gives 3,600,000 for erase and reformat and 600,000 for rename and eject, passed on as
  // runDiskutil's timeout.
  return verb == RepairJob::Verb::EraseVolume || verb == RepairJob::Verb::Reformat ? 60 * 60 * 1000 : 10 * 60 * 1000;
}

// Picks the most specific reason in order: not started, then timed out, then diskutil's trimmed
// error output, and the bare status only when that output is empty, e.g. "diskutil ended with
// status 1".
QString toolSaid(const CommandResult& r) {
  const QString err = QString::fromLocal8Bit(r.err).trimmed();
  if (!r.started) return QStringLiteral("diskutil could not be started (missing or not trusted)");
  if (r.timedOut) return QStringLiteral("diskutil did not finish in time");
  if (!err.isEmpty()) return err;
  return QStringLiteral("diskutil ended with status %1").arg(r.exitCode);
}

// A device counts as mounted when any non-pseudo mount entry has that device number or sits on
// that block device; pseudo file systems are skipped so their numbers cannot match.
bool stillMounted(dev_t device) {
  for (const MountEntry& m : MountTable::current()) {
    if (MountTable::isPseudoFileSystem(m.fsType)) continue;
    if (m.dev == device || MountTable::blockDeviceOf(m) == device) return true;
  }
  return false;
}

// Whether the volume came back as asked, and a description of what is there when it did not.
bool effectShows(const RepairJob::Request& rq, QString* seen) {
  // Eject is judged by the mount table alone, not by diskutil's info; seen is filled before the
  // check and is only read by the caller when the check fails.
  if (rq.verb == RepairJob::Verb::Eject) {
    *seen = QStringLiteral("%1 is still mounted").arg(rq.target.deviceNode);
    return !stillMounted(rq.target.device);
  }
  const std::optional<QVariantMap> info = DiskQueries::getDisjInfo(rq.target.deviceNode);
  if (!info) {
    *seen = QStringLiteral("%1 gives no answer").arg(rq.target.deviceNode);
    return false;
  }
  const QString name = info->value(QStringLiteral("VolumeName")).toString();
  const QString fs = info->value(QStringLiteral("FilesystemName")).toString();
  *seen = QStringLiteral("%1 holds \"%2\" (%3)").arg(rq.target.deviceNode, name, fs.isEmpty() ? QStringLiteral("no file system") : fs);
  switch (rq.verb) {
    // Exact string comparison: FilesystemName must equal the same type text that was passed to
    // diskutil.
    case RepairJob::Verb::EraseVolume: return name == rq.name && fs == rq.type;
    case RepairJob::Verb::Reformat:
      // Reformat keeps the volume's name and file system, so the result is compared with the
      // record snapshotted when the user confirmed.
      return name == rq.target.volume.volumeName && fs == rq.target.volume.diskType;
    case RepairJob::Verb::Rename: return name == rq.name;
    case RepairJob::Verb::Eject: break;
  }
  return false;
}

// Used as it is for Done and, with its final period chopped, as the start of a Partial message.
QString doneText(const RepairJob::Request& rq) {
  const QString was = rq.target.volume.volumeName;
  switch (rq.verb) {
    case RepairJob::Verb::EraseVolume:
      return QStringLiteral("\"%1\" was erased and is now \"%2\" (%3).").arg(was, rq.name, rq.type);
    case RepairJob::Verb::Reformat: return QStringLiteral("\"%1\" was reformatted.").arg(was);
    case RepairJob::Verb::Rename: return QStringLiteral("\"%1\" is now named \"%2\".").arg(was, rq.name);
    case RepairJob::Verb::Eject: return QStringLiteral("\"%1\" was ejected.").arg(was);
  }
  return {};
}

}  // namespace

RepairJob::RepairJob(Request request, QObject* parent)
    : QObject(parent), request_(std::move(request)), watcher_(new QFutureWatcher<Outcome>(this)) {
  // running_ is cleared before finished is emitted, so a slot connected to it may call start
  // again; anything but Done is logged with the tool's report.
  connect(watcher_, &QFutureWatcherBase::finished, this, [this] {
    running_ = false;
    const Outcome o = watcher_->result();
    if (o.result != Outcome::Done) qCWarning(lcRepairJob) << o.report;
    Q_EMIT finished(o);
  });
}

// Disconnecting first keeps the finished handler from running into an object being destroyed;
// waitForFinished then blocks until perform returns, which for an erase can last up to the
// one-hour timeout.
RepairJob::~RepairJob() {
  watcher_->disconnect(this);
  watcher_->waitForFinished();
}

// A second call while running is ignored. The worker gets a copy of the request and a QPointer,
// never this; only the queued progress lambda dereferences self, on qApp's thread, after checking
// that it is still set.
void RepairJob::start() {
  if (running_) return;
  running_ = true;
  QPointer<RepairJob> self(this);
  const Request rq = request_;
  watcher_->setFuture(QtConcurrent::run([rq, self] {
    return perform(rq, [self](int percent, const QString& step) {
      // Posted to the GUI thread; dropped when the job has gone.
      QMetaObject::invokeMethod(
          qApp, [self, percent, step] {
            if (self) Q_EMIT self->progressChanged(percent, step);
          },
          Qt::QueuedConnection);
    });
  }));
}

// Each value is its own list element: EraseVolume with type "ExFAT" and name "MY DISK" on
// /dev/disk4s1 gives eraseVolume, ExFAT, MY DISK, /dev/disk4s1, the space staying inside one
// argument.
QStringList RepairJob::arguments(const Request& rq) {
  const QString node = rq.target.deviceNode;
  switch (rq.verb) {
    case Verb::EraseVolume: return {QStringLiteral("eraseVolume"), rq.type, rq.name, node};
    case Verb::Reformat: return {QStringLiteral("reformat"), node};
    case Verb::Rename: return {QStringLiteral("rename"), node, rq.name};
    case Verb::Eject: return {QStringLiteral("eject"), node};
  }
  return {};
}

RepairJob::Outcome RepairJob::perform(const Request& rq, const ProgressFunction& progress) {
  Outcome o;
  progress(2, QStringLiteral("Checking the volume"));
  // A target whose node was not a block device at snapshot stops here, before diskutil runs;
  // result stays Failed.
  if (rq.target.isEmpty()) {
    o.message = QStringLiteral("\"%1\" has no device to work on; nothing was changed.").arg(rq.target.volume.volumeName);
    o.report = o.message;
    return o;
  }
  // diskutil's info is read again right before acting, so a volume replaced since confirmation is
  // refused instead of being worked on.
  const QString changed = rq.target.changedSince(DiskQueries::getDisjInfo(rq.target.deviceNode));
  if (!changed.isEmpty()) {
    o.message = changed + QStringLiteral("; nothing was changed.");
    o.report = o.message;
    return o;
  }
  progress(5, QStringLiteral("Starting"));
  const bool erasing = rq.verb == Verb::EraseVolume || rq.verb == Verb::Reformat;
  const CommandResult r =
      DiskQueries::runDiskutil(arguments(rq), timeoutFor(rq.verb), [&](const QByteArray& raw) {
        // Only erase and reformat map output lines to steps; rename and eject go straight from 5
        // to 97.
        if (!erasing) return;
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        for (const Step& s : kEraseSteps)
          if (line.startsWith(QLatin1String(s.prefix))) progress(s.percent, QString::fromLatin1(s.text));
      });
  o.report = r.report();
  progress(97, QStringLiteral("Checking the result"));
  QString seen;
  // A tool that never started cannot have had an effect, so effectShows is skipped and seen stays
  // empty.
  const bool effect = r.started && effectShows(rq, &seen);
  // Done needs both a success status and the effect; the effect without success is Partial;
  // success without the effect and failure without it both stay Failed.
  if (r.ok && effect) {
    o.result = Outcome::Done;
    o.message = doneText(rq);
  } else if (effect) {
    // The work was done, but diskutil reports a problem with the rest (a volume it could not mount).
    o.result = Outcome::Partial;
    const QString said = toolSaid(r);
    QString done = doneText(rq);
    // Drops the final period so the clause can go on: "\"A\" was ejected." becomes "\"A\" was
    // ejected, but ...".
    done.chop(1);
    // In the program's words; what the tool said in its own goes to the log (the report).
    if (said.contains(QLatin1String("could not be mounted"), Qt::CaseInsensitive) ||
        said.contains(QLatin1String("Could not mount")))
      o.message = done + QStringLiteral(", but it could not be mounted afterwards: it is not in the list until it "
                                        "is mounted again.");
    else
      o.message = done + QStringLiteral(", but diskutil reported a problem: %1.").arg(said);
  } else if (r.ok) {
    o.message = QStringLiteral("diskutil reported success, but %1.").arg(seen);
    // seen is added to the report too, so the log records what the device held.
    o.report += QStringLiteral("; ") + seen;
  } else {
    o.message = toolSaid(r) + QLatin1Char('.');
  }
  // 100 with an empty step closes the bar on every path that reached diskutil.
  progress(100, QString());
  return o;
}
