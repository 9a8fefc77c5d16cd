#include "PackageRemoval.h"

#include "DpkgDatabase.h"
#include "PrivilegeRunner.h"

#include <QRegularExpression>

#include <unistd.h>

namespace {
constexpr int kDryRunTimeoutMs = 120 * 1000;
constexpr int kRemoveTimeoutMs = 15 * 60 * 1000;

QString baseName(const QString& package) { return package.section(QLatin1Char(':'), 0, 0); }
}  // namespace

bool PackageRemoval::isValidPackageName(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^[a-z0-9][a-z0-9+.-]+(:[a-z0-9-]+)?$"));
  return re.match(name).hasMatch();
}

QStringList PackageRemoval::parseDryRun(const QByteArray& output) {
  QStringList out;
  for (const QByteArray& raw : output.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (!line.startsWith("Remv ") && !line.startsWith("Purg ")) continue;
    const QString name = baseName(QString::fromUtf8(line.mid(5)).section(QLatin1Char(' '), 0, 0));
    if (!name.isEmpty() && !out.contains(name)) out << name;
  }
  return out;
}

QStringList PackageRemoval::parseUnmet(const QByteArray& output) {
  // Sample (apt-get -s remove libacl1 on Debian 12, standard output; "E: Error,
  // pkgProblemResolver::Resolve generated breaks, this may be caused by held packages." follows
  // on standard error):
  //   The following packages have unmet dependencies:
  //    coreutils : PreDepends: libacl1 (>= 2.2.23) but it is not going to be installed
  //    sed : PreDepends: libacl1 (>= 2.2.23) but it is not going to be installed
  //    apt : Depends: gpgv but it is not going to be installed or
  //                   gpgv2 but it is not going to be installed
  static const QRegularExpression entry(QStringLiteral("^ (\\S+) : "));
  QStringList out;
  bool inList = false;
  for (const QByteArray& line : output.split('\n')) {
    if (line.startsWith("The following packages have unmet dependencies")) {
      inList = true;
      continue;
    }
    if (!inList) continue;
    if (!line.startsWith(' ')) break;
    const QRegularExpressionMatch m = entry.match(QString::fromUtf8(line));
    if (!m.hasMatch()) continue;
    const QString name = baseName(m.captured(1));
    if (!out.contains(name)) out << name;
  }
  return out;
}

QString PackageRemoval::essentialRefusal(const DryRun& dry) {
  if (dry.essential.isEmpty()) return {};
  constexpr qsizetype kNamed = 5;
  QString names = dry.essential.mid(0, kNamed).join(QStringLiteral(", "));
  if (dry.essential.size() > kNamed) names += QStringLiteral(" and %1 more").arg(dry.essential.size() - kNamed);
  return QStringLiteral("it would take packages the system needs (Essential, required or important): %1").arg(names);
}

PackageRemoval::DryRun PackageRemoval::dryRun(const QStringList& packages) {
  DryRun result;
  for (const QString& p : packages) {
    if (!isValidPackageName(p)) {
      result.error = QStringLiteral("not a package name: %1").arg(p);
      return result;
    }
  }
  if (packages.isEmpty()) {
    result.ok = true;
    return result;
  }
  QStringList args{QStringLiteral("-s"), QStringLiteral("-q"), QStringLiteral("remove")};
  args << packages;
  const CommandResult r = CommandRunner::run(QStringLiteral("/usr/bin/apt-get"), args, {}, kDryRunTimeoutMs);
  const auto db = DpkgDatabase::shared();
  if (!r.ok) {
    result.error = failureReason(r);
    // The package manager keeps what the system needs and so cannot resolve the removal: the
    // packages it would have to break say why.
    for (const QString& p : parseUnmet(r.out))
      if (db->isSystemPackage(p)) result.essential << p;
    return result;
  }
  result.packages = parseDryRun(r.out);
  for (const QString& p : result.packages)
    if (db->isSystemPackage(p)) result.essential << p;
  result.ok = true;
  return result;
}

