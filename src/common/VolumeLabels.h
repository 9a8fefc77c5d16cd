#pragma once
#include <QString>

#include <optional>

// The rules a volume name must follow for each kind of file system, shared by our diskutil (which
// refuses a bad name before it touches a device) and the disk screens (which say what is wrong
// before they start anything).
namespace VolumeLabels {

enum class Kind { ExFAT, FAT, Ext };

// What is wrong with a label for that kind of file system, or empty when it is fine.
// ExFAT: 1 to 11 UTF-16 units, no control characters. FAT: 1 to 11 printable ASCII characters
// other than *?.,;:/\|+=<>[]" and not beginning with a blank. Ext: 1 to 16 UTF-8 bytes, no
// control characters.
QString problem(Kind kind, const QString& label);

// The kind behind a file-system name as diskutil reports it ("ExFAT", "MS-DOS FAT32", "ext4", …,
// in any case; "fat32" too); nothing for a file system whose labels diskutil does not handle.
std::optional<Kind> kindOfFileSystem(const QString& filesystemName);

}  // namespace VolumeLabels
