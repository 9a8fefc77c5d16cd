#include "UpdateCheck.h"

#include "JXLinkUrl.h"
#include "Plist.h"
#include "SettingsPlist.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

UpdateCheck::UpdateCheck(QObject* parent)
    : QObject(parent), nam_(new QNetworkAccessManager(this)), probeUrl_(QStringLiteral("https://www.debian.org/")) {}

bool UpdateCheck::isNewer(qint64 localVersion, const std::optional<QVariantMap>& remote) {
  const qint64 remoteVersion = remote ? remote->value(QStringLiteral("VersionCheck")).toLongLong() : 0;
  return remoteVersion > localVersion;
}

QNetworkReply* UpdateCheck::get(const QUrl& url) {
  QNetworkRequest req(url);
  req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  req.setTransferTimeout(kTimeoutMs);
  return nam_->get(req);
}

void UpdateCheck::start() {
  const QUrl url(JXLinkUrl::GetUrl(QStringLiteral("IniURL")));
  if (!url.isValid() || url.isEmpty()) {
    Q_EMIT finished();
    return;
  }
  QNetworkReply* reply = get(url);
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    reply->deleteLater();
    std::optional<QVariantMap> remote;
    if (reply->error() == QNetworkReply::NoError) {
      const auto v = Plist::parse(reply->readAll());
      if (v && v->typeId() == QMetaType::QVariantMap) remote = v->toMap();
    }
    const qint64 local = SettingsPlist::value(QStringLiteral("VersionCheck")).toLongLong();
    if (isNewer(local, remote))
      probe();
    else
      Q_EMIT finished();
  });
}

void UpdateCheck::probe() {
  QNetworkReply* reply = get(probeUrl_);
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    reply->deleteLater();
    const bool reachable = reply->error() == QNetworkReply::NoError && reply->bytesAvailable() > 0;
    if (reachable) Q_EMIT updateAvailable();
    Q_EMIT finished();
  });
}
