#include "SettingsPlist.h"

#include "Plist.h"
#include "ResourcePaths.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <mutex>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_threads;

// flock on the folder that holds the file: the file itself is replaced by every write, so a lock
// on it would not be seen by the next writer.
class FolderLock {
 public:
  explicit FolderLock(const QString& folder) {
    fd_ = ::open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// A settings file that cannot be used is said once per file and reason in the log, and the first
// of this run once to the user, in words; the file is left as it is: nothing is written over it.
struct Problems {
  std::mutex m;
  QSet<QString> said;
  std::optional<QString> first;
  std::function<void(const QString&)> listener;
  bool told = false;
};
Problems& problems() {
  static Problems p;
  return p;
}

void sayOnce(const QString& file, const QString& why) {
  Problems& p = problems();
  std::function<void(const QString&)> tell;
  QString words;
  {
    std::lock_guard<std::mutex> l(p.m);
    const QString key = file + QLatin1Char('\n') + why;
    if (p.said.contains(key)) return;
    p.said.insert(key);
    words = QStringLiteral("The settings file %1 cannot be used: %2. It was left as it is, and settings changed "
                           "now are not kept.")
                .arg(file, why);
    if (!p.first) p.first = words;
    if (p.listener && !p.told) {
      p.told = true;
      tell = p.listener;
      words = *p.first;
    }
  }
  qWarning("%s", qPrintable(QStringLiteral("The settings file %1 cannot be used (%2). It was left as it is, and "
                                           "settings changed now are not kept.")
                                .arg(file, why)));
  if (tell) tell(words);
}

bool writeAll(int fd, const QByteArray& data) {
  const char* p = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= n;
  }
  return true;
}

// Writes beside the file under a unique name, keeps the file's mode and owner, then renames over it.
bool replaceFile(const QString& file, const QByteArray& data) {
  const QByteArray target = file.toLocal8Bit();
  struct stat st {};
  if (::lstat(target.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  QByteArray tmpl = target + ".XXXXXX";
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    sayOnce(file, QStringLiteral("it cannot be written: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    return false;
  }
  bool ok = writeAll(fd, data) && ::fchmod(fd, st.st_mode & 07777) == 0;
  if (ok && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) ok = ::fchown(fd, st.st_uid, st.st_gid) == 0;
  ok = ok && ::fsync(fd) == 0;
  ::close(fd);
  if (ok) ok = ::rename(tmpl.constData(), target.constData()) == 0;
  if (!ok) {
    const int error = errno;
    ::unlink(tmpl.constData());
    sayOnce(file, QStringLiteral("it cannot be written: %1").arg(QString::fromLocal8Bit(strerror(error))));
  }
  return ok;
}

// The file as last read, kept while it is the same file unchanged: building the interface asks for
// its fonts dozens of times. A change through this file replaces it (another inode); any other
// change moves its size, modification or status-change time.
struct FileState {
  QString path;
  dev_t dev;
  ino_t ino;
  off_t size;
  timespec mtime;
  timespec ctime;
  bool operator==(const FileState& o) const {
    return path == o.path && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};
struct LastRead {
  FileState state;
  std::optional<QVariantMap> map;
};
std::mutex g_lastRead;
std::optional<LastRead> g_last;

// Opens the file for reading only when it is a regular file: a link is not followed, a FIFO is
// never waited on. -1 (said) otherwise.
int openRegular(const QString& file) {
  const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) sayOnce(file, errno == ELOOP ? QStringLiteral("it is a symbolic link") : QString::fromLocal8Bit(strerror(errno)));
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    sayOnce(file, QStringLiteral("it is not a regular file"));
    return -1;
  }
  return fd;
}

// The dictionary in the file, or nothing for a missing, unreadable or corrupt file.
std::optional<QVariantMap> readDictionary(const QString& file) {
  const int fd = openRegular(file);
  if (fd < 0) return std::nullopt;
  QFile f;
  if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return std::nullopt;
  }
  struct stat st {};
  const bool known = ::fstat(f.handle(), &st) == 0;
  const FileState state{file, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  if (known) {
    std::lock_guard<std::mutex> l(g_lastRead);
    if (g_last && g_last->state == state) return g_last->map;
  }
  const auto v = Plist::parse(f.readAll());
  std::optional<QVariantMap> map;
  if (v && v->typeId() == QMetaType::QVariantMap)
    map = v->toMap();
  else
    sayOnce(file, QStringLiteral("it is not a readable settings list"));
  if (known) {
    std::lock_guard<std::mutex> l(g_lastRead);
    g_last = LastRead{state, map};
  }
  return map;
}

}  // namespace

namespace SettingsPlist {

QString path() { return ResourcePaths::resource(QStringLiteral("TamblewickBase.plist")); }

std::optional<QVariantMap> read() { return readDictionary(path()); }

QVariant value(const QString& key) {
  const auto map = read();
  return map ? map->value(key) : QVariant();
}

bool setValueInFile(const QString& file, const QString& key, const QVariant& value) {
  // A value the file already holds needs no lock (the file is only ever replaced whole); the
  // fonts are stored at every start.
  if (const auto now = readDictionary(file)) {
    const auto old = now->constFind(key);
    if (old != now->cend() && old->typeId() == value.typeId() && *old == value) return true;
  }
  std::lock_guard<std::mutex> threads(g_threads);
  FolderLock processes(QFileInfo(file).absolutePath());
  const int fd = openRegular(file);
  if (fd < 0) return false;
  QFile f;
  if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  const auto v = Plist::parse(f.readAll());
  if (!v || v->typeId() != QMetaType::QVariantMap) {
    sayOnce(file, QStringLiteral("it is not a readable settings list"));
    return false;
  }
  QVariantMap map = v->toMap();
  // Rewriting an unchanged value would only cost a sync (the fonts are stored at every start).
  const auto old = map.constFind(key);
  if (old != map.cend() && old->typeId() == value.typeId() && *old == value) return true;
  map.insert(key, value);
  return replaceFile(file, Plist::toXml(map));
}

bool setValue(const QString& key, const QVariant& value) { return setValueInFile(path(), key, value); }

void setProblemListener(std::function<void(const QString& words)> listener) {
  Problems& p = problems();
  std::function<void(const QString&)> tell;
  QString words;
  {
    std::lock_guard<std::mutex> l(p.m);
    p.listener = std::move(listener);
    if (p.listener && p.first && !p.told) {
      p.told = true;
      tell = p.listener;
      words = *p.first;
    }
  }
  if (tell) tell(words);
}

void forgetProblemsForTesting() {
  Problems& p = problems();
  std::lock_guard<std::mutex> l(p.m);
  p.said.clear();
  p.first.reset();
  p.told = false;
}

}  // namespace SettingsPlist
