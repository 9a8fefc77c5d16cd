#pragma once
#include "MountedVolumes.h"

#include <QHash>
#include <QObject>

class QSocketNotifier;

// Announces volumes as they are mounted and unmounted. The kernel flags /proc/self/mountinfo
// with POLLPRI whenever the mount table changes; the monitor then compares the volumes with
// those it saw last, so each mount and each unmount is announced once.
// Lives on a thread with an event loop (the GUI thread in the application).
class MountMonitor : public QObject {
  Q_OBJECT
 public:
  explicit MountMonitor(QObject* parent = nullptr);
  ~MountMonitor() override;
  bool isWatching() const { return fd_ >= 0; }

  struct Changes {
    QList<MountedVolume> gone, added;
  };
  // What changed between two readings of the table, each keyed by mount id. The kernel hands a
  // freed mount id to the next mount, so between two readings one id can name two different
  // mounts: an id whose mount point or device differs counts as one unmount and one mount.
  static Changes changes(const QHash<int, MountedVolume>& before, const QHash<int, MountedVolume>& after);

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
