#pragma once
#include <QString>
#include <QtGlobal>

// How one pass of the free-space fill covers a volume's free space: `count` whole fill files, one
// per fill unit, numbered from 0, then a remainder file numbered `count` holding the rest. Every
// unit gets a file, so no part of the free space is left out.
struct FillPlan {
  static constexpr qint64 kFillUnit = 128'000'000;
  static constexpr qint64 kBlock = 4000;
  // A whole file is its unit plus this much: a 4000-byte head, an 8-byte marker and one more block.
  static constexpr qint64 kWholeExtra = 8008;

  qint64 unit = kFillUnit;
  // The volume's allocation unit (its cluster, several blocks on ext4 with bigalloc): every file's size is a whole number of them,
  // since the end of a file's last cluster is never written and keeps what was there before.
  qint64 allocUnit = 1;
  qint64 count = 0;
  qint64 rest = 0;
  // The percentage one whole file stands for; infinite when the plan writes nothing.
  float onesPro = 0;

  static FillPlan forFreeBytes(qint64 freeBytes, qint64 unit = kFillUnit, qint64 allocUnit = 1);
  // bytes rounded up to a whole number of allocation units.
  static qint64 wholeUnits(qint64 bytes, qint64 allocUnit);
  // What a pass fills: every free block (freeBytes; as root that includes the reserved ones,
  // which hold old data too). On a volume that holds a system mount the system's services must
  // keep writing while the fill runs: only what ordinary writers may use (availableBytes), less
  // systemMargin, so the reserved blocks stay free as well.
  static qint64 fillableBytes(qint64 freeBytes, qint64 availableBytes, qint64 totalBytes, bool holdsSystemMount);
  // One hundredth of the volume, at least 16 MiB and at most 1 GiB.
  static qint64 systemMargin(qint64 totalBytes);
  qint64 wholeFileSize() const { return wholeUnits(unit + kWholeExtra, allocUnit); }
  qint64 remainderFileSize() const { return wholeUnits(rest, allocUnit); }
  // Files this plan writes: count whole files, and one remainder file when rest is above 0.
  qint64 fileCount() const { return count + (rest > 0 ? 1 : 0); }

  static QString folderName() { return QStringLiteral(".Corvanel"); }
  static QString fileName(qint64 number) { return QStringLiteral(".corvanel_%1").arg(number); }

  // "pass" for one pass, "passes" for more.
  static QString passWord(int passes);
  // The progress text before a whole file: "Erased 12.50% in 1 of 3 passes" (99 at most).
  static QString progressText(float percent, int pass, int passes);
  // The text at the end of a pass: "Erased 100% in 2 of 3 passes".
  static QString passEndText(int pass, int passes);
};
