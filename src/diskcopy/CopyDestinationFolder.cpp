#include "CopyDestinationFolder.h"

#include "FillPlan.h"
#include "InvokingUser.h"
#include "MountTable.h"
#include "SafeFs.h"

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
// Reached without following a link on the way.
int openFolder(const QString& path) {
  return SafeFs::openPath(QFile::encodeName(path).toStdString(), O_RDONLY | O_DIRECTORY).release();
}
}  // namespace

QString CopyDestinationFolder::dateText(const QDateTime& when) {
  return QLocale::c().toString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString CopyDestinationFolder::folderName(const QString& date) { return QStringLiteral("Yarrowby(%1)").arg(date); }

QString CopyDestinationFolder::folderPath(const QString& volumePath, const QString& date) {
  if (volumePath == QLatin1String("/")) return QLatin1Char('/') + folderName(date);
  return volumePath + QLatin1Char('/') + folderName(date);
}

QString CopyDestinationFolder::makeFolderIn(int dirFd, const QString& name) {
  for (int n = 0; n < 1000; ++n) {
    const QString candidate = n == 0 ? name : DoCopyFiles::nameWithCounter(name, n);
    if (::mkdirat(dirFd, QFile::encodeName(candidate).constData(), 0755) == 0) return candidate;
    if (errno != EEXIST) return {};
  }
  return {};
}

qint64 CopyDestinationFolder::roomOn(int fd) {
  struct statvfs sv {};
  struct stat st {};
  if (::fstatvfs(fd, &sv) != 0 || ::fstat(fd, &st) != 0) return -1;
  const qint64 unit = qint64(sv.f_frsize);
  qint64 room = qint64(sv.f_bavail) * unit;
  if (MountTable::holdsSystemMount(st.st_dev, MountTable::current(), MountTable::fstabMountPoints()))
    room -= FillPlan::systemMargin(qint64(sv.f_blocks) * unit);
  return qMax<qint64>(room, 0);
}

CopyDestinationFolder::Made CopyDestinationFolder::create(const QString& volumePath, const QDateTime& when,
                                                         quint64 device, qint64 need) {
  Made made;
  const QString date = dateText(when);
  const int vfd = volumePath.isEmpty() ? -1 : openFolder(volumePath);
  struct stat vst {};
  if (device != 0 && (vfd < 0 || ::fstat(vfd, &vst) != 0 || quint64(vst.st_dev) != device)) {
    // Unmounted since it was chosen: what is left at its path is a folder of another disk.
    if (vfd >= 0) ::close(vfd);
    made.volumeGone = true;
    return made;
  }
  if (vfd >= 0) {
    QString name = makeFolderIn(vfd, folderName(date));
    if (name.isEmpty()) name = makeFolderIn(vfd, folderName(QString(date).replace(QLatin1Char(':'), QLatin1Char('.'))));
    const bool searchable = !name.isEmpty() && ::faccessat(vfd, QFile::encodeName(name).constData(), X_OK, 0) == 0;
    ::close(vfd);
    if (searchable) {
      made.path = (volumePath == QLatin1String("/") ? QString() : volumePath) + QLatin1Char('/') + name;
      return made;
    }
  }
  // The invoking user's Desktop, made if missing; neither it nor the home is entered through a link.
  // Both are made with the user's file-system rights, so they are the user's from the start and
  // nothing swapped in between is handed over.
  const UserAccount user = InvokingUser::current();
  SafeFs::UserRights rights;
  if (user.uid != 0) {
    rights = SafeFs::UserRights::of(user.uid);
    rights.gid = user.gid;
  }
  SafeFs::runAs(rights, [&] {
    const int hfd = openFolder(user.home);
    if (hfd < 0) return;
    ::mkdirat(hfd, "Desktop", 0755);
    const int dfd = ::openat(hfd, "Desktop", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(hfd);
    if (dfd < 0) return;
    if (need >= 0) {
      // Never fill the user's home to its last block: a copy that does not fit is refused here,
      // before anything is written.
      const qint64 room = roomOn(dfd);
      if (room >= 0 && room < need) {
        made.desktopTooSmall = true;
        made.desktopRoom = room;
        ::close(dfd);
        return;
      }
    }
    const QString name = makeFolderIn(dfd, folderName(date));
    if (!name.isEmpty()) {
      if (user.uid != 0) made.owner = DoCopyFiles::Owner{user.uid, user.gid};
      made.path = user.home + QStringLiteral("/Desktop/") + name;
      made.onDesktop = true;
    }
    ::close(dfd);
  });
  return made;
}
