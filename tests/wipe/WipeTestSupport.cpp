/*
 * Support for the wipe tests: a private config folder and resource copy, formatted loop volumes
 * with the wipe targets for them, marker data written to files, and a FreeSpaceFill driven to its
 * end through the event loop. runWipeTests must come first, since it points the application's
 * resources at testResources() before any test runs and removes that folder after the last one.
 * testResources builds its copy once per process and returns the same path on every later call.
 */
#include "AppStyle.h"
#include "WipeTestSupport.h"

#include "DiskQueries.h"
#include "FreeSpaceFill.h"
#include "ResourcePaths.h"
#include "UserDefaults.h"
#include "VolumeRecords.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int runWipeTests(int& argc, char** argv) {
  QTemporaryDir config;
  ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  AppStyle::install(app);
  // Pointed at the copy before any test runs, so no test touches the built resources.
  ResourcePaths::setResourcesDirForTesting(testResources());
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  // The copy is made with mkdtemp, not a QTemporaryDir, so it has to be removed by hand.
  QDir(testResources()).removeRecursively();
  return rc;
}

QString testResources() {
  // Built on the first call only; if mkdtemp fails, every call in the process gets an empty path.
  static const QString dir = [] {
    // mkdtemp replaces the XXXXXX in place, so afterwards tmpl holds the name of the folder it
    // created.
    QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/orvelle-wipe-res-XXXXXX";
    if (!::mkdtemp(tmpl.data())) return QString();
    const QString d = QString::fromLocal8Bit(tmpl);
    const QDir built(QStringLiteral(ORVELLE_RESOURCES_DIR));
    for (const QString& name : built.entryList(QDir::Files)) {
      QFile::copy(built.filePath(name), d + "/" + name);
      // Mode 0755 on each copied file, so the copied tools stay runnable and the owner can write
      // settings and history.
      QFile::setPermissions(d + "/" + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                QFile::ExeOther);
    }
    return d;
  }();
  return dir;
}

// Only two values exist, so anything that is not Ext4 is named exFAT.
const char* fsName(Fs fs) { return fs == Fs::Ext4 ? "ext4" : "exFAT"; }

QString formatAndMount(LoopVolume& v, Fs fs, const QString& label) {
  if (!v.ok()) return {};
  if (fs == Fs::Ext4) {
    // No reserved blocks and no lazy initialisation: the free space is all there is to fill, and
    // nothing writes to the image once it is unmounted.
    if (!v.format("mkfs.ext4", {"-q", "-m", "0", "-E", "lazy_itable_init=0,lazy_journal_init=0", "-L", label}))
      return {};
    return v.mountExt4("mnt");
  }
  if (!v.format("mkfs.exfat", {"-L", label})) return {};
  return v.mountExfat("mnt");
}

VolumeObj recordOf(const QString& node) {
  const auto info = DiskQueries::getDisjInfo(node);
  if (!info) return {};
  // No disk info, or a record fromInfo declines, both give a default VolumeObj, whose empty
  // volumePath targetOf checks for.
  return VolumeRecords::fromInfo(*info, VolumeScreen::Wipe).value_or(VolumeObj{});
}

WipeTarget targetOf(const LoopVolume& v, const QString& mountPoint) {
  VolumeObj rec = recordOf(v.node());
  // When diskutil yields no record, the loop node and the given mount point are filled in so the
  // snapshot still names the volume.
  if (rec.volumePath.isEmpty()) {
    rec.volumePath = v.node();
    rec.volumeMountPoint = mountPoint;
  }
  return WipeTarget::snapshot(rec);
}

bool writeMarkerFile(const QString& path, const std::string& marker, qint64 bytes) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::string block;
  while (block.size() < (1u << 20)) block += marker;
  bool ok = true;
  for (qint64 left = bytes; left > 0 && ok;) {
    // The last write is cut to what is left, so the file is exactly bytes long and may end partway
    // through a marker.
    const size_t n = size_t(std::min<qint64>(left, qint64(block.size())));
    ok = ::write(fd, block.data(), n) == ssize_t(n);
    left -= qint64(n);
  }
  // fsync runs even after a failed write; its result is folded into ok.
  ok = ::fsync(fd) == 0 && ok;
  return ::close(fd) == 0 && ok;
}

QStringList entriesOf(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  // Sorted, so tests can compare lists whatever order the directory returns.
  names.sort();
  return names;
}

// Keeps the current value and puts it back in the destructor, so a test's level never leaks into
// the next test.
Level::Level(int times) : saved(UserDefaults::eraserTimes()) { UserDefaults::setEraserTimes(times); }
Level::~Level() { UserDefaults::setEraserTimes(saved); }

qint64 markerUntilFull(const QString& path, const std::string& marker) {
  // O_EXCL makes an existing file a failure, which returns 0.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  std::string block;
  while (block.size() < (1u << 20)) block += marker;
  qint64 total = 0;
  for (;;) {
    const ssize_t w = ::write(fd, block.data(), block.size());
    // Stops at the first error or zero-length write, which is how a full volume shows; a short
    // write before that is still counted.
    if (w <= 0) break;
    total += w;
  }
  ::fsync(fd);
  ::close(fd);
  return total;
}

std::optional<QString> fillToTheEnd(FreeSpaceFill& fill, const WipeTarget& target, int passes) {
  std::optional<QString> error;
  // The lambda holds error by reference, so it is disconnected before error goes out of scope.
  const QMetaObject::Connection ended =
      QObject::connect(&fill, &FreeSpaceFill::finished, [&](const QString& e) { error = e; });
  fill.start(target, passes);
  // Connected before start, so a finish during start is caught too; if the guard runs out first,
  // error stays empty.
  processUntil([&] { return error.has_value(); });
  QObject::disconnect(ended);
  return error;
}
