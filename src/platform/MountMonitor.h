#pragma once
#include "MountedVolumes.h"

#include <QHash>
#include <QObject>

class QSocketNotifier;

// Announces volumes as they are mounted and unmounted. The kernel flags /proc/self/mountinfo
// with POLLPRI whenever the mount table changes; the monitor then compares the volumes with
// those it saw last, by mount id, so each mount and each unmount is announced once.
// Lives on a thread with an event loop (the GUI thread in the application).
class MountMonitor : public QObject {
  Q_OBJECT
 public:
  explicit MountMonitor(QObject* parent = nullptr);
  ~MountMonitor() override;
  bool isWatching() const { return fd_ >= 0; }

 Q_SIGNALS:
  void volumeMounted(const MountedVolume& volume);
  void volumeUnmounted(const MountedVolume& volume);

 private:
  void tableChanged();
  QHash<int, MountedVolume> read();

  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  QHash<int, MountedVolume> known_;
};
