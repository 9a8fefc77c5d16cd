#include "RemoveFileAndFolder.h"

#include "FileObjHistory.h"
#include "NativeName.h"

#include "PlainRemoval.h"
#include "ResourcePaths.h"
#include "RunListBuilder.h"
#include "SafeFs.h"
#include "UserDefaults.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <algorithm>
#include <deque>
#include <memory>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcShred, "orvelle.shredder", QtWarningMsg)

namespace {

std::string local(const QString& path) { return NativeName::encode(path).toStdString(); }

}  // namespace

RemoveFileAndFolder::RemoveFileAndFolder(QObject* parent) : QObject(parent) {}

RemoveFileAndFolder::~RemoveFileAndFolder() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

int RemoveFileAndFolder::getEraserTimes() {
  const int times = UserDefaults::eraserTimes();
  return times < 1 ? 1 : times;
}

QString RemoveFileAndFolder::flagsFor(int eraserTimes, bool isSSD) {
  if (isSSD) return QStringLiteral("-fsvrz");
  switch (eraserTimes) {
    case 35: return QStringLiteral("-fvrz");
    case 7: return QStringLiteral("-fmvrz");
    case 3: return QStringLiteral("-fEvrz");
    default: return QStringLiteral("-fsvrz");
  }
}

namespace {

// Makes a chosen regular file writable for srm: its immutable attribute cleared and, when its mode
// refuses writing, mode 0600. Reached through the held folder and only while it is the object
// chosen.
bool prepareForWriting(int dirFd, const std::string& name, const SafeFs::Identity& id, bool clearFlag,
                       bool fixMode) {
  // One opening serves in the usual case: a file that opens for writing needs no mode change, and
  // its attributes are read through that descriptor. Only one that refuses (immutable, its mode,
  // busy) is opened for reading instead.
  SafeFs::Fd fd = SafeFs::openChosen(dirFd, name, O_WRONLY, id);
  const bool openedForWriting = fd.valid();
  if (!openedForWriting) fd = SafeFs::openChosen(dirFd, name, O_RDONLY, id);
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return true;
  bool ok = true;
  if (clearFlag) {
    int flags = 0;
    ok = ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0;
    if (ok && (flags & FS_IMMUTABLE_FL)) {
      flags &= ~FS_IMMUTABLE_FL;
      ok = ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  if (fixMode && !openedForWriting) {
    SafeFs::Failure why;
    SafeFs::Fd w = SafeFs::openChosen(dirFd, name, O_WRONLY, id, &why);
    if (!w.valid() && why.error == EACCES) ok = ::fchmod(fd.get(), 0600) == 0;
  }
  return ok;
}

}  // namespace

bool RemoveFileAndFolder::checkPermissions(const QString& path) {
  SafeFs::Parent p = SafeFs::openParent(local(path));
  if (!p.valid()) return true;
  struct stat st {};
  // Only a regular file is ever opened: a FIFO or device would block or act on open.
  if (!SafeFs::statAt(p.dir.get(), p.name, st) || !S_ISREG(st.st_mode)) return true;
  if (!prepareForWriting(p.dir.get(), p.name, SafeFs::Identity::of(st), false, true)) {
    qCWarning(lcShred).noquote() << QStringLiteral("--没有权限--------%1").arg(path);
    return false;
  }
  return true;
}

bool RemoveFileAndFolder::clearImmutable(const QString& path) {
  SafeFs::Parent p = SafeFs::openParent(local(path));
  struct stat st {};
  if (!p.valid() || !SafeFs::statAt(p.dir.get(), p.name, st) || !S_ISREG(st.st_mode)) return false;
  return prepareForWriting(p.dir.get(), p.name, SafeFs::Identity::of(st), true, false);
}

// One srm for many items: it reads "DEV:INO<TAB>PATH" records and answers each with a line, so a
// run of small files costs one process start instead of one per file, and each item still gets its
// own answer in order.
class RemoveFileAndFolder::SrmSession {
 public:
  SrmSession(QString program, std::atomic_bool& cancel) : program_(std::move(program)), cancel_(cancel) {}
  ~SrmSession() { finish(); }

  // Hands one item to srm; its answer is read by answer(). False when srm cannot take it.
  bool send(const QString& path, const QString& flags, const SafeFs::Identity& id) {
    if (program_.isEmpty()) return false;
    if (process_ && process_->state() == QProcess::NotRunning) {
      logErrors();
      process_.reset();
    }
    if (process_ && flags != flags_) finish();
    if (!process_ && !start(flags)) return false;
    QByteArray record = QByteArray::number(quint64(id.dev)) + ':' + QByteArray::number(quint64(id.ino)) + '\t' +
                        NativeName::encode(path);
    record.append('\0');
    process_->write(record);
    // Without an event loop on this thread QProcess keeps the record until it is next waited on:
    // hand it over now, so this srm starts while the others' answers are awaited.
    while (process_->bytesToWrite() > 0)
      if (!process_->waitForBytesWritten(100) && process_->state() == QProcess::NotRunning) return false;
    return true;
  }

  // Waits for srm's answer for the item sent last. A cancel stops srm at once when stopOnCancel;
  // otherwise the item, a short one, is let finish and judged by its answer.
  bool answer(const QString& path, bool stopOnCancel) {
    if (!process_) return false;
    while (!process_->canReadLine()) {
      if (cancel_ && stopOnCancel) {
        stop();
        return false;
      }
      if (process_->state() == QProcess::NotRunning) {
        qCWarning(lcShred).noquote() << "srm ended before answering for" << path << "exit" << process_->exitCode();
        logErrors();
        process_.reset();
        return false;
      }
      process_->waitForReadyRead(100);
    }
    const QByteArray answer = process_->readLine().trimmed();
    logErrors();
    if (answer != "ok") qCWarning(lcShred).noquote() << "srm failed on" << path;
    return answer == "ok";
  }

  // Ends the input and waits for srm, which syncs the folders it removed from before it exits;
  // after a cancel too, as what it removed must reach the disk. Only an srm stuck at that for long
  // after a cancel is stopped.
  void finish() {
    if (!process_) return;
    process_->closeWriteChannel();
    QElapsedTimer waited;
    waited.start();
    while (process_->state() != QProcess::NotRunning) {
      if (cancel_ && waited.elapsed() > 10000) {
        stop();
        return;
      }
      process_->waitForFinished(100);
    }
    logErrors();
    if (process_->exitStatus() != QProcess::NormalExit || process_->exitCode() != 0)
      qCWarning(lcShred) << "srm ended with" << process_->exitCode();
    process_.reset();
  }

 private:
  bool start(const QString& flags) {
    process_ = std::make_unique<QProcess>();
    flags_ = flags;
    process_->setProgram(program_);
    process_->setArguments({flags, QStringLiteral("--batch")});
    process_->start();
    if (!process_->waitForStarted()) {
      qCWarning(lcShred).noquote() << "srm did not start:" << program_ << process_->errorString();
      process_.reset();
      return false;
    }
    return true;
  }

  void stop() {
    process_->terminate();
    if (!process_->waitForFinished(3000)) {
      process_->kill();
      process_->waitForFinished(-1);
    }
    logErrors();
    process_.reset();
  }

  // What srm says besides its answers, kept for the log only: the verbose lines are dropped.
  void logErrors() {
    const QByteArray err = process_->readAllStandardError();
    for (const QByteArray& line : err.split('\n'))
      if (line.startsWith("srm: ")) qCWarning(lcShred).noquote() << QString::fromLocal8Bit(line);
  }

  QString program_;
  std::atomic_bool& cancel_;
  std::unique_ptr<QProcess> process_;
  QString flags_;
};

void RemoveFileAndFolder::post(std::function<void()> f) {
  QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void RemoveFileAndFolder::benginToTraskWithArr(const FileObjList& runList) {
  allFiles_ = runList;
  start(runList, false);
}

void RemoveFileAndFolder::beginWithChosenItems(const FileObjList& chosen) { start(chosen, true); }

void RemoveFileAndFolder::start(const FileObjList& list, bool expand) {
  if (started_) {
    qCWarning(lcShred) << "a shredding run starts only once";
    return;
  }
  started_ = true;
  running_ = true;
  processed_.clear();
  const QString srm = srmPathSet_ ? srmPath_ : ResourcePaths::trustedTool(QStringLiteral("srm"));
  if (srm.isEmpty()) qCWarning(lcShred) << "srm is missing from Resources or could be changed by others";
  // The level is read once: the screen keeps it from changing while the run lasts.
  const int times = getEraserTimes();
  worker_ = std::thread([this, list, expand, srm, times] { work(list, expand, srm, times); });
}

void RemoveFileAndFolder::isCancel() { cancel_ = true; }

// An item srm has in hand, until its answer is read.
struct RemoveFileAndFolder::Handed {
  FileObjPtr item;
  SafeFs::Parent parent;
  SafeFs::Identity now;
  QString keptWhy;
  bool shortOne = true;  // short enough to be let finish after a cancel
  size_t session = 0;
  bool sent = false;
};

namespace {

// Files below this size (srm's block: it writes them in one request per pass) are erased several
// at a time, each by an srm of its own: a small file's time is mostly its flushes, and the drive
// takes several flushes together in little more than the time of one. Larger files go one at a
// time, each with the drive to itself (srm keeps several of its blocks in flight), and a cancel
// stops them at once.
constexpr qint64 kShortFile = qint64(3) << 20;
constexpr size_t kSessions = 4;

}  // namespace

void RemoveFileAndFolder::work(FileObjList list, bool expand, QString srmPath, int eraserTimes) {
  if (expand) {
    list = RunListBuilder::assemble(list, &cancel_);
    post([this, list] { allFiles_ = list; });
  }
  std::vector<int> syncFds;
  std::vector<dev_t> syncDevs;
  std::vector<std::unique_ptr<SrmSession>> sessions;
  for (size_t k = 0; k < kSessions; ++k) sessions.push_back(std::make_unique<SrmSession>(srmPath, cancel_));
  const auto report = [this](const FileObjPtr& item, bool ok, const QString& keptWhy) {
    post([this, item, ok, keptWhy] {
      item->failStr = ok ? QStringLiteral("Success") : QStringLiteral("Fail");
      item->keptWhy = keptWhy;
      processed_.append(item);
      if (!ok && delegate_) delegate_->haveFailEraser();
    });
  };
  // Items are judged in the order they were handed over, so the reports keep the run list's order.
  std::deque<Handed> inHand;
  std::vector<bool> busy(kSessions, false);
  const auto completeOldest = [&] {
    Handed h = std::move(inHand.front());
    inHand.pop_front();
    busy[h.session] = false;
    const bool ok = h.sent && sessions[h.session]->answer(h.item->url, !h.shortOne);
    // Judged by the effect too: the object chosen is no longer in its folder.
    struct stat after {};
    const bool gone = !SafeFs::statAt(h.parent.dir.get(), h.parent.name, after) || !h.now.matches(after);
    if (ok && !gone) qCWarning(lcShred).noquote() << "srm said done but" << h.item->url << "is still there";
    if (ok && gone) removed_.push_back(h.now);
    report(h.item, ok && gone, h.keptWhy);
  };
  const auto settle = [&] {
    while (!inHand.empty()) completeOldest();
  };
  const qsizetype count = list.size();
  for (qsizetype i = 0; i < count && !cancel_; ++i) {
    const FileObjPtr item = list[i];
    const float percent = count == 1 ? 80.0f : static_cast<float>(i * 100 / count);
    post([this, percent, path = item->url, index = int(i)] {
      if (delegate_) delegate_->removeProgress(percent, path, index);
    });
    // The same object listed twice (a file chosen beside its folder): the first must be done
    // before the second is looked at. An item whose identity could not be recorded is matched by
    // its path.
    const SafeFs::Identity recorded{item->dev, item->ino};
    if (std::any_of(inHand.begin(), inHand.end(), [&](const Handed& h) {
          return (recorded.known() && h.now == recorded) || h.item->url == item->url;
        }))
      settle();
    QString keptWhy;
    Handed h;
    const Outcome o = processItem(*item, syncFds, syncDevs, keptWhy, h, settle);
    if (o != Outcome::ToSrm) {
      settle();
      report(item, o == Outcome::Success, keptWhy);
      continue;
    }
    h.item = item;
    h.keptWhy = keptWhy;
    if (!h.shortOne) settle();
    while (inHand.size() >= kSessions) completeOldest();
    // The first free srm: a run whose files come one at a time keeps to one process.
    h.session = size_t(std::find(busy.begin(), busy.end(), false) - busy.begin());
    busy[h.session] = true;
    h.sent = sessions[h.session]->send(item->url, flagsFor(eraserTimes, item->isSSD), h.now);
    inHand.push_back(std::move(h));
    if (!inHand.back().shortOne) settle();
  }
  // Short items already handed over finish, even after a cancel, and are reported as they ended.
  settle();
  // srm flushes what it erased before it exits; the plain removals reach the disk here, once per
  // file system.
  for (auto& session : sessions) session->finish();
  for (int fd : syncFds) {
    ::syncfs(fd);
    ::close(fd);
  }
  post([this] {
    running_ = false;
    if (delegate_) delegate_->removeObjEnd(processed_);
  });
}

RemoveFileAndFolder::Outcome RemoveFileAndFolder::processItem(const FileObj& item, std::vector<int>& syncFds,
                                                              std::vector<dev_t>& syncDevs, QString& keptWhy,
                                                              Handed& handed, const std::function<void()>& settle) {
  const std::string path = local(item.url);
  qCInfo(lcShred).noquote() << QStringLiteral("-------::%1").arg(item.url);
  const SafeFs::Identity chosen{item.dev, item.ino};
  // The item's folder is reached without following a link: a folder swapped for a link after the
  // run list was built fails the item instead of sending the run elsewhere.
  SafeFs::Failure why;
  SafeFs::Parent p = SafeFs::openParent(path, SafeFs::Mounts::Cross, &why);
  struct stat st {};
  if (p.valid() && !SafeFs::statAt(p.dir.get(), p.name, st, &why)) p = SafeFs::Parent();
  if (!p.valid()) {
    // Gone already: fine when nothing was recorded or this run removed it (a file chosen alongside
    // its folder); otherwise it was moved away or swapped, and it survived somewhere.
    if (why.problem == SafeFs::Problem::NotFound && (!chosen.known() || removedHere(chosen))) return Outcome::Success;
    if (why.problem == SafeFs::Problem::NotFound || why.problem == SafeFs::Problem::Changed)
      keptWhy = FileObjHistory::changedText();
    why.path = path;
    qCWarning(lcShred).noquote() << QString::fromStdString(why.message());
    return Outcome::Fail;
  }
  if (chosen.known() && (!chosen.matches(st) || (item.kind != 0 && (st.st_mode & S_IFMT) != item.kind))) {
    qCWarning(lcShred).noquote() << item.url << SafeFs::describe(SafeFs::Problem::Changed);
    keptWhy = FileObjHistory::changedText();
    return Outcome::Fail;
  }
  const SafeFs::Identity now = SafeFs::Identity::of(st);
  const bool needSync = std::find(syncDevs.begin(), syncDevs.end(), st.st_dev) == syncDevs.end();
  auto keepSync = [&](bool ok) {
    if (ok && needSync) {
      const int fd = ::dup(p.dir.get());
      if (fd >= 0) {
        syncFds.push_back(fd);
        syncDevs.push_back(st.st_dev);
      }
    }
    if (ok) removed_.push_back(now);
    return ok ? Outcome::Success : Outcome::Fail;
  };
  if (S_ISDIR(st.st_mode)) {
    // Its contents, listed before it, may still be in srm's hands.
    settle();
    if (item.url.endsWith(QLatin1String(".app")) && !item.expanded) {
      const SafeFs::RemoveResult r = SafeFs::removeTree(p.dir.get(), p.name, now, {}, path);
      if (!r.ok) qCWarning(lcShred).noquote() << QString::fromStdString(r.message());
      return keepSync(r.ok);
    }
    SafeFs::Fd dir = SafeFs::openChosen(p.dir.get(), p.name, O_RDONLY | O_DIRECTORY, now, &why);
    if (!dir.valid() || !PlainRemoval::folderIsEmpty(dir.get())) {
      qCWarning(lcShred).noquote() << "folder still holds entries or changed:" << item.url;
      return Outcome::Fail;
    }
    if (SafeFs::isMountPointAt(p.dir.get(), p.name)) {
      qCWarning(lcShred).noquote() << item.url << SafeFs::describe(SafeFs::Problem::OtherMount);
      return Outcome::Fail;
    }
    return keepSync(::unlinkat(p.dir.get(), p.name.c_str(), AT_REMOVEDIR) == 0);
  }
  // The size now decides, not the size seen when the item was built; links, FIFOs, sockets and
  // devices hold nothing of their own to overwrite.
  if (!S_ISREG(st.st_mode) || st.st_size == 0) {
    settle();
    const bool ok = SafeFs::isStill(p.dir.get(), p.name, now) && ::unlinkat(p.dir.get(), p.name.c_str(), 0) == 0;
    qCInfo(lcShred).noquote() << (ok ? QStringLiteral("rm file sec %1") : QStringLiteral("rm file fail %1")).arg(item.url);
    return keepSync(ok);
  }
  // srm removes only this name of a file with other hard links: overwriting would destroy the
  // data under the other names too. The data stays on disk, so the item is not reported erased.
  if (st.st_nlink > 1) keptWhy = FileObjHistory::hardLinkedText();
  prepareForWriting(p.dir.get(), p.name, now, true, true);
  handed.parent = std::move(p);
  handed.now = now;
  handed.shortOne = st.st_size < kShortFile;
  return Outcome::ToSrm;
}

bool RemoveFileAndFolder::removedHere(const SafeFs::Identity& id) const {
  return std::find(removed_.begin(), removed_.end(), id) != removed_.end();
}