QString PackageRemoval::failureReason(const CommandResult& result) {
  // Sample of a failed removal (dpkg on standard output under apt, apt on standard error):
  //   dpkg: error processing package foo (--remove):
  //    installed foo package pre-removal script subprocess returned error exit status 1
  //   Errors were encountered while processing:
  //    foo
  //   E: Sub-process /usr/bin/dpkg returned an error code (1)
  QStringList said;
  auto add = [&said](const QByteArray& text) {
    const QString line = QString::fromUtf8(text).simplified();
    if (!line.isEmpty() && !said.contains(line)) said << line;
  };
  for (const QByteArray& stream : {result.out, result.err}) {
    const QList<QByteArray> lines = stream.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QByteArray& line = lines[i];
      if (line.startsWith("E: ")) {
        add(line);
      } else if (line.startsWith("dpkg: error")) {
        QByteArray whole = line;
        while (i + 1 < lines.size() && (lines[i + 1].startsWith(' ') || lines[i + 1].startsWith('\t')))
          whole += ' ' + lines[++i].trimmed();
        add(whole);
      }
    }
  }
  if (!said.isEmpty()) return said.join(QStringLiteral("; "));
  return result.report();
}

bool PackageRemoval::parseStatusLine(const QByteArray& line, QString* package, int* percent) {
  if (!line.startsWith("pmstatus:")) return false;
  const QList<QByteArray> parts = line.split(':');
  if (parts.size() < 4) return false;
  bool ok = false;
  const double value = parts[2].toDouble(&ok);
  if (!ok) return false;
  *package = QString::fromUtf8(parts[1]);
  *percent = qBound(0, int(value), 100);
  return true;
}

CommandResult PackageRemoval::remove(const QStringList& packages, const Progress& progress) {
  for (const QString& p : packages) {
    if (!isValidPackageName(p)) {
      CommandResult refused;
      refused.command = QStringLiteral("apt-get remove");
      refused.err = "not a package name: " + p.toUtf8();
      return refused;
    }
  }
  QStringList args{QStringLiteral("DEBIAN_FRONTEND=noninteractive"),
                   QStringLiteral("/usr/bin/apt-get"),
                   QStringLiteral("remove"),
                   QStringLiteral("-y"),
                   QStringLiteral("-q"),
                   QStringLiteral("-o"),
                   QStringLiteral("DPkg::Lock::Timeout=120"),
                   QStringLiteral("-o"),
                   QStringLiteral("Dpkg::Options::=--force-confold")};
  args << packages;
  if (::geteuid() != 0) return PrivilegeRunner::run(QStringLiteral("/usr/bin/env"), args, kRemoveTimeoutMs);
  // Already root: run directly, reading the status lines the package manager writes to its
  // standard output as they come.
  args.insert(args.size() - packages.size(), QStringLiteral("-o"));
  args.insert(args.size() - packages.size(), QStringLiteral("APT::Status-Fd=1"));
  return CommandRunner::run(QStringLiteral("/usr/bin/env"), args, {}, kRemoveTimeoutMs, [&](const QByteArray& line) {
    QString package;
    int percent = 0;
    if (progress && parseStatusLine(line, &package, &percent)) progress(package.section(QLatin1Char(':'), 0, 0), percent);
  });
}

QString PackageRemoval::status(const QString& package) {
  if (!isValidPackageName(package)) return {};
  const CommandResult r = CommandRunner::run(QStringLiteral("/usr/bin/dpkg-query"),
                                             {QStringLiteral("-W"), QStringLiteral("-f=${db:Status-Status}"), package},
                                             {}, kDryRunTimeoutMs);
  if (r.ok) return QString::fromUtf8(r.out).trimmed();
  if (r.started && !r.timedOut && r.exitCode == 1 && r.err.contains("no packages found"))
    return QStringLiteral("not-installed");
  return {};
}

bool PackageRemoval::isRemoved(const QString& package) {
  const QString s = status(package);
  return !s.isEmpty() && s != QLatin1String("installed") && s != QLatin1String("half-installed") &&
         s != QLatin1String("unpacked") && s != QLatin1String("half-configured") &&
         s != QLatin1String("triggers-awaited") && s != QLatin1String("triggers-pending");
}
