#pragma once
#include <QString>

// One volume as the wipe, format and disk-copy screens see it. Filled from our diskutil's
// "info -plist" answer (VolumeRecords) or from the mounted-volume list (the drive picker).
struct VolumeObj {
  QString volumeType;        // "FilesystemName" as the wipe screen and the picker keep it
  QString volumeName;        // "VolumeName"
  QString volumePath;        // "DeviceNode"; tells two records apart
  QString volumeMountPoint;  // "MountPoint"; "/" for the running system's volume
  QString volumeTotalSize;   // size text of volumeTotalSizeNum
  QString volumeFreeSize;    // size text of volumeFreeSizeNum
  qint64 volumeTotalSizeNum = 0;
  qint64 volumeFreeSizeNum = 0;  // what the free-space fill sizes itself by
  // What the file system holds (its blocks less every free one, the reserved ones counted free);
  // -1 when not measured (the drive picker measures it).
  qint64 volumeUsedSizeNum = -1;
  QString BusProtocol;
  QString diskType;          // "FilesystemName" as the format and disk-tool screen keeps it
  QString diskUUID;          // "VolumeUUID": what rename and eject name the volume by
  QString parentWholeDisk;   // "ParentWholeDisk"
  bool bCanEject = false;    // "Ejectable"
  // Why diskutil leaves the volume alone ("Refusal": format, reformat, rename) and its whole disk
  // ("EjectRefusal"); empty when it would act. The screens judge by these, never by a rule of their own.
  QString refusal;
  QString ejectRefusal;
  // The mounted file system's device number when the drive picker listed it (0 when unknown): a
  // destination chosen there must still be this device when the copy starts and while it runs.
  quint64 mountDevice = 0;
};
