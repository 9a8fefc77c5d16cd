/*
 * Watches /proc/self/mountinfo and turns each change into volume signals. The constructor opens
 * the table, keeps a first reading in known_ and connects a notifier on the exception condition to
 * tableChanged. Each change rereads the table, compares it with known_, replaces known_, and emits
 * every unmount before any mount. If the table cannot be opened, no notifier is made and nothing
 * is ever emitted.
 */
#include "MountMonitor.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

MountMonitor::MountMonitor(QObject* parent) : QObject(parent) {
  fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  known_ = read();
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
  connect(notifier_, &QSocketNotifier::activated, this, &MountMonitor::tableChanged);
}

MountMonitor::~MountMonitor() {
  delete notifier_;
  if (fd_ >= 0) ::close(fd_);
}

QHash<int, MountedVolume> MountMonitor::read() {
  QByteArray bytes;
  char buf[65536];
  // Reading the table from the start on the watched descriptor also rearms the change flag.
  if (::lseek(fd_, 0, SEEK_SET) == 0) {
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      bytes.append(buf, n);
    }
  }
  QHash<int, MountedVolume> out;
  for (const MountedVolume& v : MountedVolumes::fromTable(MountTable::parse(bytes))) out.insert(v.mountId, v);
  return out;
}

MountMonitor::Changes MountMonitor::changes(const QHash<int, MountedVolume>& before,
                                             const QHash<int, MountedVolume>& after) {
  auto same = [](const MountedVolume& a, const MountedVolume& b) {
    return a.mountPoint == b.mountPoint && a.device == b.device && a.fsType == b.fsType;
  };
  Changes out;
  for (auto it = before.cbegin(); it != before.cend(); ++it) {
    const auto now = after.constFind(it.key());
    // An id missing from after, or kept with another mount point, device or type, counts as gone;
    // the second loop mirrors this for added.
    if (now == after.cend() || !same(*now, it.value())) out.gone.append(it.value());
  }
  for (auto it = after.cbegin(); it != after.cend(); ++it) {
    const auto was = before.constFind(it.key());
    if (was == before.cend() || !same(*was, it.value())) out.added.append(it.value());
  }
  return out;
}

void MountMonitor::tableChanged() {
  QHash<int, MountedVolume> now = read();
  const Changes c = changes(known_, now);
  known_ = std::move(now);
  for (const MountedVolume& v : c.gone) Q_EMIT volumeUnmounted(v);
  for (const MountedVolume& v : c.added) Q_EMIT volumeMounted(v);
}
