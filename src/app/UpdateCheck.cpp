/*
 * Fetches the remote list and compares its version with the stored one, probing the network only
 * when the remote is newer. finished is emitted on every path; updateAvailable comes only after a
 * reachable probe.
 */
#include "UpdateCheck.h"

#include "SettingsPlist.h"
#include "UpdateFetch.h"

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent), fetch_(new UpdateFetch(this)) {}

bool UpdateCheck::isNewer(qint64 localVersion, const std::optional<QVariantMap>& remote) {
  return UpdateFetch::remoteVersion(remote) > localVersion;
}

void UpdateCheck::start() {
  fetch_->fetchList([this](const std::optional<QVariantMap>& remote) {
    const qint64 local = SettingsPlist::value(QStringLiteral("VersionCheck")).toLongLong();
    if (!isNewer(local, remote)) {
      Q_EMIT finished();
      return;
    }
    fetch_->probe([this](bool reachable) {
      if (reachable) Q_EMIT updateAvailable();
      Q_EMIT finished();
    });
  });
}
