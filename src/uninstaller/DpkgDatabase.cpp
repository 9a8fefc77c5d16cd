#include "DpkgDatabase.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>

#include <sys/stat.h>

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
  if (::stat(QFile::encodeName(adminDir + "/status").constData(), &st) == 0) s.status = st.st_mtim;
  if (::stat(QFile::encodeName(adminDir + "/info").constData(), &st) == 0) s.info = st.st_mtim;
  return s;
}

void readLists(const QString& infoDir, QHash<QByteArray, QString>& owners) {
  const QStringList lists = QDir(infoDir).entryList({QStringLiteral("*.list")}, QDir::Files);
  for (const QString& file : lists) {
    QString package = file.chopped(5);
    const qsizetype colon = package.indexOf(QLatin1Char(':'));
    if (colon > 0) package.truncate(colon);
    QFile f(infoDir + QLatin1Char('/') + file);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = f.readAll();
    qsizetype start = 0;
    while (start < text.size()) {
      qsizetype end = text.indexOf('\n', start);
      if (end < 0) end = text.size();
      if (end > start) {
        const QByteArray line = text.mid(start, end - start);
        if (!owners.contains(line)) owners.insert(line, package);
      }
      start = end + 1;
    }
  }
}

}  // namespace

std::shared_ptr<const DpkgDatabase> DpkgDatabase::shared() {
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
  readLists(adminDir + QStringLiteral("/info"), db->m_owners);
  return db;
}

void DpkgDatabase::parseStatus(const QByteArray& text) {
  DpkgPackage current;
  auto flush = [&] {
    if (!current.name.isEmpty()) {
      // Several architectures of one package share its name; the installed one wins.
      auto it = m_packages.find(current.name);
      if (it == m_packages.end() || (!it->installed() && current.installed())) m_packages.insert(current.name, current);
    }
    current = DpkgPackage();
  };
  qsizetype start = 0;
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
      for (const QString& part : value.split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts)) {
        QString dep = part.trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char('('), 0, 0);
        dep = dep.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!dep.isEmpty() && !current.depends.contains(dep)) current.depends << dep;
      }
    } else if (key == "Status")
      current.status = value.section(QLatin1Char(' '), 2, 2);
  }
  flush();
}

const DpkgPackage* DpkgDatabase::package(const QString& name) const {
  auto it = m_packages.constFind(name);
  return it == m_packages.cend() ? nullptr : &*it;
}

QString DpkgDatabase::owner(const QString& path) const {
  return m_owners.value(QFile::encodeName(QDir::cleanPath(path)));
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
  if (p && p->essential) return QStringLiteral("%1 is an essential package").arg(name);
  if (p && (p->priority == QLatin1String("required") || p->priority == QLatin1String("important")))
    return QStringLiteral("the system needs %1 (priority %2)").arg(name, p->priority);
  if (name == ownPackage()) return QStringLiteral("%1 is this program").arg(name);
  // The launcher gets its rights through pkexec and polkit, and removals run through them.
  static const QStringList tools{QStringLiteral("pkexec"), QStringLiteral("polkitd"), QStringLiteral("policykit-1"),
                                 QStringLiteral("apt"), QStringLiteral("dpkg"), QStringLiteral("flatpak")};
  if (tools.contains(name)) return QStringLiteral("this program needs %1").arg(name);
  if (const DpkgPackage* own = package(ownPackage()); own && own->installed() && own->depends.contains(name))
    return QStringLiteral("this program needs %1").arg(name);
  return {};
}
