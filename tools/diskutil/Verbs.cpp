#include "Verbs.h"

#include "DiskInfo.h"
#include "DiskSafety.h"
#include "Plist.h"
#include "VolumeOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <utility>

#include <signal.h>
#include <sys/stat.h>

namespace Verbs {

namespace {

using VolumeOps::Kind;
using VolumeOps::Place;

const char* const kUsage =
    "Usage: diskutil info -plist <disk>\n"
    "       diskutil list -plist\n"
    "       diskutil reformat [-overwrite <passes>] <disk>\n"
    "       diskutil eraseVolume <ExFAT|MS-DOS FAT32|Journaled HFS+> <name> <disk>\n"
    "       diskutil rename <disk> <name>\n"
    "       diskutil eject <disk>\n"
    "<disk> is /dev/X, a device name, a mount point, a volume UUID or a mounted volume's name.\n"
    "Volumes are mounted under $ORVELLE_VOLUMES_ROOT (default /media).\n";

struct Context {
  QTextStream& out;
  QTextStream& err;
  int fail(const QString& message) {
    err << message << "\n";
    err.flush();
    return 1;
  }
  void say(const QString& line) {
    out << line << "\n";
    out.flush();
  }
};

// Finds the device and checks that a destructive verb may touch it and, for eject, all of its
// whole disk.
// The device, and with wholeDisk its partitions too.
QList<BlockDevice> withPartitions(const BlockDevice& d, bool wholeDisk) {
  QList<BlockDevice> out{d};
  if (wholeDisk)
    for (const QString& p : d.partitions)
      if (const auto part = BlockDevices::byName(p)) out << *part;
  return out;
}

std::optional<BlockDevice> target(Context& c, const QString& id, bool wholeDisk, int* status) {
  const QList<MountEntry> mounts = MountTable::current();
  const DiskInfo::Lookup found = DiskInfo::find(id, mounts);
  if (!found.device) {
    *status = c.fail(found.error);
    return std::nullopt;
  }
  BlockDevice d = *found.device;
  if (wholeDisk) {
    const auto whole = BlockDevices::byName(d.wholeDisk);
    if (!whole) {
      *status = c.fail(QStringLiteral("Could not find disk: %1").arg(d.wholeDisk));
      return std::nullopt;
    }
    d = *whole;
  } else if (!d.partitions.isEmpty()) {
    *status = c.fail(QStringLiteral("%1 is a whole disk with partitions; name one of its volumes").arg(d.name));
    return std::nullopt;
  }
  QString no = DiskSafety::refusalFor(d, wholeDisk, mounts);
  if (no.isEmpty()) no = DiskSafety::mountedElsewhere(withPartitions(d, wholeDisk));
  if (!no.isEmpty()) {
    *status = c.fail(no);
    return std::nullopt;
  }
  return d;
}

// Mounts the volume back where it was before a verb unmounted it and then failed, with the options
// each place had, so that it stays as the user found it. What could not be mounted back is added
// to the verb's error.
QString mountedBack(Kind kind, const BlockDevice& d, const QList<Place>& places, const QString& error) {
  if (places.isEmpty() || kind == Kind::None) return error;
  QString why;
  if (!VolumeOps::mountPlaces(kind, d, places, &why))
    return error + QStringLiteral("; it could not be mounted back: ") + why;
  return error;
}

bool isDirectlyInVolumesRoot(const QString& path) {
  return QFileInfo(path).dir().path() == QDir::cleanPath(MountTable::volumesRoot());
}

// The places of a volume that takes a new name: a place directly in the volumes root moves to a
// folder there by the new name, as does the first place with firstToRoot (a volume just erased);
// other places stay where they were. A volume that was mounted nowhere gets a folder by its name
// with firstToRoot, and stays unmounted without. The folders made are added to *made.
std::optional<QList<Place>> placesNamed(const QString& name, const QList<Place>& old, bool firstToRoot,
                                        QStringList* made, QString* error) {
  QList<Place> out = old;
  if (out.isEmpty() && firstToRoot) out << VolumeOps::newPlace({});
  for (qsizetype i = 0; i < out.size(); ++i) {
    if (!(i == 0 && firstToRoot) && !isDirectlyInVolumesRoot(out[i].mountPoint)) continue;
    out[i].mountPoint = VolumeOps::makeMountPoint(name, error);
    if (out[i].mountPoint.isEmpty()) return std::nullopt;
    *made << out[i].mountPoint;
  }
  return out;
}

// The folders a verb made for places it then could not mount.
void removeUnused(const QStringList& made) {
  const QList<MountEntry> mounts = MountTable::current();
  for (const QString& dir : made) {
    bool used = false;
    for (const MountEntry& m : mounts) used = used || m.mountPoint == dir;
    if (!used) QDir().rmdir(dir);
  }
}

int unsupported(Context& c, const VolumeProbe& p, const BlockDevice& d, const char* done) {
  const QString what = p.type.isEmpty() ? QStringLiteral("Unformatted") : BlockDevices::filesystemName(p);
  return c.fail(QStringLiteral("%1 volumes (%2) cannot be %3 on this system").arg(what, d.name, QLatin1String(done)));
}

int info(Context& c, const QStringList& a) {
  if (a.size() != 3 || a[1] != QLatin1String("-plist")) return c.fail(QString::fromLatin1(kUsage));
  const QList<MountEntry> mounts = MountTable::current();
  const DiskInfo::Lookup found = DiskInfo::find(a[2], mounts);
  if (!found.device) return c.fail(found.error);
  c.out << QString::fromUtf8(Plist::toXml(DiskInfo::info(*found.device, mounts)));
  c.out.flush();
  return 0;
}

int list(Context& c, const QStringList& a) {
  if (a.size() != 2 || a[1] != QLatin1String("-plist")) return c.fail(QString::fromLatin1(kUsage));
  c.out << QString::fromUtf8(Plist::toXml(DiskInfo::list(MountTable::current())));
  c.out.flush();
  return 0;
}

// Unmount, create the file system, mount: the common tail of reformat and eraseVolume. With
// keepPlaces the volume is mounted again where it was (and stays unmounted when it was mounted
// nowhere); without, it moves to the volumes root by its new label (placesNamed). Each place gets
// the new file system's defaults with the read-only, noexec, nosuid and nodev it had, and the
// owner and modes of a FAT or exFAT volume.
// oldKind: the file system the device holds now, mounted back when the erase stops before it made
// a new one.
// A stop asked for by SIGTERM or SIGINT while the device is overwritten.
std::atomic<bool> stopAsked{false};
void askStop(int) { stopAsked.store(true); }

QString sizeText(quint64 bytes) {
  const double b = double(bytes);
  if (bytes < 1000) return QStringLiteral("%1 bytes").arg(bytes);
  if (bytes < 1000000) return QString::asprintf("%.2f KB", b / 1e3);
  if (bytes < 1000000000) return QString::asprintf("%.2f MB", b / 1e6);
  return QString::asprintf("%.2f GB", b / 1e9);
}

// overwritePasses: with more than 0, every byte of the device is overwritten that many times
// before the new file system is made, so that nothing of the old contents survives in the areas
// a new file system keeps for itself and never writes (backup superblocks, reserved blocks). A stop
// or a failure half-way still makes the new file system, since the old one is broken by then,
// and says how far the overwrite got.
int erase(Context& c, const BlockDevice& d, Kind kind, Kind oldKind, const QString& label, const QString& oldName,
          bool keepPlaces, int overwritePasses = 0) {
  QString error;
  // A device made read-only under a writable mount (blockdev --setro) cannot take a new file
  // system, and an ext volume whose journal was open there could not even be mounted again: the
  // erase is refused before anything is unmounted.
  if (VolumeOps::deviceReadOnly(d))
    return c.fail(QStringLiteral("%1 is read-only; nothing was changed").arg(d.node));
  // A volume whose top folder a user owned stays theirs: a new ext file system's top folder goes
  // to the same owner (FAT and exFAT keep the owner through their places' options, below).
  QString rootOwner;
  for (const MountEntry& m : DiskInfo::mountsOf(d, MountTable::current())) {
    if (m.root != QLatin1String("/")) continue;
    struct stat st {};
    if (::stat(QFile::encodeName(m.mountPoint).constData(), &st) == 0 && st.st_dev == m.dev &&
        (st.st_uid != 0 || st.st_gid != 0))
      rootOwner = QStringLiteral("%1:%2").arg(st.st_uid).arg(st.st_gid);
    break;
  }
  c.say(QStringLiteral("Started erase on %1 %2").arg(d.name, oldName));
  c.say(QStringLiteral("Unmounting disk"));
  QList<Place> unmounted;
  if (!VolumeOps::unmountAll(d, !keepPlaces, &unmounted, &error) || !VolumeOps::waitUntilFree(d, &error))
    return c.fail(mountedBack(oldKind, d, unmounted, error));
  QString overwriteStopped;
  if (overwritePasses > 0) {
    VolumeOps::Overwritten how;
    auto report = [&](const VolumeOps::Overwritten& h) {
      c.say(QStringLiteral("Overwriting pass %1 of %2: %3 of %4 bytes").arg(h.pass).arg(h.passes).arg(h.done).arg(h.size));
    };
    if (!VolumeOps::overwrite(d, overwritePasses, report, stopAsked, &how, &error)) {
      // Nothing written: the volume is whole and goes back as it was.
      if (!how.touched) return c.fail(mountedBack(oldKind, d, unmounted, error));
      overwriteStopped = QStringLiteral("%1 after %2 of %3 in pass %4 of %5 (%6 written in all)")
                             .arg(stopAsked.load() ? QStringLiteral("The overwrite was cancelled") : error)
                             .arg(sizeText(how.done), sizeText(how.size))
                             .arg(how.pass)
                             .arg(how.passes)
                             .arg(sizeText(how.total));
      c.say(overwriteStopped);
    } else {
      c.say(QStringLiteral("Overwrote %1 bytes %2 times").arg(how.size).arg(how.passes));
    }
  }
  c.say(QStringLiteral("Erasing"));
  if (!VolumeOps::makeFileSystem(kind, label, d, &error, rootOwner)) {
    // How far the overwrite got goes last, as the line a caller shows.
    if (!overwriteStopped.isEmpty())
      return c.fail(QStringLiteral("Could not make the new file system: ") + error + QLatin1Char('\n') + overwriteStopped +
                    QStringLiteral("; the drive holds no file system"));
    return c.fail(mountedBack(oldKind, d, unmounted, error));
  }
  c.say(QStringLiteral("Initialized %1 as %2").arg(d.node, VolumeOps::kindName(kind)));
  // The new file system starts from its defaults, but a volume mounted for a user stays that
  // user's: the owner and modes its places gave the files stay where the new file system takes
  // them (FAT and exFAT; ext keeps owners in its files).
  const bool takesOwner = VolumeOps::labelKind(kind) != DiskSafety::LabelKind::Ext;
  QList<Place> places = unmounted;
  for (Place& p : places) {
    p.atime = 0;
    p.fsOptions = takesOwner ? VolumeOps::ownerOptions(p.fsOptions) : QStringList();
    p.fuse = false;
  }
  QStringList made;
  if (!keepPlaces) {
    const auto named = placesNamed(label.isEmpty() ? d.name : label, places, true, &made, &error);
    if (!named) {
      removeUnused(made);
      return c.fail(error);
    }
    places = *named;
  }
  if (!places.isEmpty()) {
    c.say(QStringLiteral("Mounting disk"));
    if (!VolumeOps::mountPlaces(kind, d, places, &error)) {
      removeUnused(made);
      const QString notMounted = QStringLiteral("Erased %1 as %2, but it could not be mounted: %3")
                                     .arg(d.name, VolumeOps::kindName(kind), error);
      return c.fail(overwriteStopped.isEmpty() ? notMounted : notMounted + QLatin1Char('\n') + overwriteStopped);
    }
  }
  if (!overwriteStopped.isEmpty())
    return c.fail(overwriteStopped + QStringLiteral("; the drive was formatted anew"));
  c.say(QStringLiteral("Finished erase on %1 %2").arg(d.name, label.isEmpty() ? d.name : label));
  return 0;
}

int reformat(Context& c, const QStringList& a) {
  int passes = 0;
  if (a.size() == 4 && a[1] == QLatin1String("-overwrite")) {
    bool ok = false;
    passes = a[2].toInt(&ok);
    if (!ok || passes < 1 || passes > 35) return c.fail(QStringLiteral("The number of passes must be 1 to 35"));
  } else if (a.size() != 2) {
    return c.fail(QString::fromLatin1(kUsage));
  }
  if (passes > 0) {
    // A stop is taken between chunks of the overwrite; the rest of the verb runs to its end, so
    // the volume is never left half-made.
    struct sigaction sa {};
    sa.sa_handler = askStop;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
  }
  int status = 1;
  const auto d = target(c, a.last(), false, &status);
  if (!d) return status;
  const VolumeProbe p = BlockDevices::probe(d->node);
  const Kind kind = VolumeOps::kindOf(p);
  if (kind == Kind::None) return unsupported(c, p, *d, "reformatted");
  const QList<MountEntry> mounts = MountTable::current();
  return erase(c, *d, kind, kind, p.label, DiskInfo::volumeName(*d, p, mounts), true, passes);
}

int eraseVolume(Context& c, const QStringList& a) {
  if (a.size() != 4) return c.fail(QString::fromLatin1(kUsage));
  const QString type = a[1], name = a[2];
  Kind kind = Kind::None;
  if (type == QLatin1String("ExFAT"))
    kind = Kind::ExFAT;
  else if (type == QLatin1String("MS-DOS FAT32"))
    kind = Kind::FAT32;
  else if (type == QLatin1String("Journaled HFS+"))
    return c.fail(QStringLiteral("Journaled HFS+ volumes cannot be created on this system; nothing was changed"));
  else
    return c.fail(QStringLiteral("Unknown file system type: %1 (use ExFAT or MS-DOS FAT32)").arg(type));
  const QString problem = DiskSafety::labelProblem(VolumeOps::labelKind(kind), name);
  if (!problem.isEmpty()) return c.fail(problem + QStringLiteral("; nothing was changed"));
  int status = 1;
  const auto d = target(c, a[3], false, &status);
  if (!d) return status;
  const QList<MountEntry> mounts = MountTable::current();
  const VolumeProbe old = BlockDevices::probe(d->node);
  const QString oldName = DiskInfo::volumeName(*d, old, mounts);
  return erase(c, *d, kind, VolumeOps::kindOf(old), name, oldName, false);
}

int rename(Context& c, const QStringList& a) {
  if (a.size() != 3) return c.fail(QString::fromLatin1(kUsage));
  const QString name = a[2];
  QList<MountEntry> mounts = MountTable::current();
  const DiskInfo::Lookup found = DiskInfo::find(a[1], mounts);
  if (!found.device) return c.fail(found.error);
  const BlockDevice d = *found.device;
  const VolumeProbe p = BlockDevices::probe(d.node);
  const Kind kind = VolumeOps::kindOf(p);
  if (kind == Kind::None) return unsupported(c, p, d, "renamed");
  const QString problem = DiskSafety::labelProblem(VolumeOps::labelKind(kind), name);
  if (!problem.isEmpty()) return c.fail(problem);
  // Whatever the file system: a new label breaks an fstab LABEL= entry the system boots by.
  QString no = DiskSafety::refusalFor(d, false, mounts);
  if (no.isEmpty()) no = DiskSafety::mountedElsewhere({d});
  if (!no.isEmpty()) return c.fail(no);
  QString error;
  const QList<MountEntry> own = DiskInfo::mountsOf(d, mounts);
  const bool ext = VolumeOps::labelKind(kind) == DiskSafety::LabelKind::Ext;
  if (ext || own.isEmpty()) {
    // ext labels change safely while mounted; the mounts stay where they are.
    if (!VolumeOps::setLabel(kind, name, d, &error)) return c.fail(error);
  } else {
    // A FAT or exFAT driver keeps its own copy of the label, so the volume is relabelled
    // unmounted and mounted again, each place with its options: under the new name where it
    // lived in the volumes root.
    // A read-only device takes no new label: refused before the volume is taken down.
    if (VolumeOps::deviceReadOnly(d)) return c.fail(QStringLiteral("%1 is read-only; nothing was changed").arg(d.node));
    QList<Place> unmounted;
    if (!VolumeOps::unmountAll(d, true, &unmounted, &error) || !VolumeOps::waitUntilFree(d, &error))
      return c.fail(mountedBack(kind, d, unmounted, error));
    if (!VolumeOps::setLabel(kind, name, d, &error)) return c.fail(mountedBack(kind, d, unmounted, error));
    QStringList made;
    const auto places = placesNamed(name, unmounted, false, &made, &error);
    if (!places) {
      removeUnused(made);
      return c.fail(mountedBack(kind, d, unmounted, error));
    }
    if (!VolumeOps::mountPlaces(kind, d, *places, &error)) {
      removeUnused(made);
      return c.fail(error);
    }
  }
  c.say(QStringLiteral("Volume on %1 renamed to %2").arg(d.name, name));
  return 0;
}

int eject(Context& c, const QStringList& a) {
  if (a.size() != 2) return c.fail(QString::fromLatin1(kUsage));
  int status = 1;
  const auto whole = target(c, a[1], true, &status);
  if (!whole) return status;
  QString error;
  QList<BlockDevice> devices;
  for (const QString& p : whole->partitions)
    if (const auto part = BlockDevices::byName(p)) devices << *part;
  devices << *whole;
  // An eject that stops half-way mounts back what it unmounted: the disk stays as it was.
  QList<std::pair<BlockDevice, QList<Place>>> unmounted;
  auto failed = [&] {
    for (const auto& [d, places] : unmounted)
      error = mountedBack(VolumeOps::kindOf(BlockDevices::probe(d.node)), d, places, error);
    return c.fail(error);
  };
  for (const BlockDevice& d : devices) {
    QList<Place> places;
    const bool ok = VolumeOps::unmountAll(d, true, &places, &error);
    if (!places.isEmpty()) unmounted.append({d, places});
    if (!ok) return failed();
  }
  if (whole->isLoop() && !VolumeOps::detachLoop(*whole, &error)) return failed();
  c.say(QStringLiteral("Disk %1 ejected").arg(whole->name));
  return 0;
}

}  // namespace

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  Context c{out, err};
  const QString verb = args.value(0);
  if (verb == QLatin1String("info")) return info(c, args);
  if (verb == QLatin1String("list")) return list(c, args);
  if (verb == QLatin1String("reformat")) return reformat(c, args);
  if (verb == QLatin1String("eraseVolume")) return eraseVolume(c, args);
  if (verb == QLatin1String("rename")) return rename(c, args);
  if (verb == QLatin1String("eject")) return eject(c, args);
  return c.fail(QString::fromLatin1(kUsage));
}

}  // namespace Verbs
