/*
 * Relays the MountMonitor's mount and unmount signals to the default NotificationCenter, with the
 * watcher as sender and the volume's userInfo() as payload; registered_ keeps a second
 * registerNotifications() call from connecting twice and so posting twice.
 */
#include "WatchMountUnmount.h"

#include "NotificationCenter.h"

WatchMountUnmount::WatchMountUnmount(QObject* parent) : QObject(parent), wsnc(new MountMonitor(this)) {
  registerNotifications();
}

void WatchMountUnmount::registerNotifications() {
  if (registered_) return;
  registered_ = true;
  connect(wsnc, &MountMonitor::volumeMounted, this, &WatchMountUnmount::mountedVolume);
  connect(wsnc, &MountMonitor::volumeUnmounted, this, &WatchMountUnmount::unmountedVolume);
}

void WatchMountUnmount::mountedVolume(const MountedVolume& volume) {
  NotificationCenter::defaultCenter()->post(QString::fromLatin1(MCVolumeMountNotification), this, volume.userInfo());
}

void WatchMountUnmount::unmountedVolume(const MountedVolume& volume) {
  NotificationCenter::defaultCenter()->post(QString::fromLatin1(MCVolumeUnmountNotification), this, volume.userInfo());
}
