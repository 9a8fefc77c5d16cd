#include "DpkgDatabase.h"

#include "UninstallFs.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kAdminDir[] = "/var/lib/dpkg";

// Changes to either mean packages came or went.
struct Stamp {
  timespec status{};
  timespec info{};
  bool operator==(const Stamp& o) const {
    return status.tv_sec == o.status.tv_sec && status.tv_nsec == o.status.tv_nsec &&
           info.tv_sec == o.info.tv_sec && info.tv_nsec == o.info.tv_nsec;
  }
};

Stamp stampOf(const QString& adminDir) {
  Stamp s;
  struct stat st {};
  // If the stat call fails, the time stays zero; a file that disappears still counts as a change
  // compared to a real timestamp.
  if (::stat(QFile::encodeName(adminDir + "/status").constData(), &st) == 0) s.status = st.st_mtim;
  if (::stat(QFile::encodeName(adminDir + "/info").constData(), &st) == 0) s.info = st.st_mtim;
  return s;
}

bool readWhole(int dirFd, const char* name, std::string& out) {
  // With O_NOFOLLOW, opening a symlink fails, and the later check accepts only regular files.
  const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    out.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
      const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      // If the file shrinks or a read fails, the result is truncated to what was read; ok stays
      // true.
      if (n <= 0) break;
      got += size_t(n);
    }
    out.resize(got);
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::shared_ptr<const DpkgDatabase> DpkgDatabase::shared() {
  // The mutex guards the cached pointer and its stamp; callers keep their snapshot alive even
  // after a reload replaces it.
  static QMutex mutex;
  static std::shared_ptr<const DpkgDatabase> cached;
  static Stamp cachedStamp;
  QMutexLocker lock(&mutex);
  const Stamp now = stampOf(QString::fromLatin1(kAdminDir));
  if (!cached || !(now == cachedStamp)) {
    cached = load(QString::fromLatin1(kAdminDir));
    cachedStamp = now;
  }
  return cached;
}

std::shared_ptr<const DpkgDatabase> DpkgDatabase::load(const QString& adminDir) {
  auto db = std::make_shared<DpkgDatabase>();
  QFile status(adminDir + QStringLiteral("/status"));
  if (status.open(QIODevice::ReadOnly)) db->parseStatus(status.readAll());
  db->readLists(adminDir + QStringLiteral("/info"));
  return db;
}

void DpkgDatabase::parseStatus(const QByteArray& text) {
  DpkgPackage current;
  auto flush = [&] {
    if (!current.name.isEmpty()) {
      // Several architectures of one package share its name; the installed one wins.
      auto it = m_packages.find(current.name);
      // Among entries with the same name, the first one is kept unless it is not installed and a
      // later one is.
      if (it == m_packages.end() || (!it->installed() && current.installed())) m_packages.insert(current.name, current);
    }
    current = DpkgPackage();
  };
  qsizetype start = 0;
  // The `<=` lets a final line without a newline be read; a blank final line flushes the record
  // and ends the loop.
  while (start <= text.size()) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    const QByteArray line = text.mid(start, end - start);
    start = end + 1;
    if (line.isEmpty()) {
      flush();
      if (end >= text.size()) break;
      continue;
    }
    // Continuation lines, such as the body of Description, are skipped.
    if (line.startsWith(' ') || line.startsWith('\t')) continue;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray key = line.left(colon);
    const QString value = QString::fromUtf8(line.mid(colon + 1).trimmed());
    if (key == "Package")
      current.name = value;
    else if (key == "Architecture")
      current.architecture = value;
    else if (key == "Version")
      current.version = value;
    else if (key == "Priority")
      current.priority = value;
    else if (key == "Essential")
      current.essential = value == QLatin1String("yes");
    else if (key == "Installed-Size")
      current.installedSize = value.toULongLong() * 1024;
    else if (key == "Depends" || key == "Pre-Depends") {
      // Alternatives count as dependencies: "libc6 (>= 2.34), libfoo:amd64 | libbar" gives libc6,
      // libfoo and libbar, with the version and architecture removed.
      for (const QString& part : value.split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts)) {
        QString dep = part.trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char('('), 0, 0);
        dep = dep.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!dep.isEmpty() && !current.depends.contains(dep)) current.depends << dep;
      }
    } else if (key == "Status") {
      // "hold ok installed" gives the status "installed" with held set to true.
      current.status = value.section(QLatin1Char(' '), 2, 2);
      current.held = value.section(QLatin1Char(' '), 0, 0) == QLatin1String("hold");
    }
  }
  flush();
}

const DpkgPackage* DpkgDatabase::package(const QString& name) const {
  auto it = m_packages.constFind(name);
  return it == m_packages.cend() ? nullptr : &*it;
}

