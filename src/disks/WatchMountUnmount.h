#pragma once
#include "MountMonitor.h"

#include <QObject>

// The names under which volume mounts and unmounts are posted on the default notification centre.
inline constexpr char MCVolumeMountNotification[] = "MCVolumeMount";
inline constexpr char MCVolumeUnmountNotification[] = "MCVolumeUnmount";

// Turns the mount monitor's events into "MCVolumeMount" and "MCVolumeUnmount" notifications,
// with itself as sender and the volume's mount point, device node, device name and type as the
// notification's dictionary. Each watcher posts once for every event.
class WatchMountUnmount : public QObject {
  Q_OBJECT
 public:
  explicit WatchMountUnmount(QObject* parent = nullptr);
  void registerNotifications();
  void mountedVolume(const MountedVolume& volume);
  void unmountedVolume(const MountedVolume& volume);

 private:
  MountMonitor* wsnc = nullptr;
  bool registered_ = false;
};
