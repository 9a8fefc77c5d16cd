#pragma once
#include <QString>
#include <QStringList>

// The naming rules of Disk Format and Disk Tool: what a typed name becomes, and what stops it,
// checked before any device is touched.
namespace RepairNames {

// The file systems the format dialog offers, by row: "ExFAT", "MS-DOS FAT32", "Journaled HFS+".
QStringList formatTypes();
// APFS and NTFS volumes are reformatted as they are rather than erased with a new name and type.
bool usesReformat(const QString& diskType);
// Whether the name editor holds nothing to rename to: nothing typed, empty, or one blank.
bool isNothingTyped(const QString& editStr);

// What a format names the volume: "NEW" for an empty name or one blank; for "MS-DOS FAT32" the
// name upper-cased and cut to its first 11 characters.
QString formatName(const QString& typed, const QString& type);
// What a rename names the volume: as typed, but upper-cased and cut to 11 characters when the
// file-system name is "fat32".
QString renameName(const QString& typed, const QString& diskType);

// Why a format with that name (as formatName gave it) and type cannot go ahead, or empty.
QString formatProblem(const QString& name, const QString& type);
// The offered file systems this system can create ("ExFAT", "MS-DOS FAT32").
QStringList creatableTypes();
// Why a volume of that file system cannot take that name (as renameName gave it), or empty.
QString renameProblem(const QString& name, const QString& diskType);

}  // namespace RepairNames