void DpkgDatabase::readLists(const QString& infoDir) {
  const int dirFd = ::open(QFile::encodeName(infoDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  // readdir gets a duplicate descriptor because closedir closes the one it was given, while dirFd
  // is still needed for openat.
  DIR* dir = ::fdopendir(::dup(dirFd));
  std::vector<std::string> names;
  if (dir) {
    while (dirent* e = ::readdir(dir)) {
      const size_t len = std::strlen(e->d_name);
      if (len > 5 && std::strcmp(e->d_name + len - 5, ".list") == 0) names.emplace_back(e->d_name, len);
    }
    ::closedir(dir);
  }
  // Sorting makes the first-owner rule deterministic: lists are scanned in alphabetical order of
  // file name.
  std::sort(names.begin(), names.end());
  m_listTexts.reserve(names.size());
  size_t lines = 0;
  for (const std::string& name : names) {
    std::string text;
    if (!readWhole(dirFd, name.c_str(), text)) continue;
    lines += size_t(std::count(text.begin(), text.end(), '\n'));
    // The package comes from the file name without ".list" and the architecture:
    // "libfoo:amd64.list" gives "libfoo".
    QString package = QString::fromUtf8(name.data(), qsizetype(name.size() - 5));
    const qsizetype colon = package.indexOf(QLatin1Char(':'));
    if (colon > 0) package.truncate(colon);
    m_listOwners << package;
    m_listTexts.push_back(std::move(text));
  }
  ::close(dirFd);
  m_owners.reserve(lines + 16);
  // The views are built only after m_listTexts stops growing, so the strings they point into no
  // longer move.
  for (size_t i = 0; i < m_listTexts.size(); ++i) {
    const std::string& text = m_listTexts[i];
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      // The first package to list a shared folder keeps it.
      if (end > start) m_owners.emplace(std::string_view(text.data() + start, end - start), int(i));
      start = end + 1;
    }
  }
}

QString DpkgDatabase::owner(const QString& path) const {
  // The path is cleaned before lookup, since the lists record paths without a trailing slash or
  // "." parts.
  const QByteArray key = UninstallFs::encodePath(QDir::cleanPath(path));
  const auto it = m_owners.find(std::string_view(key.constData(), size_t(key.size())));
  // value() returns an empty string if the index is out of range.
  return it == m_owners.end() ? QString() : m_listOwners.value(it->second);
}

QStringList DpkgDatabase::filesOf(const QString& name) const {
  QStringList out;
  for (qsizetype i = 0; i < m_listOwners.size(); ++i) {
    // Each list with the same name is included, so multiarch copies of a package add their files
    // together.
    if (m_listOwners[i] != name) continue;
    for (const QByteArray& line : QByteArray::fromStdString(m_listTexts[size_t(i)]).split('\n'))
      if (!line.isEmpty()) out << UninstallFs::decodePath(line);
  }
  return out;
}

uint64_t DpkgDatabase::sizeOfFiles(const QString& name) const {
  uint64_t sum = 0;
  for (const QString& f : filesOf(name)) {
    struct stat st {};
    // lstat with S_ISREG counts neither symlink targets nor directories.
    if (::lstat(UninstallFs::encodePath(f).constData(), &st) == 0 && S_ISREG(st.st_mode)) sum += uint64_t(st.st_size);
  }
  return sum;
}

uint64_t DpkgDatabase::installedBytes(const QString& name) const {
  const DpkgPackage* p = package(name);
  // A recorded installed size of zero (missing or unparsable) falls back to adding up the file
  // sizes on disk.
  return p && p->installedSize > 0 ? p->installedSize : sizeOfFiles(name);
}

bool DpkgDatabase::isSystemPackage(const QString& name) const {
  const DpkgPackage* p = package(name);
  return p && (p->essential || p->priority == QLatin1String("required") || p->priority == QLatin1String("important"));
}

bool DpkgDatabase::isEssentialOrRequired(const QString& name) const {
  const DpkgPackage* p = package(name);
  return p && (p->essential || p->priority == QLatin1String("required"));
}

QString DpkgDatabase::ownPackage() { return QStringLiteral("zq-orvelle"); }

QString DpkgDatabase::removalRefusal(const QString& name) const {
  const DpkgPackage* p = package(name);
  // The checks run in order and the first reason that matches is returned.
  if (p && p->essential) return QStringLiteral("%1 is an essential package").arg(name);
  if (p && (p->priority == QLatin1String("required") || p->priority == QLatin1String("important")))
    return QStringLiteral("the system needs %1 (priority %2)").arg(name, p->priority);
  // The package manager would stop at a held package; its administrator means it to stay.
  if (p && p->held && p->installed()) return QStringLiteral("%1 is held (apt-mark hold)").arg(name);
  if (name == ownPackage()) return QStringLiteral("%1 is this program").arg(name);
  // The launcher gets its rights through pkexec and polkit, and removals run through them.
  static const QStringList tools{QStringLiteral("pkexec"), QStringLiteral("polkitd"), QStringLiteral("policykit-1"),
                                 QStringLiteral("apt"), QStringLiteral("dpkg"), QStringLiteral("flatpak")};
  if (tools.contains(name)) return QStringLiteral("this program needs %1").arg(name);
  // Only direct dependencies of this program's installed package are refused, not their own
  // dependencies.
  if (const DpkgPackage* own = package(ownPackage()); own && own->installed() && own->depends.contains(name))
    return QStringLiteral("this program needs %1").arg(name);
  return {};
}
