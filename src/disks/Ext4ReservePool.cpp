#include "Ext4ReservePool.h"

#include "MountTable.h"
#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSaveFile>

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

// Lines "<device name> <clusters>".
QList<QPair<QString, qint64>> readRecord() {
  QList<QPair<QString, qint64>> out;
  QFile f(Ext4ReservePool::recordPath());
  if (!f.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : f.readAll().split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    bool ok = false;
    const qint64 v = parts.value(1).toLongLong(&ok);
    const QString name = QString::fromLatin1(parts.value(0));
    if (parts.size() == 2 && ok && v > 0 && plainName(name)) out.append({name, v});
  }
  return out;
}

bool writeRecord(const QList<QPair<QString, qint64>>& entries) {
  const QString path = Ext4ReservePool::recordPath();
  if (entries.isEmpty()) return !QFileInfo::exists(path) || QFile::remove(path);
  QDir().mkpath(QFileInfo(path).path());
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  for (const auto& [name, v] : entries) f.write(name.toLatin1() + ' ' + QByteArray::number(v) + '\n');
  return f.commit();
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
  // Recorded before it changes: whatever ends this process, the next start can put it back.
  QList<QPair<QString, qint64>> entries = readRecord();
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
    QList<QPair<QString, qint64>> entries = readRecord();
    entries.removeIf([&](const auto& e) { return e.first == name_; });
    writeRecord(entries);
  }
  name_.clear();
  emptied_ = false;
  return ok;
}

int Ext4ReservePool::restoreRecorded() {
  QMutexLocker lock(&recordLock());
  const QList<QPair<QString, qint64>> entries = readRecord();
  if (entries.isEmpty()) return 0;
  int restored = 0;
  QList<QPair<QString, qint64>> left;
  for (const auto& [name, v] : entries) {
    const std::optional<qint64> now = read(name);
    if (now && *now == 0) {
      if (write(name, v))
        ++restored;
      else
        left.append({name, v});
    }
  }
  writeRecord(left);
  return restored;
}
