// fillspace MOUNTPOINT [PASSES]
//
// Runs the free-space fill engine on the volume mounted at MOUNTPOINT, PASSES times (default 1),
// exactly as Erase Free Space does, and prints what it wrote and how fast:
//   bytes <n> seconds <s> MB/s <r>
// Exit status 0 when every pass completed, 1 otherwise.
#include "FreeSpaceFill.h"
#include "WipeTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2 || args.size() > 3) {
    std::fprintf(stderr, "usage: fillspace MOUNTPOINT [PASSES]\n");
    return 64;
  }
  const QString mountPoint = QDir::cleanPath(QDir(args[1]).absolutePath());
  bool ok = true;
  const int passes = args.size() == 3 ? args[2].toInt(&ok) : 1;
  if (!ok || passes < 1) {
    std::fprintf(stderr, "fillspace: PASSES must be a whole number of 1 or more\n");
    return 64;
  }
  // The target is the device behind the mount point, exactly as the wipe screen fixes it.
  WipeTarget target;
  for (const MountEntry& e : MountTable::current())
    if (QDir::cleanPath(e.mountPoint) == mountPoint) {
      target.device = MountTable::blockDeviceOf(e);
      target.mountPoint = mountPoint;
      target.volume.volumeMountPoint = mountPoint;
    }
  if (target.device == 0 || !WipeTargets::mountOf(target.device, mountPoint)) {
    std::fprintf(stderr, "fillspace: %s is not the mount point of a block-device volume\n", qPrintable(mountPoint));
    return 1;
  }
  FreeSpaceFill fill;
  QString error;
  QObject::connect(&fill, &FreeSpaceFill::progress, [](float, const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  QObject::connect(&fill, &FreeSpaceFill::finished, [&](const QString& e) {
    error = e;
    app.quit();
  });
  QElapsedTimer timer;
  timer.start();
  fill.start(target, passes);
  app.exec();
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  const qint64 bytes = fill.bytesWritten();
  std::printf("bytes %lld seconds %.3f MB/s %.1f\n", static_cast<long long>(bytes), seconds,
              seconds > 0 ? double(bytes) / 1e6 / seconds : 0.0);
  // What the fill did not overwrite is said, as the wipe screen says it.
  if (fill.unreachedBytes() > 0)
    std::fprintf(stderr, "fillspace: %lld bytes could not be reached\n", static_cast<long long>(fill.unreachedBytes()));
  if (fill.keptFreeBytes() > 0)
    std::fprintf(stderr, "fillspace: %lld bytes kept free for the system\n", static_cast<long long>(fill.keptFreeBytes()));
  if (fill.leavesDataInRecords())
    std::fprintf(stderr, "fillspace: data kept inside file records is not overwritten on this volume\n");
  if (!error.isEmpty()) {
    std::fprintf(stderr, "fillspace: %s\n", qPrintable(error));
    return 1;
  }
  return 0;
}
