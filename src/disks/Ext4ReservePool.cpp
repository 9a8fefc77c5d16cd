#include "Ext4ReservePool.h"

#include "Ext4Superblock.h"
#include "MountTable.h"
#include "SingleInstance.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPool, "orvelle.fill.pool", QtWarningMsg)

namespace {

QString& recordOverride() {
  static QString path;
  return path;
}

// One process changes the record at a time; a second instance of the program does not run.
QMutex& recordLock() {
  static QMutex m;
  return m;
}

QString poolFile(const QString& deviceName) {
  return QStringLiteral("/sys/fs/ext4/%1/reserved_clusters").arg(deviceName);
}

// A kernel device name as sysfs names it: no slash, no dot-only names.
bool plainName(const QString& n) {
  return !n.isEmpty() && !n.contains(QLatin1Char('/')) && n != QLatin1String(".") && n != QLatin1String("..");
}


// The record's folder: root's own private folder, never a link; -1 (and said) otherwise.
int openRecordFolder() {
  QString why;
  const int fd = SingleInstance::openPrivateFolder(QFileInfo(Ext4ReservePool::recordPath()).path(), &why);
  if (fd < 0) qCWarning(lcPool).noquote() << "the reserved-clusters record is not used:" << why;
  return fd;
}

QByteArray recordName() { return QFile::encodeName(QFileInfo(Ext4ReservePool::recordPath()).fileName()); }

// Lines "<device name> <clusters>"; nothing when there is no record. False (said, the record left
// as it is) when the record is not a regular file of its own folder: a FIFO would hang the start,
// a link would lead anywhere.
bool readRecord(QList<QPair<QString, qint64>>& out) {
  out.clear();
  const int dir = openRecordFolder();
  if (dir < 0) return false;
  const int fd = ::openat(dir, recordName().constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  const int openError = errno;
  ::close(dir);
  if (fd < 0) {
    if (openError == ENOENT) return true;
    qCWarning(lcPool).noquote() << "the reserved-clusters record" << Ext4ReservePool::recordPath()
                                << "is not used:" << (openError == ELOOP ? "it is a symbolic link" : strerror(openError));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 65536) {
    ::close(fd);
    qCWarning(lcPool).noquote() << "the reserved-clusters record" << Ext4ReservePool::recordPath()
                                << "is not used: it is not a regular file of a sane size";
    return false;
  }
  QByteArray bytes(qsizetype(st.st_size), '\0');
  ssize_t got;
  do {
    got = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got < 0) return false;
  bytes.truncate(got);
  for (const QByteArray& line : bytes.split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    bool ok = false;
    const qint64 v = parts.value(1).toLongLong(&ok);
    const QString name = QString::fromLatin1(parts.value(0));
    if (parts.size() == 2 && ok && v > 0 && plainName(name)) out.append({name, v});
  }
  return true;
}

bool writeAllTo(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// Replaces the record whole, inside its checked folder: written under a fresh name and renamed
// over it, so a link at the name is replaced, never followed.
bool writeRecord(const QList<QPair<QString, qint64>>& entries) {
  const int dir = openRecordFolder();
  if (dir < 0) return false;
  const QByteArray name = recordName();
  bool ok;
  if (entries.isEmpty()) {
    ok = ::unlinkat(dir, name.constData(), 0) == 0 || errno == ENOENT;
  } else {
    QByteArray text;
    for (const auto& [device, v] : entries) text += device.toLatin1() + ' ' + QByteArray::number(v) + '\n';
    const QByteArray temp = name + ".new";
    ::unlinkat(dir, temp.constData(), 0);
    const int fd = ::openat(dir, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    ok = fd >= 0 && writeAllTo(fd, text) && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    ok = ok && ::renameat(dir, temp.constData(), dir, name.constData()) == 0;
    if (!ok) ::unlinkat(dir, temp.constData(), 0);
  }
  ::close(dir);
  return ok;
}

// The pool the kernel gives this volume at mount, the most a run can have found there (a value
// set by hand above it is not put back: the record cannot prove it). Nothing when unknown.
std::optional<qint64> mostThePoolHad(const QString& deviceName) {
  QFile devFile(QStringLiteral("/sys/class/block/%1/dev").arg(deviceName));
  if (!devFile.open(QIODevice::ReadOnly)) return std::nullopt;
  const QList<QByteArray> majMin = devFile.readAll().trimmed().split(':');
  bool okMaj = false, okMin = false;
  const uint maj = majMin.value(0).toUInt(&okMaj);
  const uint min = majMin.value(1).toUInt(&okMin);
  if (majMin.size() != 2 || !okMaj || !okMin) return std::nullopt;
  const std::optional<Ext4Superblock> sb = Ext4Superblock::read(makedev(maj, min), QString());
  if (!sb) return std::nullopt;
  return sb->defaultReservedClusters();
}

}  // namespace

QString Ext4ReservePool::recordPath() {
  if (!recordOverride().isEmpty()) return recordOverride();
  return SingleInstance::runtimeDir() + QStringLiteral("/ext4-reserved-clusters");
}

void Ext4ReservePool::setRecordPathForTesting(const QString& path) { recordOverride() = path; }

std::optional<qint64> Ext4ReservePool::read(const QString& deviceName) {
  if (!plainName(deviceName)) return std::nullopt;
  QFile f(poolFile(deviceName));
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return std::nullopt;
  bool ok = false;
  const qint64 v = f.readAll().trimmed().toLongLong(&ok);
  if (!ok || v < 0) return std::nullopt;
  return v;
}

bool Ext4ReservePool::write(const QString& deviceName, qint64 clusters) {
  if (!plainName(deviceName)) return false;
  QFile f(poolFile(deviceName));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered | QIODevice::ExistingOnly)) return false;
  const QByteArray text = QByteArray::number(clusters) + '\n';
  return f.write(text) == text.size();
}

Ext4ReservePool::Ext4ReservePool(dev_t dev) {
  // Only root may change the pool.
  if (::geteuid() != 0) return;
  const QString name = MountTable::blockDeviceName(dev);
  const std::optional<qint64> earlier = read(name);
  if (!earlier || *earlier == 0) return;
  QMutexLocker lock(&recordLock());
  // Recorded before it changes: whatever ends this process, the next start can put it back. Without
  // a record to trust, the pool is left as it is.
  QList<QPair<QString, qint64>> entries;
  if (!readRecord(entries)) return;
  entries.removeIf([&](const auto& e) { return e.first == name; });
  entries.append({name, *earlier});
  if (!writeRecord(entries)) {
    qCWarning(lcPool).noquote() << "cannot record the reserved clusters of" << name << "at" << recordPath();
    return;
  }
  name_ = name;
  earlier_ = *earlier;
  emptied_ = write(name, 0);
  if (!emptied_) {
    qCWarning(lcPool).noquote() << "cannot empty the reserved clusters of" << name;
    restore();
  }
}

Ext4ReservePool::~Ext4ReservePool() { restore(); }

bool Ext4ReservePool::restore() {
  if (name_.isEmpty()) return true;
  QMutexLocker lock(&recordLock());
  const bool ok = write(name_, earlier_);
  if (!ok) qCWarning(lcPool).noquote() << "cannot put back the reserved clusters of" << name_;
  // Kept for the next start when it could not be written now.
  if (ok) {
    QList<QPair<QString, qint64>> entries;
    if (readRecord(entries)) {
      entries.removeIf([&](const auto& e) { return e.first == name_; });
      writeRecord(entries);
    }
  }
  name_.clear();
  emptied_ = false;
  return ok;
}

int Ext4ReservePool::restoreRecorded() {
  QMutexLocker lock(&recordLock());
  QList<QPair<QString, qint64>> entries;
  if (!readRecord(entries) || entries.isEmpty()) return 0;
  int restored = 0;
  QList<QPair<QString, qint64>> left;
  for (const auto& [name, v] : entries) {
    const std::optional<qint64> now = read(name);
    if (!now || *now != 0) continue;
    const std::optional<qint64> most = mostThePoolHad(name);
    if (!most || v > *most) {
      // Not a value this volume can have had: dropped, never written.
      qCWarning(lcPool).noquote() << "the recorded reserved clusters of" << name << "(" << v
                                  << ") are not a value the volume had; left alone";
      continue;
    }
    {
      if (write(name, v))
        ++restored;
      else
        left.append({name, v});
    }
  }
  writeRecord(left);
  return restored;
}
