/*
 * Maps a desktop entry to a Flatpak application by where it lies, reads that application's version
 * from its metainfo files, and removes it. A Ref found by refForEntry feeds appDir, version,
 * uninstall and isRemoved. System installations are removed through PrivilegeRunner and user
 * installations with that user's rights.
 */
#include "FlatpakApps.h"

#include "PrivilegeRunner.h"
#include "UninstallFs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <sys/stat.h>

namespace {
// The time limit is 900000 ms, that is 15 minutes.
constexpr int kUninstallTimeoutMs = 15 * 60 * 1000;
const QString kFlatpak = QStringLiteral("/usr/bin/flatpak");
}  // namespace

bool FlatpakApps::isValidId(const QString& id) {
  // Needs at least two dot-separated parts, each starting with a letter or underscore:
  // "org.example.App" matches, "App" and "org.1x" do not.
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]*(\\.[A-Za-z_][A-Za-z0-9_-]*)+$"));
  return id.size() <= 255 && re.match(id).hasMatch();
}

FlatpakApps::Ref FlatpakApps::refForEntry(const QString& entryPath, const QString& flatpakKey,
                                          const UninstallLocations& locations) {
  const QString folder = QFileInfo(entryPath).path();
  for (const auto& inst : locations.flatpakInstallations) {
    // Folders are compared after cleanPath, so a trailing slash or "." part still matches.
    if (QDir::cleanPath(inst.dir + QStringLiteral("/exports/share/applications")) != QDir::cleanPath(folder)) continue;
    QString id = flatpakKey;
    if (id.isEmpty()) {
      id = QFileInfo(entryPath).fileName();
      if (id.endsWith(QLatin1String(".desktop"))) id.chop(8);
    }
    // The first matching installation decides: an invalid id gives an empty Ref instead of trying
    // the next installation.
    if (!isValidId(id)) return {};
    return Ref{id, inst.scope, inst.dir};
  }
  return {};
}

QString FlatpakApps::appDir(const Ref& ref) { return ref.installDir + QStringLiteral("/app/") + ref.id; }

QString FlatpakApps::versionFromMetainfo(const QByteArray& xml) {
  QXmlStreamReader reader(xml);
  while (!reader.atEnd()) {
    // Returns the version of the first release element; a file without one gives an empty string.
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("release"))
      return reader.attributes().value(QLatin1String("version")).toString();
  }
  return {};
}

QString FlatpakApps::version(const Ref& ref) {
  const QString share = appDir(ref) + QStringLiteral("/current/active/files/share/");
  for (const QString& candidate : {share + QStringLiteral("metainfo/") + ref.id + QStringLiteral(".metainfo.xml"),
                                   share + QStringLiteral("metainfo/") + ref.id + QStringLiteral(".appdata.xml"),
                                   share + QStringLiteral("appdata/") + ref.id + QStringLiteral(".appdata.xml")}) {
    // The first candidate that can be read decides, even if it has no release; each file is capped
    // at 4 MiB.
    if (const std::optional<QByteArray> xml = UninstallFs::readFile(candidate, 4 << 20)) return versionFromMetainfo(*xml);
  }
  return {};
}

bool FlatpakApps::available() { return QFileInfo(kFlatpak).isExecutable(); }

CommandResult FlatpakApps::uninstall(const Ref& ref, const QString& userName) {
  CommandResult refused;
  refused.command = QStringLiteral("flatpak uninstall");
  if (!available() || !isValidId(ref.id)) {
    refused.err = "flatpak is not available or the id is not valid";
    return refused;
  }
  const QStringList verb{QStringLiteral("uninstall"), QStringLiteral("--noninteractive"), QStringLiteral("-y"),
                         ref.scope == QLatin1String("user") ? QStringLiteral("--user") : QStringLiteral("--system"),
                         ref.id};
  if (ref.scope != QLatin1String("user")) return PrivilegeRunner::run(kFlatpak, verb, kUninstallTimeoutMs);
  // A user's installation belongs to the user: flatpak runs with that user's rights.
  if (::geteuid() != 0) return CommandRunner::run(kFlatpak, verb, {}, kUninstallTimeoutMs);
  // A name starting with '-' is refused so that runuser cannot read it as an option.
  if (userName.isEmpty() || userName.startsWith(QLatin1Char('-'))) {
    refused.err = "no user for a user installation";
    return refused;
  }
  QStringList args{QStringLiteral("-u"), userName, QStringLiteral("--"), kFlatpak};
  args << verb;
  return CommandRunner::run(QStringLiteral("/usr/sbin/runuser"), args, {}, kUninstallTimeoutMs);
}

bool FlatpakApps::isRemoved(const Ref& ref) {
  // A user's installation is asked about with that user's rights: a link planted there must not
  // tell what lies in a place only root may see.
  return UninstallFs::isMissing(appDir(ref));
}
