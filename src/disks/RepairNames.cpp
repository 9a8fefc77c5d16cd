/*
 * Turns what the user typed into the name a format or rename will use, and says why a name and
 * file system cannot go ahead, with the per-file-system name rules taken from VolumeLabels.
 * formatName and renameName shape the name first; formatProblem and renameProblem then check that
 * shaped name.
 */
#include "RepairNames.h"

#include "VolumeLabels.h"

namespace RepairNames {

QStringList formatTypes() {
  return {QStringLiteral("ExFAT"), QStringLiteral("MS-DOS FAT32"), QStringLiteral("Journaled HFS+")};
}

// Probes each offered type with the one-letter name "A": Journaled HFS+ is always left out, and
// the other two are kept only when VolumeLabels accepts that name for them.
QStringList creatableTypes() {
  QStringList out;
  for (const QString& t : formatTypes())
    if (formatProblem(QStringLiteral("A"), t).isEmpty()) out << t;
  return out;
}

bool usesReformat(const QString& diskType) {
  // Lower-cased substring match, so "APFS" and "NTFS" count in any case and inside longer type
  // texts.
  const QString t = diskType.toLower();
  return t.contains(QLatin1String("apfs")) || t.contains(QLatin1String("ntfs"));
}

bool isNothingTyped(const QString& editStr) { return editStr.isEmpty() || editStr == QLatin1String(" "); }

QString formatName(const QString& typed, const QString& type) {
  QString name = isNothingTyped(typed) ? QStringLiteral("NEW") : typed;
  // E.g. "my backup disk" becomes "MY BACKUP DISK", then its first 11 characters "MY BACKUP D".
  if (type == QLatin1String("MS-DOS FAT32")) name = name.toUpper().left(11);
  return name;
}

QString renameName(const QString& typed, const QString& diskType) {
  // Matches the file-system name "fat32" whole, ignoring case, while formatName matches the menu
  // text "MS-DOS FAT32".
  if (diskType.toLower() == QLatin1String("fat32")) return typed.toUpper().left(11);
  return typed;
}

QString formatProblem(const QString& name, const QString& type) {
  if (type == QLatin1String("ExFAT")) return VolumeLabels::problem(VolumeLabels::Kind::ExFAT, name);
  if (type == QLatin1String("MS-DOS FAT32")) return VolumeLabels::problem(VolumeLabels::Kind::FAT, name);
  if (type == QLatin1String("Journaled HFS+"))
    return QStringLiteral("Journaled HFS+ volumes cannot be created on this system; choose ExFAT or MS-DOS FAT32");
  // Checked after the known types, so an empty type gets its own message instead of the general
  // one.
  if (type.isEmpty()) return QStringLiteral("Choose ExFAT or MS-DOS FAT32 as the file system");
  return QStringLiteral("%1 volumes cannot be created on this system; choose ExFAT or MS-DOS FAT32").arg(type);
}

QString renameProblem(const QString& name, const QString& diskType) {
  const auto kind = VolumeLabels::kindOfFileSystem(diskType);
  if (!kind)
    return diskType.isEmpty() ? QStringLiteral("This volume has no file system that can be renamed")
                              : QStringLiteral("%1 volumes cannot be renamed on this system").arg(diskType);
  return VolumeLabels::problem(*kind, name);
}

}  // namespace RepairNames
