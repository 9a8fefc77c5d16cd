#pragma once
#include "../srm/FileContains.h"
#include "LoopVolume.h"
#include "VolumeObj.h"
#include "WipeTarget.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

#include <optional>

class FreeSpaceFill;

// Runs the event loop until cond holds or a generous guard against a hang runs out (a failure,
// not a measurement); returns cond().
template <typename F>
bool processUntil(F cond, int guardMs = 600000) {
  QDeadlineTimer deadline(guardMs);
  while (!cond() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return cond();
}

// A test program's body: user defaults in a private folder, a Qt application, the private
// resources below, every test, then the resources removed. Returns the tests' result.
int runWipeTests(int& argc, char** argv);

// The resources folder of the test process: a private copy of the built one (srm, diskutil, the
// settings file and the history database), so settings and history writes stay in the test.
QString testResources();

// A formatted and mounted loop volume: ext4 natively or exFAT through FUSE.
enum class Fs { Ext4, ExFAT };
const char* fsName(Fs fs);
// Formats and mounts v at v.dir()/mnt; empty on failure (v.error() says why).
QString formatAndMount(LoopVolume& v, Fs fs, const QString& label);
// The record the wipe screen would hold for a mounted volume, from our diskutil.
VolumeObj recordOf(const QString& node);
// The target fixed at confirmation for a mounted loop volume.
WipeTarget targetOf(const LoopVolume& v, const QString& mountPoint);

// Writes a file of `bytes` bytes made of the marker repeated, flushed to the device.
bool writeMarkerFile(const QString& path, const std::string& marker, qint64 bytes);
// Starts fill on target for passes and runs the event loop until it ends: the error it ended with
// (empty on success), or nothing when the guard against a hang ran out first.
std::optional<QString> fillToTheEnd(FreeSpaceFill& fill, const WipeTarget& target, int passes = 1);
// Writes the marker over and over into a new file until its volume is full, flushed; the bytes
// written.
qint64 markerUntilFull(const QString& path, const std::string& marker);
// Entry names at the top of a folder, sorted, hidden ones included.
QStringList entriesOf(const QString& folder);
// Sets "EraserTimes" for the life of the object.
struct Level {
  explicit Level(int times);
  ~Level();
  int saved;
};
