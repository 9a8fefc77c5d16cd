#pragma once
#include "BlockDevices.h"
#include "MountTable.h"
#include "VolumeLabels.h"

#include <QList>
#include <QString>
#include <QStringList>

// The checks that stand between a verb and a device: whether the system needs the device, and
// whether a name is a valid label for a file system.
namespace DiskSafety {

// One device a destructive verb would touch.
struct DeviceUse {
  QString name;
  dev_t dev = 0;
  QStringList holders;
  QString partitionType;  // the partition table's type entry ("0xef", a GPT type GUID); empty if none
};

// Whether a partition type marks a partition the firmware boots from (EFI system, BIOS boot).
bool isBootPartitionType(const QString& type);

// Why a destructive verb must leave these devices alone, or empty when it may go ahead: one of
// them holds a mount the system needs (MountTable::isSystemMountPoint, with the mount points of
// /etc/fstab), is a partition the firmware boots from, is active swap, or has something built on
// it (holders, loop devices included).
QString refusal(const QList<DeviceUse>& devices, const QList<MountEntry>& mounts,
                const QList<dev_t>& activeSwap, const QStringList& fstabMountPoints);
// Why every destructive verb and every relabel leaves this device alone, or empty when it may go
// ahead. wholeDisk (eject): the device's whole disk with all of its partitions. This one rule also
// answers "info", so the disk screens mark and skip exactly what the verbs refuse.
QString refusalFor(const BlockDevice& d, bool wholeDisk, const QList<MountEntry>& mounts);
// Why a verb that unmounts must leave these devices alone because one of them is mounted in
// another mount namespace (a sandboxed program's or a service's view of the file systems), which
// an unmount here does not reach: the device would stay in use there, or be written by two
// drivers at once. The namespaces are those of the processes and those no process is in, kept
// alive by a bind of their nsfs file ("unshare --mount=FILE") or by a process's open descriptor. Names the mount and the process or
// the file that holds it; empty when there is none.
QString mountedElsewhere(const QList<BlockDevice>& devices);
// The devices /proc/swaps lists as active swap.
QList<dev_t> activeSwap();

using LabelKind = VolumeLabels::Kind;
// What is wrong with a label for that kind of file system, or empty when it is fine (the rules
// the disk screens check too: see VolumeLabels).
inline QString labelProblem(LabelKind kind, const QString& label) { return VolumeLabels::problem(kind, label); }

}  // namespace DiskSafety
