/*
 * Holds the arithmetic and the texts of the free-space fill. forFreeBytes splits the free bytes
 * into whole units and a remainder, and wholeUnits rounds each file size up to allocation units.
 * fillableBytes and systemMargin decide how much a pass may take.
 */
#include "FillPlan.h"

#include <limits>

qint64 FillPlan::wholeUnits(qint64 bytes, qint64 allocUnit) {
  if (allocUnit <= 1 || bytes <= 0) return qMax<qint64>(bytes, 0);
  // Rounds up. For example, 130,000,000 bytes with 4096-byte clusters give 31,739 units, which is
  // 130,002,944 bytes.
  return (bytes + allocUnit - 1) / allocUnit * allocUnit;
}

FillPlan FillPlan::forFreeBytes(qint64 freeBytes, qint64 unit, qint64 allocUnit) {
  FillPlan p;
  p.unit = unit > 0 ? unit : kFillUnit;
  p.allocUnit = allocUnit > 0 ? allocUnit : 1;
  const qint64 f = freeBytes > 0 ? freeBytes : 0;
  p.count = f / p.unit;
  p.rest = f % p.unit;
  const qint64 files = p.rest == 0 ? p.count : p.count + 1;
  // For example, 300,000,000 free bytes make count 2 and rest 44,000,000; that is 3 files, each
  // worth 33.33 %.
  p.onesPro = files == 0 ? std::numeric_limits<float>::infinity() : float(100.0 / double(files));
  return p;
}

qint64 FillPlan::systemMargin(qint64 totalBytes) {
  // For example, a 500 GB volume gives 5 GB, which is held at 1 GiB; a 1 GB volume gives 10 MB,
  // which is raised to 16 MiB.
  return qBound<qint64>(16LL << 20, qMax<qint64>(totalBytes, 0) / 100, 1LL << 30);
}

qint64 FillPlan::fillableBytes(qint64 freeBytes, qint64 availableBytes, qint64 totalBytes, bool holdsSystemMount) {
  if (!holdsSystemMount) return qMax<qint64>(freeBytes, 0);
  return qMax<qint64>(qMin(availableBytes, freeBytes) - systemMargin(totalBytes), 0);
}

QString FillPlan::passWord(int passes) { return passes > 1 ? QStringLiteral("passes") : QStringLiteral("pass"); }

QString FillPlan::progressText(float percent, int pass, int passes) {
  // 100 is shown as 99 until the pass ends; only passEndText says 100.
  const double shown = percent >= 100 ? 99.0 : double(percent);
  const int p = qBound(1, pass, qMax(1, passes));
  return QString::asprintf("Erased %.2f%% in %d of %d ", shown, p, passes) + passWord(passes);
}

QString FillPlan::passEndText(int pass, int passes) {
  return QString::asprintf("Erased 100%% in %d of %d ", pass, passes) + passWord(passes);
}
