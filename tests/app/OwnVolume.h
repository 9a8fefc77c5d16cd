#pragma once
#include "NotificationCenter.h"
#include "RepairDiskViewController.h"
#include "VolumeObj.h"
#include "VolumeScanner.h"

#include <QList>
#include <QObject>

// Disk Format lists one volume the walk made up, and only that one: the machine's volumes, which
// other programs mount and unmount meanwhile (each change a scan, during which the screen's buttons
// are put away), play no part in the walk. Nothing is done to the volume.
inline void listOwnVolume(RepairDiskViewController* repair) {
  QObject::disconnect(NotificationCenter::defaultCenter(), &NotificationCenter::posted, repair, nullptr);
  VolumeObj v;
  v.volumeName = QStringLiteral("Walk");
  v.volumePath = QStringLiteral("/dev/orvelle-keyboard-walk");
  v.volumeMountPoint = QStringLiteral("/media/orvelle-keyboard-walk");
  v.diskType = QStringLiteral("ExFAT");
  v.bCanEject = true;
  repair->scanner()->setScanFunction([v] { return QList<VolumeObj>{v}; });
  repair->getallVolumes();
}
