#pragma once
#include "MountedVolumes.h"
#include "VolumeObj.h"

#include <QList>
#include <QVariantMap>

#include <functional>
#include <optional>

// Which screen a volume list is for: they keep the file-system name in different fields, and
// only the format and disk-tool screen keeps the UUID and the parent disk.
enum class VolumeScreen { Wipe, Repair };

// Asks diskutil about one volume (DiskQueries::getDisjInfo in the program, fixtures in tests).
using DiskInfoQuery = std::function<std::optional<QVariantMap>(const QString& identifier)>;

namespace VolumeRecords {
// The record of one "info -plist" answer; nothing for an answer without "VolumeName". An APFS
// volume that reports no free space uses its container's.
std::optional<VolumeObj> fromInfo(const QVariantMap& info, VolumeScreen screen);
// Adds at most one record for the device of that kernel name; false when it added none
// (already listed, no answer, or skipped).
bool getVolumeAllObjWithVolumeName(QList<VolumeObj>& list, const QString& bsdName, VolumeScreen screen,
                                   const DiskInfoQuery& query);
// Whether diskutil refuses to format, reformat or rename the volume (a system mount on it, through
// any of its mounts; a partition the computer starts from; swap; something built on it): the disk
// screens show it as the system's and never offer those verbs for it.
bool isSystem(const VolumeObj& v);
// A new list of the mounted volumes, in mount-table order.
QList<VolumeObj> scanVolumes(VolumeScreen screen, const QList<MountedVolume>& mounted, const DiskInfoQuery& query);
}  // namespace VolumeRecords
