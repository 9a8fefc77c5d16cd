/*
 * Checks a volume label against the rules of its file-system kind and maps file-system names to
 * those kinds. The check returns the first problem found as words for the user: emptiness and
 * control characters first, then length, then which characters are allowed.
 */
#include "VolumeLabels.h"

#include <QStringList>

namespace VolumeLabels {

QString problem(Kind kind, const QString& label) {
  if (label.isEmpty()) return QStringLiteral("The volume name must not be empty");
  for (const QChar c : label)
    if (c.category() == QChar::Other_Control)
      return QStringLiteral("The volume name must not contain control characters");
  switch (kind) {
    case Kind::ExFAT:
      // QString::size counts UTF-16 units, so a character outside the basic plane counts as two.
      if (label.size() > 11) return QStringLiteral("ExFAT volume names are at most 11 characters long");
      return {};
    case Kind::FAT: {
      static const QString forbidden = QStringLiteral("*?.,;:/\\|+=<>[]\"");
      if (label.size() > 11) return QStringLiteral("MS-DOS volume names are at most 11 characters long");
      for (const QChar c : label) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
          return QStringLiteral("MS-DOS volume names may hold only ASCII characters");
        if (forbidden.contains(c))
          return QStringLiteral("MS-DOS volume names may not contain any of *?.,;:/\\|+=<>[]\"");
      }
      if (label.startsWith(QLatin1Char(' '))) return QStringLiteral("MS-DOS volume names may not begin with a blank");
      return {};
    }
    case Kind::Ext:
      // Ext counts UTF-8 bytes, so nine characters of two bytes each, 18 bytes in all, are
      // refused.
      if (label.toUtf8().size() > 16) return QStringLiteral("Linux volume names are at most 16 bytes long");
      return {};
  }
  return {};
}

std::optional<Kind> kindOfFileSystem(const QString& filesystemName) {
  const QString fs = filesystemName.toLower();
  if (fs == QLatin1String("exfat")) return Kind::ExFAT;
  static const QStringList fat = {"fat", "fat12", "fat16", "fat32", "vfat"};
  // The name is lowercased first, so "MS-DOS FAT32" matches the prefix and "FAT32" matches the
  // list.
  if (fs.startsWith(QLatin1String("ms-dos fat")) || fat.contains(fs)) return Kind::FAT;
  if (fs == QLatin1String("ext2") || fs == QLatin1String("ext3") || fs == QLatin1String("ext4")) return Kind::Ext;
  return std::nullopt;
}

}  // namespace VolumeLabels
