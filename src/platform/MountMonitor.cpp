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

void MountMonitor::tableChanged() {
  const QHash<int, MountedVolume> now = read();
  QList<MountedVolume> gone, added;
  for (auto it = known_.cbegin(); it != known_.cend(); ++it)
    if (!now.contains(it.key())) gone.append(it.value());
  for (auto it = now.cbegin(); it != now.cend(); ++it)
    if (!known_.contains(it.key())) added.append(it.value());
  known_ = now;
  for (const MountedVolume& v : gone) Q_EMIT volumeUnmounted(v);
  for (const MountedVolume& v : added) Q_EMIT volumeMounted(v);
}
