#include "RemoveFileAndFolder.h"

#include "PlainRemoval.h"
#include "ResourcePaths.h"
#include "RunListBuilder.h"
#include "UserDefaults.h"

#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcShred, "orvelle.shredder", QtWarningMsg)

namespace {

std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool isGone(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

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

bool RemoveFileAndFolder::checkPermissions(const QString& path) {
  const std::string p = local(path);
  struct stat st {};
  // Only a regular file is ever opened: a FIFO or device would block or act on open.
  if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  const int fd = ::open(p.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno != EACCES) return true;
  if (::fchmodat(AT_FDCWD, p.c_str(), 0600, AT_SYMLINK_NOFOLLOW) != 0) {
    qCWarning(lcShred).noquote() << QStringLiteral("--没有权限--------%1").arg(path);
    return false;
  }
  return true;
}

bool RemoveFileAndFolder::clearImmutable(const QString& path) {
  const int fd = ::open(local(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  int flags = 0;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok && (flags & FS_IMMUTABLE_FL)) {
    flags &= ~FS_IMMUTABLE_FL;
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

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

void RemoveFileAndFolder::work(FileObjList list, bool expand, QString srmPath, int eraserTimes) {
  if (expand) {
    list = RunListBuilder::assemble(list, &cancel_);
    post([this, list] { allFiles_ = list; });
  }
  std::vector<int> syncFds;
  std::vector<dev_t> syncDevs;
  const qsizetype count = list.size();
  for (qsizetype i = 0; i < count && !cancel_; ++i) {
    const FileObjPtr item = list[i];
    const float percent = count == 1 ? 80.0f : static_cast<float>(i * 100 / count);
    post([this, percent, path = item->url, index = int(i)] {
      if (delegate_) delegate_->removeProgress(percent, path, index);
    });
    const bool ok = processItem(*item, srmPath, eraserTimes, syncFds, syncDevs);
    post([this, item, ok] {
      item->failStr = ok ? QStringLiteral("Success") : QStringLiteral("Fail");
      processed_.append(item);
      if (!ok && delegate_) delegate_->haveFailEraser();
    });
  }
  // srm flushes what it erases; the plain removals reach the disk here, once per file system.
  for (int fd : syncFds) {
    ::syncfs(fd);
    ::close(fd);
  }
  post([this] {
    running_ = false;
    if (delegate_) delegate_->removeObjEnd(processed_);
  });
}

bool RemoveFileAndFolder::processItem(const FileObj& item, const QString& srmPath, int eraserTimes,
                                      std::vector<int>& syncFds, std::vector<dev_t>& syncDevs) {
  const std::string path = local(item.url);
  qCInfo(lcShred).noquote() << QStringLiteral("-------::%1").arg(item.url);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    // Gone already or unreadable: srm (with f) settles which.
    return runSrm(item, srmPath, eraserTimes);
  }
  int syncFd = -1;
  const bool needSync = std::find(syncDevs.begin(), syncDevs.end(), st.st_dev) == syncDevs.end();
  auto keepSync = [&] {
    if (syncFd >= 0) {
      syncFds.push_back(syncFd);
      syncDevs.push_back(st.st_dev);
    }
  };
  if (S_ISDIR(st.st_mode)) {
    bool ok = false;
    if (item.url.endsWith(QLatin1String(".app")) && !item.expanded)
      ok = PlainRemoval::removeTree(path, st, needSync ? &syncFd : nullptr);
    else if (PlainRemoval::folderIsEmpty(path))
      ok = PlainRemoval::removeEntry(path, st, needSync ? &syncFd : nullptr);
    else
      qCWarning(lcShred).noquote() << "folder still holds entries:" << item.url;
    keepSync();
    return ok && isGone(path);
  }
  // The size now decides, not the size seen when the item was built; links, FIFOs, sockets and
  // devices hold nothing of their own to overwrite.
  if (!S_ISREG(st.st_mode) || st.st_size == 0) {
    const bool ok = PlainRemoval::removeEntry(path, st, needSync ? &syncFd : nullptr) && isGone(path);
    keepSync();
    qCInfo(lcShred).noquote() << (ok ? QStringLiteral("rm file sec %1") : QStringLiteral("rm file fail %1")).arg(item.url);
    return ok;
  }
  return runSrm(item, srmPath, eraserTimes);
}

bool RemoveFileAndFolder::runSrm(const FileObj& item, const QString& srmPath, int eraserTimes) {
  const std::string path = local(item.url);
  if (srmPath.isEmpty()) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    clearImmutable(item.url);
    checkPermissions(item.url);
  }
  QProcess p;
  p.setProgram(srmPath);
  p.setArguments({flagsFor(eraserTimes, item.isSSD), item.url});
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setStandardInputFile(QProcess::nullDevice());
  p.start();
  if (!p.waitForStarted()) {
    qCWarning(lcShred).noquote() << "srm did not start:" << srmPath << p.errorString();
    return false;
  }
  // The output is drained as it comes, keeping only its end for the log, so a talkative srm never
  // stalls on a full pipe.
  QByteArray tail;
  auto drain = [&] {
    tail += p.readAll();
    if (tail.size() > 4096) tail = tail.right(4096);
  };
  while (p.state() != QProcess::NotRunning) {
    if (cancel_) {
      p.terminate();
      if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(-1);
      }
      break;
    }
    p.waitForFinished(100);
    drain();
  }
  drain();
  const bool exitedWell = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  const bool gone = isGone(path);
  if (!exitedWell || !gone)
    qCWarning(lcShred).noquote() << "srm failed on" << item.url << "exit" << p.exitCode()
                                 << (gone ? "" : "(still there)") << QString::fromLocal8Bit(tail).trimmed();
  return exitedWell && gone;
}
